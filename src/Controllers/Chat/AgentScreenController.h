#pragma once

#include <sigc++/connection.h>
#include <sigc++/signal.h>

#include <functional>
#include <memory>

#include "Controllers/Shared/WindowHooks.h"

namespace qv {

class AgentEngine;
class AppNotifications;
class ChatController;
class Preferences;
class PreviewController;
class SettingsStore;

// The agent destination's remembered layout (the preview switch and the chat width the user
// chose), the agent's requests to show the page, and the controllers of its two panes.
// Main thread only; made with create().
class AgentScreenController : public std::enable_shared_from_this<AgentScreenController> {
public:
    static constexpr const char* kPreviewVisibleKey = "workspace.previewVisible";
    static constexpr const char* kAgentWidthKey = "workspace.agentWidth";

    struct Dependencies {
        std::shared_ptr<AgentEngine> engine;
        std::shared_ptr<SettingsStore> settings;
        std::shared_ptr<Preferences> preferences;
        // Where the agent's requests for the page arrive.
        AppNotifications* notifications = nullptr;
        // Builds the preview pane's controller; the pane gets none without it.
        std::function<std::shared_ptr<PreviewController>()> makePreview;
        // The window the agent screen is placed in.
        WindowHooks hooks;
    };

    static std::shared_ptr<AgentScreenController> create(Dependencies dependencies);
    ~AgentScreenController();
    AgentScreenController(const AgentScreenController&) = delete;
    AgentScreenController& operator=(const AgentScreenController&) = delete;

    // The chat pane's controller, the same for the agent screen's whole life.
    const std::shared_ptr<ChatController>& chat() const { return chat_; }
    // A fresh controller each time the preview pane is switched on.
    std::shared_ptr<PreviewController> makePreview() const;

    // Without preferences nothing is remembered: the preview shows and the width is the default.
    bool remembers() const;
    bool storedPreviewVisible() const;
    // Zero when none is stored or the stored one is not a number.
    double storedAgentWidth() const;
    void rememberAgentWidth(double width);

    // One of the two remembered values changed.
    sigc::signal<void()>& signalStoredLayout() { return storedLayout_; }
    // The agent asked for the page and there is no preference to switch it on in.
    sigc::signal<void()>& signalPreviewRequested() { return previewRequested_; }
    // The agent's requests for the page count only while the agent screen is on screen.
    void setOnScreen(bool onScreen);

private:
    explicit AgentScreenController(Dependencies dependencies);
    void start();
    void previewRequested();

    Dependencies deps_;
    std::shared_ptr<ChatController> chat_;
    sigc::signal<void()> storedLayout_;
    sigc::signal<void()> previewRequested_;
    sigc::connection preferencesChanged_;
    sigc::connection previewRequest_;
};

}  // namespace qv
