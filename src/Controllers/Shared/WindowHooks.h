#pragma once

#include <sigc++/connection.h>

#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "Controllers/Shell/Destination.h"

namespace qv {

// What a screen may ask of the window it is placed in. The root controller hands these out
// bound weakly to itself, so a screen's work that outlives the window finds them quiet. A
// screen not placed under the root view gets empty hooks: it sees no destination and cannot
// navigate.
struct WindowHooks {
    std::function<std::optional<Destination>()> destination;
    std::function<void(Destination)> navigateTo;
    // Set while the window switches to Sites for "Add Website…" chosen elsewhere: the sites
    // screen, being built, takes it and opens its add-site sheet (a request posted during the
    // switch would reach no screen). True at most once per request.
    std::function<bool()> takePendingAddSite;
    // New Chat from any trigger: runs `start` (which begins the new chat) at once when nothing
    // is staged, otherwise only once the user agreed to discard the staged changes.
    std::function<void(std::function<void()> start)> confirmNewChat;
    // Subscribe a screen to "Refresh Preview" and to "Add Website…" chosen while the sites
    // screen shows; the screen disconnects when it leaves.
    std::function<sigc::connection(std::function<void()>)> refreshPreviewRequests;
    std::function<sigc::connection(std::function<void()>)> addSiteRequests;
    // A chat pane on screen with a busy run offers how to stop it, and withdraws the offer (an
    // empty function) when the run ends or the pane leaves the screen. The window's stop
    // command runs the offer.
    std::function<void(std::function<void()> stop)> offerStop;
    // Tells the user of something that did not happen, in a toast of the window.
    std::function<void(const std::string& text)> showNotice;

    void navigate(Destination to) const {
        if (navigateTo) navigateTo(to);
    }
    std::optional<Destination> currentDestination() const {
        return destination ? destination() : std::nullopt;
    }
    // Without a window to ask in, a new chat starts at once.
    void startNewChat(std::function<void()> start) const {
        if (confirmNewChat) {
            confirmNewChat(std::move(start));
        } else if (start) {
            start();
        }
    }
    bool consumePendingAddSite() const { return takePendingAddSite && takePendingAddSite(); }
    sigc::connection onRefreshPreview(std::function<void()> slot) const {
        return refreshPreviewRequests ? refreshPreviewRequests(std::move(slot))
                                      : sigc::connection();
    }
    sigc::connection onAddSiteRequested(std::function<void()> slot) const {
        return addSiteRequests ? addSiteRequests(std::move(slot)) : sigc::connection();
    }
    void offerStopRun(std::function<void()> stop) const {
        if (offerStop) offerStop(std::move(stop));
    }
    void notice(const std::string& text) const {
        if (showNotice) showNotice(text);
    }
};

}  // namespace qv
