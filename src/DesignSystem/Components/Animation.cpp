/*
 * Runs libadwaita animations and passes their values to a std::function that can be cut off at
 * once. spring() and timed() each allocate a Link, give it to the animation's target as user data
 * and keep a plain pointer to it next to the owning animation pointer. A value travels from
 * libadwaita through deliver() to the callback, eased on the way for timed animations. Destroying
 * or overwriting an Animation goes through release(), which silences the Link before letting go of
 * the animation.
 */
#include "DesignSystem/Components/Animation.h"

#include "Platform/Core/GObjectPtr.h"

#include <adwaita.h>
#include <gtkmm/widget.h>

#include <utility>

namespace qv {

// The state deliver() reads for each value. Its lifetime follows the target, so the Animation
// holding link_ must never delete it. `easing` counts only when `eased` is set; a spring passes
// its value through untouched.
struct Animation::Link {
    Callback callback;
    bool alive = true;
    CubicBezier easing = curves::kLinear;
    bool eased = false;
};

namespace {

void deliver(double value, gpointer data) {
    auto* link = static_cast<Animation::Link*>(data);
    // An empty std::function would throw when called, so it is skipped like a dead link.
    if (!link->alive || !link->callback) return;
    link->callback(link->eased ? link->easing.valueAt(value) : value);
}

void dropLink(gpointer data) { delete static_cast<Animation::Link*>(data); }

}  // namespace

Animation::Animation(AdwAnimation* animation, Link* link)
    : animation_(gobj::adopt(animation)), link_(link) {}

Animation Animation::spring(Gtk::Widget& widget, double from, double to, const Spring& spring,
                            Callback callback) {
    auto* link = new Link{std::move(callback)};
    // The target owns the link and frees it with the animation.
    AdwAnimationTarget* target = adw_callback_animation_target_new(deliver, link, dropLink);
    AdwSpringParams* params =
        adw_spring_params_new(spring.dampingFraction, 1.0, spring.stiffness());
    // Both the parameters and the target are taken over by the animation (transfer full).
    AdwAnimation* animation = adw_spring_animation_new(widget.gobj(), from, to, params, target);
    return Animation(animation, link);
}

Animation Animation::timed(Gtk::Widget& widget, const TimedCurve& curve, unsigned repeat,
                           bool alternate, Callback callback) {
    auto* link = new Link{std::move(callback), true, curve.curve, true};
    AdwAnimationTarget* target = adw_callback_animation_target_new(deliver, link, dropLink);
    // The range is 0 to 1 because the curve takes progress, not a final value; the callback maps
    // the eased result to its own range.
    AdwAnimation* animation =
        adw_timed_animation_new(widget.gobj(), 0, 1, curve.milliseconds(), target);
    auto* timed = ADW_TIMED_ANIMATION(animation);
    // Our own curve eases the value, so libadwaita runs it linearly.
    adw_timed_animation_set_easing(timed, ADW_LINEAR);
    adw_timed_animation_set_repeat_count(timed, repeat);
    adw_timed_animation_set_alternate(timed, alternate);
    return Animation(animation, link);
}

Animation::Animation(Animation&& other) noexcept
    : animation_(std::move(other.animation_)), link_(std::exchange(other.link_, nullptr)) {}

Animation& Animation::operator=(Animation&& other) noexcept {
    if (this != &other) {
        // The old animation has to be silenced before its pointers are overwritten, or it could go
        // on reporting to its callback.
        release();
        animation_ = std::move(other.animation_);
        link_ = std::exchange(other.link_, nullptr);
    }
    return *this;
}

Animation::~Animation() { release(); }

void Animation::release() {
    if (!animation_) return;
    // The flag goes first, while the animation still keeps the link alive. Dropping the reference
    // below can free the link through dropLink, so nothing may touch it after that.
    link_->alive = false;
    pause();
    animation_.reset();
    link_ = nullptr;
}

void Animation::play() {
    if (animation_) adw_animation_play(animation_.get());
}

void Animation::pause() {
    if (isPlaying()) adw_animation_pause(animation_.get());
}

bool Animation::isPlaying() const {
    return animation_ && adw_animation_get_state(animation_.get()) == ADW_ANIMATION_PLAYING;
}

}  // namespace qv
