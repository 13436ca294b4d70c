/*
 * Hosts a single panel at a time inside a `TransformBin` and draws it below a trigger widget, with
 * a transition on opening and on closing. `kind_` tells whether a popover is open and `bin_`
 * whether one is still on screen: while a closed popover fades out, `kind_` is empty and `bin_` is
 * still set. Opening places the panel, and every allocation with a panel places it again, so it
 * follows its trigger when the layer changes size. A press outside the panel only emits the
 * dismiss signal; the owner is expected to answer it with `close()`.
 */
#include "Views/Shell/PopoverLayer.h"

#include <gtk/gtk.h>

#include "Controllers/Shell/PopoverPlacement.h"
#include "DesignSystem/Components/Decorative.h"
#include "DesignSystem/Components/ReduceMotion.h"
#include "DesignSystem/Components/TransformBin.h"
#include "DesignSystem/Theme.h"

namespace qv {

PopoverLayer::PopoverLayer() {
    a11y::layoutOnly(*this);
    add_css_class("qv-popover-layer");
    set_visible(false);
    set_can_target(false);
    click_ = Gtk::GestureClick::create();
    click_->signal_pressed().connect([this](int, double x, double y) {
        if (!kind_) return;
        if (panel_ && bin_) {
            // The far edges are exclusive: with `x_` at 100 and a bin 200 wide, 299 is inside and
            // 300 is outside.
            const auto inside =
                x >= x_ && y >= y_ && x < x_ + bin_->get_width() && y < y_ + bin_->get_height();
            if (inside) return;
        }
        // The click only closes: it must not reach the control under it too.
        click_->set_state(Gtk::EventSequenceState::CLAIMED);
        dismiss_.emit();
    });
    add_controller(click_);
    // A GTK widget must let go of its children before it is finalized. Both this handler and the
    // destructor see to it; the second call finds `bin_` null and does nothing.
    destroyed_ = signal_destroy().connect([this] { removePanel(); });
}

PopoverLayer::~PopoverLayer() {
    destroyed_.disconnect();
    removePanel();
}

void PopoverLayer::removePanel() {
    // The transition goes before the bin, because its callback draws on that bin.
    transition_ = Animation();
    if (bin_) {
        bin_->unparent();
        bin_ = nullptr;
    }
    panel_ = nullptr;
    trigger_ = nullptr;
}

void PopoverLayer::open(TopBarPopoverKind kind, Gtk::Widget& panel, Gtk::Widget& trigger) {
    removePanel();
    kind_ = kind;
    panel_ = &panel;
    trigger_ = &trigger;
    bin_ = Gtk::make_managed<TransformBin>(panel);
    bin_->set_parent(*this);
    set_visible(true);
    set_can_target(true);
    place();

    const bool reduce = ReduceMotion::isOn();
    // Transparent before the first step of the transition, so the panel does not flash at full
    // strength.
    bin_->set_opacity(0);
    // Halfway, at t = 0.5, the panel has opacity 0.5, scale 0.9925 and sits 1.5 above its place;
    // at 1 it rests at full size. With reduced motion only the opacity changes.
    transition_ = Animation::timed(*bin_, Theme::Chrome::Timing::popoverOpen, 1, false,
                                   [this, reduce](double t) {
                                       if (!bin_) return;
                                       bin_->set_opacity(t);
                                       if (!reduce) {
                                           bin_->setScale(0.985 + 0.015 * t);
                                           bin_->setOffset(0, -3 * (1 - t));
                                       }
                                   });
    transition_.play();
}

void PopoverLayer::close(bool animated) {
    if (!kind_) return;
    // Cleared before the fade, so `openKind()` reports closed at once and clicks pass through the
    // fading panel.
    kind_.reset();
    set_can_target(false);
    if (!animated || !bin_ || !get_mapped()) {
        removePanel();
        set_visible(false);
        return;
    }
    TransformBin* fading = bin_;
    transition_ = Animation::timed(*fading, Theme::Chrome::Timing::popoverClose, 1, false,
                                   [this, fading](double t) {
                                       // A panel opened during the fade has its own bin, which
                                       // this older callback must not touch.
                                       if (bin_ != fading) return;
                                       fading->set_opacity(1 - t);
                                       if (t >= 1) {
                                           // A new popover may have opened meanwhile.
                                           Glib::signal_idle().connect_once(sigc::track_obj(
                                               [this, fading] {
                                                   // Removal waits for the idle handler because
                                                   // `removePanel()` replaces `transition_`, whose
                                                   // callback is what scheduled this. The panel goes
                                                   // only if its bin is still the current one and
                                                   // nothing has been opened since.
                                                   if (bin_ == fading && !kind_) {
                                                       removePanel();
                                                       set_visible(false);
                                                   }
                                               },
                                               *this));
                                       }
                                   });
    transition_.play();
}

void PopoverLayer::place() {
    if (!kind_ || !trigger_ || !bin_) return;
    graphene_rect_t bounds;
    // Fails when the trigger's bounds cannot be expressed in the layer's coordinates; the panel
    // then goes to the top left margin.
    if (!gtk_widget_compute_bounds(trigger_->gobj(), gobj(), &bounds)) {
        x_ = popover_placement::kMargin;
        y_ = popover_placement::kMargin;
        return;
    }
    x_ = popover_placement::clampedX(*kind_, bounds.origin.x, get_width());
    y_ = bounds.origin.y + bounds.size.height + popover_placement::kGapBelowTrigger;
}

Gtk::SizeRequestMode PopoverLayer::get_request_mode_vfunc() const {
    return Gtk::SizeRequestMode::CONSTANT_SIZE;
}

void PopoverLayer::measure_vfunc(Gtk::Orientation orientation, int, int& minimum, int& natural,
                                 int& minimumBaseline, int& naturalBaseline) const {
    // The layer takes whatever the shell has; it asks for nothing itself.
    static_cast<void>(orientation);
    minimum = natural = 0;
    minimumBaseline = naturalBaseline = -1;
}

void PopoverLayer::size_allocate_vfunc(int width, int height, int) {
    if (!bin_) return;
    // The place comes first, since the translation below is built from `x_` and `y_`.
    place();
    int minWidth = 0;
    int natWidth = 0;
    int minHeight = 0;
    int natHeight = 0;
    int ignored = -1;
    bin_->measure(Gtk::Orientation::HORIZONTAL, -1, minWidth, natWidth, ignored, ignored);
    // The natural width, cut to the layer's but never below the minimum: natural 320 and minimum
    // 280 give 300 in a layer 300 wide, and 280 in one 200 wide. The height is then measured for
    // that width, as wrapped text depends on it.
    const int w = std::max(minWidth, std::min(natWidth, width));
    bin_->measure(Gtk::Orientation::VERTICAL, w, minHeight, natHeight, ignored, ignored);
    const int h = std::max(minHeight, std::min(natHeight, height));
    GskTransform* at = nullptr;
    graphene_point_t point;
    graphene_point_init(&point, static_cast<float>(x_), static_cast<float>(y_));
    at = gsk_transform_translate(at, &point);
    // gtk_widget_allocate takes the transform (transfer full).
    gtk_widget_allocate(bin_->gobj(), w, h, -1, at);
}

}  // namespace qv
