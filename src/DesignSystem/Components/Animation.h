#pragma once

#include <functional>

#include "DesignSystem/Motion.h"
#include "Platform/Core/GObjectPtr.h"

typedef struct _AdwAnimation AdwAnimation;

namespace Gtk {
class Widget;
}

namespace qv {

// One libadwaita animation on a widget that reports its value to a callback. The callback is
// never run after this object is gone, even if libadwaita still holds the animation.
class Animation {
public:
    using Callback = std::function<void(double)>;

    // A spring from `from` to `to`, overshooting as its damping allows.
    static Animation spring(Gtk::Widget& widget, double from, double to, const Spring& spring,
                            Callback callback);
    // A linear progress from 0 to 1 over the curve's duration, eased by the curve before the
    // callback sees it. repeat 0 repeats forever; alternate runs every second pass backwards.
    static Animation timed(Gtk::Widget& widget, const TimedCurve& curve, unsigned repeat,
                           bool alternate, Callback callback);

    Animation() = default;
    Animation(Animation&& other) noexcept;
    Animation& operator=(Animation&& other) noexcept;
    Animation(const Animation&) = delete;
    Animation& operator=(const Animation&) = delete;
    ~Animation();

    void play();
    // Stops where it is without reporting another value.
    void pause();
    bool isPlaying() const;
    explicit operator bool() const { return static_cast<bool>(animation_); }

    // Shared with libadwaita's callback; opaque outside the implementation.
    struct Link;

private:
    Animation(AdwAnimation* animation, Link* link);
    void release();

    gobj::Ptr<AdwAnimation> animation_;
    Link* link_ = nullptr;
};

}  // namespace qv
