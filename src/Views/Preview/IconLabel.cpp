/*
 * Lays out an image and a label side by side as direct children of a custom widget, without a
 * layout manager. The measure and allocate passes both leave out the title under the same test, so
 * the room asked for matches the room handed out. Because the children are parented by hand, they
 * must also be unparented by hand, either when GTK destroys the widget or in the destructor.
 */
#include "Views/Preview/IconLabel.h"

#include <algorithm>

#include "DesignSystem/Components/Decorative.h"
#include "DesignSystem/Components/SymbolDrawing.h"
#include "DesignSystem/Components/SymbolIcon.h"

namespace qv {

IconLabel::IconLabel(std::string symbol, std::string title, int symbolSize, int spacing)
    : spacing_(spacing), hasSymbol_(!symbol.empty()) {
    a11y::layoutOnly(*this);
    a11y::decorative(image_);
    image_.set_pixel_size(symbolSize);
    if (hasSymbol_) symbol::show(image_, SymbolIcon::iconName(symbol));
    label_.set_text(title);
    image_.set_parent(*this);
    label_.set_parent(*this);
    image_.set_visible(hasSymbol_);
    // GTK finalizes a widget it destroys before gtkmm deletes this object.
    destroyed_ = signal_destroy().connect([this] { release(); });
}

IconLabel::~IconLabel() {
    // Disconnected first, so that the destroy signal can't call back into an object whose members
    // are going away.
    destroyed_.disconnect();
    release();
}

void IconLabel::release() {
    // The parent checks let this run twice, once from the destroy signal and once from the
    // destructor.
    if (image_.get_parent() != nullptr) image_.unparent();
    if (label_.get_parent() != nullptr) label_.unparent();
}

void IconLabel::setSymbol(const std::string& symbol) {
    hasSymbol_ = !symbol.empty();
    if (hasSymbol_) symbol::show(image_, SymbolIcon::iconName(symbol));
    image_.set_visible(hasSymbol_);
}

void IconLabel::setCompact(bool compact) {
    if (compact == compact_) return;
    compact_ = compact;
    // Hidden from drawing and layout, but still measurable for labelledWidth().
    label_.set_child_visible(!compact_ || !hasSymbol_);
    queue_resize();
}

int IconLabel::labelledWidth() const {
    int imageMin = 0, imageNat = 0, labelMin = 0, labelNat = 0, b1 = -1, b2 = -1;
    if (hasSymbol_) image_.measure(Gtk::Orientation::HORIZONTAL, -1, imageMin, imageNat, b1, b2);
    label_.measure(Gtk::Orientation::HORIZONTAL, -1, labelMin, labelNat, b1, b2);
    // A 16 wide image, a spacing of 6 and a 50 wide title give 72, in the compact form too;
    // without a symbol it is just 50.
    return imageNat + (hasSymbol_ ? spacing_ : 0) + labelNat;
}

void IconLabel::measure_vfunc(Gtk::Orientation orientation, int forSize, int& minimum, int& natural,
                              int& minimumBaseline, int& naturalBaseline) const {
    minimumBaseline = naturalBaseline = -1;
    // Compact leaves out the title only while there is a symbol; with neither, the widget would
    // have no width at all.
    const bool showLabel = !compact_ || !hasSymbol_;
    int imageMin = 0, imageNat = 0, labelMin = 0, labelNat = 0, b1 = -1, b2 = -1;
    if (hasSymbol_) image_.measure(orientation, -1, imageMin, imageNat, b1, b2);
    if (showLabel) label_.measure(orientation, -1, labelMin, labelNat, b1, b2);
    (void)forSize;
    if (orientation == Gtk::Orientation::HORIZONTAL) {
        const int gap = hasSymbol_ && showLabel ? spacing_ : 0;
        minimum = imageMin + gap + labelMin;
        natural = imageNat + gap + labelNat;
    } else {
        minimum = std::max(imageMin, labelMin);
        natural = std::max(imageNat, labelNat);
    }
}

void IconLabel::size_allocate_vfunc(int width, int height, int) {
    int x = 0;
    int min = 0, nat = 0, b1 = -1, b2 = -1;
    if (hasSymbol_) {
        image_.measure(Gtk::Orientation::HORIZONTAL, -1, min, nat, b1, b2);
        const int imageWidth = std::min(nat, width);
        image_.size_allocate(Gdk::Rectangle(0, 0, imageWidth, height), -1);
        x = imageWidth + spacing_;
    }
    if (!compact_ || !hasSymbol_) {
        label_.measure(Gtk::Orientation::HORIZONTAL, -1, min, nat, b1, b2);
        // At a width of 60 a 16 wide image puts the title at 22 with 38 left. At a width of 10 the
        // image takes all 10 and x is 16, so the clamp turns -6 into 0 and no negative width
        // reaches GTK.
        label_.size_allocate(Gdk::Rectangle(x, 0, std::max(0, width - x), height), -1);
    }
}

}  // namespace qv
