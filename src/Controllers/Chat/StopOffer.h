#pragma once

#include <functional>

#include "Controllers/Shared/WindowHooks.h"

namespace qv {

// The window's Stop command, offered by a pane while it is on screen with a busy run: the window
// hears of each change of offer, and only of a change.
class StopOffer {
public:
    explicit StopOffer(WindowHooks hooks) : hooks_(std::move(hooks)) {}

    // `stop` is called by the window while the offer stands.
    void update(bool offers, const std::function<void()>& stop);
    bool offers() const { return offers_; }

private:
    WindowHooks hooks_;
    bool offers_ = false;
};

}  // namespace qv
