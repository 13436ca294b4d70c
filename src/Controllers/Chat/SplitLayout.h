#pragma once

#include <string>

namespace qv {

// How the agent screen shares its width between the chat and the live preview.
enum class SplitMode { PreviewOnly, Split, ChatOnly };

struct SplitLayout {
    SplitMode mode = SplitMode::ChatOnly;
    // 0 when the preview is shown alone; the whole width when the chat is alone.
    double chatWidth = 0;
    // 0 when the chat is alone; in the split, what is left after the chat and the splitter.
    double previewWidth = 0;

    bool operator==(const SplitLayout&) const = default;
};

// The width rules of the agent screen; every width is in points (GTK logical pixels).
struct SplitMetrics {
    SplitMetrics() = delete;

    static constexpr double kPreviewOnlyBelow = 936;
    static constexpr double kAutomaticShare = 0.38;
    static constexpr double kMinimumChat = 360;
    static constexpr double kMinimumPreview = 520;
    static constexpr double kSplitterWidth = 8;
    static constexpr double kAdjustStep = 24;
    static constexpr double kGripWidth = 2;
    static constexpr double kGripHeight = 34;

    // The chat width a drag or a key may store at `available`: never below the minimum, never
    // past what leaves the preview its minimum (unless that bound is itself below the minimum).
    static double clampChat(double width, double available);
    // The chat width in effect: the stored one when it is a positive number, else the automatic
    // share; both clamped.
    static double chatWidth(double available, double stored);
    static SplitLayout layout(double available, bool showsPreview, double stored);
    // The splitter's accessible value: the width truncated to a whole number, then " points".
    static std::string valueText(double chatWidth);
};

}  // namespace qv
