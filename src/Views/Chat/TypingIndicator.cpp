/*
 * Shows three pulsing dots beside an avatar and animates them only while the widget is mapped.
 * Mapping starts a loop whose steps write one phase into the dots; each write queues a redraw, and
 * drawing turns the phase into an opacity per dot. Unmapping pauses the loop.
 */
#include "Views/Chat/TypingIndicator.h"

#include <gtk/gtk.h>
#include <sigc++/adaptors/track_obj.h>

#include <cmath>
#include <numbers>

#include "DesignSystem/Components/Accessible.h"
#include "DesignSystem/Components/Decorative.h"
#include "DesignSystem/Components/DrawingSupport.h"
#include "DesignSystem/Components/ProviderAvatar.h"
#include "DesignSystem/Motion.h"
#include "DesignSystem/Theme.h"

namespace qv {

namespace {
constexpr int kDot = 6;
constexpr int kGap = 4;
}  // namespace

TypingDots::TypingDots() { a11y::decorative(*this); }

double TypingDots::dotOpacity(int index, double phase) {
    // Stays between 0.4 and 1. At phase 0 the dots get about 0.4, 0.74 and 0.96; phase π gives the
    // same values, so a run from 0 to π repeats without a jump.
    return 0.4 + 0.6 * std::fabs(std::sin(0.6 * index + phase));
}

void TypingDots::setPhase(double phase) {
    phase_ = phase;
    queue_draw();
}

void TypingDots::measure_vfunc(Gtk::Orientation orientation, int, int& minimum, int& natural,
                               int& minimumBaseline, int& naturalBaseline) const {
    minimumBaseline = naturalBaseline = -1;
    // Across, that is 3 * 6 + 2 * 4 = 26 pixels.
    minimum = natural = orientation == Gtk::Orientation::HORIZONTAL ? 3 * kDot + 2 * kGap : kDot;
}

void TypingDots::snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) {
    const Color colour = drawing::resolve(Theme::adaptive(Theme::tertiaryText));
    const double y = (get_height() - kDot) / 2.0;
    for (int i = 0; i < 3; ++i) {
        // The dots start at x = 0, 10 and 20; a radius of half their size makes them round.
        drawing::fillRounded(snapshot->gobj(), Rect{i * double(kDot + kGap), y, kDot, kDot},
                             kDot / 2.0, colour, dotOpacity(i, phase_));
    }
}

TypingIndicator::TypingIndicator(std::optional<std::string> providerID)
    : Gtk::Box(Gtk::Orientation::HORIZONTAL, 6),
      avatar_(
          std::make_unique<ProviderAvatar>(28, std::move(providerID), true, AgentState::Thinking)) {
    add_css_class("qv-typing-indicator");
    set_halign(Gtk::Align::START);
    set_valign(Gtk::Align::CENTER);
    bubble_.add_css_class("qv-typing-bubble");
    bubble_.set_valign(Gtk::Align::CENTER);
    bubble_.append(dots_);
    append(*avatar_);
    append(bubble_);
    signal_map().connect(sigc::mem_fun(*this, &TypingIndicator::start));
    signal_unmap().connect(sigc::track_obj([this] { loop_.pause(); }, *this));
}

TypingIndicator::~TypingIndicator() {
    // The loop's callback writes to dots_, so it is dropped first. The avatar belongs to a
    // unique_ptr and leaves the box before that deletes it.
    loop_ = Animation();
    if (avatar_->get_parent()) remove(*avatar_);
}

void TypingIndicator::start() {
    // Each appearance runs the phase from where it stands to π, over and over.
    const double from = dots_.phase();
    // from is captured by value and stays fixed while the phase moves: starting at 1, half way
    // gives about 2.07.
    loop_ = Animation::timed(dots_, TimedCurve{curves::kLinear, 1.2}, 0, false,
                             [this, from](double progress) {
                                 dots_.setPhase(from + (std::numbers::pi - from) * progress);
                             });
    loop_.play();
}

}  // namespace qv
