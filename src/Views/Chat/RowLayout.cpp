/*
 * Places up to three children side by side. One calculation, widthsFor, serves both the height
 * request and the allocation, so the main piece is asked for its height at the width it gets when
 * the row is given that same width. The side pieces keep their natural widths and the main piece
 * takes what is left. A null or hidden child takes neither width nor gap. Children are attached in
 * the constructor and detached in release, reached from GTK's destroy signal or from the
 * destructor.
 */
#include "Views/Chat/RowLayout.h"

#include "DesignSystem/Components/Decorative.h"

#include <algorithm>
#include <cmath>

namespace qv {

namespace {

// A quarter of the int range leaves headroom, so adding side widths and gaps to it does not
// overflow.
constexpr int kUnbounded = std::numeric_limits<int>::max() / 4;

bool shown(const Gtk::Widget* widget) { return widget != nullptr && widget->get_visible(); }

// A fractional cap is rounded down, 320.7 to 320. A negative cap becomes 0, and infinity means no
// limit.
int capped(double cap) {
    return std::isfinite(cap) ? static_cast<int>(std::floor(std::max(0.0, cap))) : kUnbounded;
}

}  // namespace

RowLayout::RowLayout(Gtk::Widget* leading, Gtk::Widget& main, Gtk::Widget* trailing,
                     Options options)
    : leading_(leading), main_(&main), trailing_(trailing), options_(options) {
    a11y::layoutOnly(*this);
    if (leading_) leading_->set_parent(*this);
    main_->set_parent(*this);
    if (trailing_) trailing_->set_parent(*this);
    // A managed row is destroyed by GTK, which checks for children before our destructor runs.
    destroyed_ = signal_destroy().connect(sigc::mem_fun(*this, &RowLayout::release));
}

RowLayout::~RowLayout() {
    // Deleting the row emits "destroy" from the base destructor, after its members are gone.
    destroyed_.disconnect();
    release();
}

// A second call finds null pointers and does nothing. Children the caller owns must still be alive
// here, since each is asked for its parent; one that has moved to another parent is left there.
void RowLayout::release() {
    for (Gtk::Widget** child : {&leading_, &main_, &trailing_}) {
        if (*child && (*child)->get_parent() == this) (*child)->unparent();
        *child = nullptr;
    }
}

void RowLayout::setMainCap(double cap) {
    if (cap == options_.mainCap) return;
    options_.mainCap = cap;
    queue_resize();
}

Gtk::SizeRequestMode RowLayout::get_request_mode_vfunc() const {
    return Gtk::SizeRequestMode::HEIGHT_FOR_WIDTH;
}

int RowLayout::sideWidth(Gtk::Widget* side) const {
    if (!shown(side)) return 0;
    int minimum = 0, natural = 0, b1 = 0, b2 = 0;
    side->measure(Gtk::Orientation::HORIZONTAL, -1, minimum, natural, b1, b2);
    return natural;
}

// With width 400, sides of 48 and 80 and spacing 14, the two gaps take 28, so a filling main piece
// without a cap gets 244 and starts at x 62.
RowLayout::Widths RowLayout::widthsFor(int width) const {
    Widths w;
    w.leading = sideWidth(leading_);
    w.trailing = sideWidth(trailing_);
    const int gaps = static_cast<int>(options_.spacing) *
                     ((shown(leading_) ? 1 : 0) + (shown(trailing_) ? 1 : 0));
    const int room = std::max(0, width - w.leading - w.trailing - gaps);
    int main = std::min(room, capped(options_.mainCap));
    if (shown(main_)) {
        int minimum = 0, natural = 0, b1 = 0, b2 = 0;
        main_->measure(Gtk::Orientation::HORIZONTAL, -1, minimum, natural, b1, b2);
        if (!options_.fill) main = std::min(main, natural);
        // The child's minimum wins over both the cap and the room left, because GTK expects no
        // widget to be allocated less. The pieces together can then be wider than the row.
        main = std::max(main, minimum);
    } else {
        main = 0;
    }
    w.main = main;
    const int used = w.leading + w.trailing + gaps + main;
    // Clamped at 0, so pieces too wide for the row start at its leading edge instead of at a
    // negative x.
    const int start = options_.endAligned ? std::max(0, width - used) : 0;
    w.mainX = start + w.leading + (shown(leading_) ? static_cast<int>(options_.spacing) : 0);
    return w;
}

void RowLayout::measure_vfunc(Gtk::Orientation orientation, int forSize, int& minimum, int& natural,
                              int& minimumBaseline, int& naturalBaseline) const {
    minimumBaseline = naturalBaseline = -1;
    minimum = natural = 0;
    if (orientation == Gtk::Orientation::HORIZONTAL) {
        int sides = sideWidth(leading_) + sideWidth(trailing_);
        const int gaps = static_cast<int>(options_.spacing) *
                         ((shown(leading_) ? 1 : 0) + (shown(trailing_) ? 1 : 0));
        int mainMin = 0, mainNat = 0;
        if (shown(main_)) {
            int b1 = 0, b2 = 0;
            main_->measure(Gtk::Orientation::HORIZONTAL, -1, mainMin, mainNat, b1, b2);
        }
        const int cap = capped(options_.mainCap);
        // With a cap of 300, a main piece measuring 120 to 500 adds 120 to the minimum and 300 to
        // the natural width. The sides count at their natural width in both, as widthsFor does not
        // shrink them.
        minimum = sides + gaps + std::min(mainMin, cap);
        natural = sides + gaps + std::max(std::min(mainNat, cap), std::min(mainMin, cap));
        return;
    }
    // Without a width the row is as wide as it would be given all the room it wants; GTK checks
    // that this height matches the one for a very large width.
    const Widths w = widthsFor(forSize < 0 ? kUnbounded : forSize);
    for (Gtk::Widget* side : {leading_, trailing_}) {
        if (!shown(side)) continue;
        int sMin = 0, sNat = 0, b1 = 0, b2 = 0;
        side->measure(Gtk::Orientation::VERTICAL, -1, sMin, sNat, b1, b2);
        minimum = std::max(minimum, sMin);
        natural = std::max(natural, sNat);
    }
    if (shown(main_)) {
        int mMin = 0, mNat = 0, b1 = 0, b2 = 0;
        main_->measure(Gtk::Orientation::VERTICAL, w.main, mMin, mNat, b1, b2);
        minimum = std::max(minimum, mMin);
        natural = std::max(natural, mNat);
    }
}

void RowLayout::size_allocate_vfunc(int width, int height, int) {
    const Widths w = widthsFor(width);
    mainWidth_ = w.main;
    auto place = [&](Gtk::Widget* child, int x, int childWidth) {
        if (!shown(child)) return;
        int cMin = 0, cNat = 0, b1 = 0, b2 = 0;
        child->measure(Gtk::Orientation::VERTICAL, childWidth, cMin, cNat, b1, b2);
        // The main piece fills the row's height, while a side keeps its natural one: 56 in a row
        // of 88 sits at y 16 when centred.
        const int childHeight = child == main_ ? height : std::min(height, cNat);
        const int y = options_.centreSides && child != main_ ? (height - childHeight) / 2 : 0;
        Gtk::Allocation allocation(x, y, childWidth, childHeight);
        child->size_allocate(allocation, -1);
    };
    const int leadingX =
        w.mainX - w.leading - (shown(leading_) ? static_cast<int>(options_.spacing) : 0);
    place(leading_, leadingX, w.leading);
    place(main_, w.mainX, w.main);
    place(trailing_, w.mainX + w.main + static_cast<int>(options_.spacing), w.trailing);
}

}  // namespace qv
