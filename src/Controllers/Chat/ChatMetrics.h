#pragma once

#include <optional>

namespace qv {

// The chat pane's width in points, never negative; handed to every piece of the chat.
struct ChatPaneMetrics {
    double width = 0;

    // A negative width, or one that is not a number, gives 0.
    static ChatPaneMetrics fromPaneWidth(double paneWidth);

    bool operator==(const ChatPaneMetrics&) const = default;
};

// The width rules of the chat column, its rail and its bubbles.
struct ChatMetrics {
    ChatMetrics() = delete;

    // Content of a chat column is never wider; it stays at the leading edge.
    static constexpr double kColumnCap = 1680;
    static constexpr double kRailFrom = 1180;
    static constexpr double kAssistantTextMaxWidth = 720;
    // Where an assistant's column starts: after its 28-point avatar and 8 points of space.
    static constexpr double kAssistantColumnInset = 36;

    // min(max(0.024 w, 20), 36): the side padding of the transcript and the composer.
    static double sidePadding(double width);
    static bool showsRail(double paneWidth, bool hasLiveEvents, bool hasPendingChanges);
    static double railWidth(double width);
    // The widest a user's bubble column may be; none stands for a pane of unknown width.
    static double userMaxWidth(std::optional<ChatPaneMetrics> metrics);
};

}  // namespace qv
