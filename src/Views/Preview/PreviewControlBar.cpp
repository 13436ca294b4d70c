/*
 * Lays out the preview's command row by hand, because its children give way in a set order that a
 * plain box cannot express. The children are parented straight to this widget, and release() must
 * unparent them before it goes. Measuring and allocating both start from widths(), so the sizes
 * asked for and the space handed out follow the same sums. After release() a null picker_ tells
 * both to do nothing.
 */
#include "Views/Preview/PreviewControlBar.h"

#include <algorithm>

#include "Controllers/Preview/PreviewDevice.h"
#include "DesignSystem/Components/Accessible.h"
#include "DesignSystem/Components/Decorative.h"
#include "DesignSystem/Components/SymbolDrawing.h"
#include "DesignSystem/Components/SymbolIcon.h"
#include "Views/Preview/SegmentedPicker.h"

namespace qv {
namespace {

struct Size {
    int min = 0;
    int nat = 0;
};

Size widthOf(const Gtk::Widget& widget) {
    // A hidden widget takes no room, so sums over these sizes need no special case for it.
    if (!widget.get_visible()) return {};
    int min = 0, nat = 0, b1 = -1, b2 = -1;
    widget.measure(Gtk::Orientation::HORIZONTAL, -1, min, nat, b1, b2);
    return {min, nat};
}

void iconButton(Gtk::Button& button, const char* symbol, const char* name, const char* help) {
    button.set_child(*SymbolIcon::image(symbol, 15));
    button.add_css_class("qv-bar-button");
    button.set_valign(Gtk::Align::CENTER);
    a11y::setLabel(button, name);
    button.set_tooltip_text(help);
}

}  // namespace

struct PreviewControlBar::Widths {
    Size pill;
    Size picker;
    int pillSpacing = 0;
    // Everything else at its natural width, with the spacing around the gap and between items.
    int rest = 0;
};

PreviewControlBar::PreviewControlBar()
    : pill_(Gtk::Orientation::HORIZONTAL, 6), badgeRow_(Gtk::Orientation::HORIZONTAL, 6) {
    a11y::layoutOnly(*this);
    add_css_class("qv-preview-bar");

    pill_.add_css_class("qv-address-pill");
    pill_.set_valign(Gtk::Align::CENTER);
    symbol::show(lock_, SymbolIcon::iconName("lock.fill"));
    lock_.set_pixel_size(10);
    // The lock's colour only repeats what the pill's name says (an address or none); it checks
    // nothing about the connection, so it must not be read as "secure".
    a11y::decorative(lock_);
    address_.set_ellipsize(Pango::EllipsizeMode::MIDDLE);
    address_.set_single_line_mode(true);
    address_.set_xalign(0);
    address_.set_hexpand(true);
    address_.add_css_class("qv-address-text");
    pill_.append(lock_);
    pill_.append(address_);

    iconButton(copy_, "doc.on.doc", "Copy URL", "Copy preview URL");
    iconButton(open_, "arrow.up.right.square", "Open in browser", "Open in the default browser");

    std::vector<SegmentedPicker::Segment> presets;
    for (PreviewDevice device : kAllPreviewDevices) {
        presets.push_back({std::string(rawValue(device)), std::string(icon(device))});
    }
    picker_ = Gtk::make_managed<SegmentedPicker>(std::move(presets));
    picker_->set_valign(Gtk::Align::CENTER);
    picker_->set_tooltip_text("Viewport preset");
    a11y::setLabel(*picker_, "Viewport preset");

    badges_.set_child(badgeRow_);
    badges_.add_css_class("flat");
    badges_.add_css_class("qv-badges-button");
    badges_.set_valign(Gtk::Align::CENTER);
    badges_.set_tooltip_text("Open console issues");
    a11y::setLabel(badges_, "Open console issues");

    iconButton(actions_[Audit], "checkmark.shield", "Audit", "Audit");
    iconButton(actions_[Analyze], "sparkles", "Analyze with AI", "Analyze with AI");
    iconButton(actions_[Debug], "ladybug.fill", "Debug", "Debug");
    iconButton(actions_[Reload], "arrow.clockwise", "Reload", "Reload preview");
    iconButton(actions_[Inspector], "wand.and.rays", "Inspector", "Inspector");

    // Each set_parent() adds the child after the ones before it, so the order of children() is
    // also the sibling order.
    for (Gtk::Widget* child : children()) child->set_parent(*this);
    // GTK may destroy the widget before the C++ object goes, so release() hangs on this signal as
    // well as on the destructor.
    destroyed_ = signal_destroy().connect([this] { release(); });
}

PreviewControlBar::~PreviewControlBar() {
    destroyed_.disconnect();
    release();
}

std::vector<Gtk::Widget*> PreviewControlBar::children() const {
    // The cast lets the const measuring code and the code that changes the children share one
    // list.
    auto* self = const_cast<PreviewControlBar*>(this);
    std::vector<Gtk::Widget*> out{&self->pill_, &self->copy_, &self->open_, picker_,
                                  &self->badges_};
    for (Gtk::Button& button : self->actions_) out.push_back(&button);
    return out;
}

void PreviewControlBar::release() {
    // Can run twice: children already unparented are skipped, and so is the picker once its
    // pointer is null.
    for (Gtk::Widget* child : children()) {
        if (child != nullptr && child->get_parent() != nullptr) child->unparent();
    }
    picker_ = nullptr;
}

PreviewControlBar::Widths PreviewControlBar::widths() const {
    Widths out;
    out.pill = widthOf(pill_);
    out.picker = widthOf(*picker_);
    // Counts the visible items besides the pill, the picker and the gap. With copy, open, badges
    // and the five actions that is 8, so nine spacings of 8 and the gap of 8 add 80 to the
    // buttons' widths.
    int items = 0;
    int rest = 0;
    for (const Gtk::Widget* child :
         {static_cast<const Gtk::Widget*>(&copy_), static_cast<const Gtk::Widget*>(&open_),
          static_cast<const Gtk::Widget*>(&badges_)}) {
        if (!child->get_visible()) continue;
        rest += widthOf(*child).nat;
        ++items;
    }
    for (const Gtk::Button& button : actions_) {
        rest += widthOf(button).nat;
        ++items;
    }
    // Every item, the gap included, is followed by one spacing except the last; the pill's
    // spacing is counted apart, as the pill may go.
    out.rest = rest + (items + 1) * kSpacing + kMinimumGap;
    out.pillSpacing = pill_.get_visible() ? kSpacing : 0;
    return out;
}

void PreviewControlBar::measure_vfunc(Gtk::Orientation orientation, int, int& minimum, int& natural,
                                      int& minimumBaseline, int& naturalBaseline) const {
    minimumBaseline = naturalBaseline = -1;
    if (picker_ == nullptr) {
        minimum = natural = 0;
        return;
    }
    if (orientation == Gtk::Orientation::HORIZONTAL) {
        const Widths w = widths();
        // Without the pill and with the picker's symbols only, at the least.
        minimum = w.rest + w.picker.min;
        natural = w.rest + w.picker.nat + w.pill.nat + w.pillSpacing;
        return;
    }
    // The row is as tall as its tallest visible child, each measured without regard to the width
    // it will get.
    minimum = natural = 0;
    for (const Gtk::Widget* child : children()) {
        if (!child->get_visible()) continue;
        int min = 0, nat = 0, b1 = -1, b2 = -1;
        child->measure(orientation, -1, min, nat, b1, b2);
        minimum = std::max(minimum, min);
        natural = std::max(natural, nat);
    }
}

void PreviewControlBar::size_allocate_vfunc(int width, int height, int) {
    if (picker_ == nullptr) return;
    const Widths w = widths();
    int pickerWidth = w.picker.nat;
    int pillWidth = w.pill.nat;
    bool showPill = pill_.get_visible();
    // With rest 400, a picker of 90 to 200 and a pill of 60 to 300, the full row needs 908. At 700
    // the picker gets 90 and the pill 700 - 400 - 90 - 8 = 202; at 540 only 42 would be left for
    // the pill, so it goes.
    if (width < w.rest + w.picker.nat + w.pill.nat + w.pillSpacing) {
        // First the picker drops its titles, then the pill narrows, then it goes.
        pickerWidth = w.picker.min;
        pillWidth = std::min(w.pill.nat, width - w.rest - pickerWidth - w.pillSpacing);
        if (pillWidth < w.pill.min) showPill = false;
    }
    // Child visibility leaves the pill's own visible flag alone, so widths() still measures it and
    // it can return when the row widens.
    pill_.set_child_visible(showPill);
    // The smallest gap is part of rest and is taken out here, so that the real gap can take up all
    // the spare width. In the example above at a width of 1000, used is 392 + 200 + 300 + 8 = 900
    // and the gap becomes 100.
    const int used =
        w.rest - kMinimumGap + pickerWidth + (showPill ? pillWidth + w.pillSpacing : 0);
    const int gap = std::max(kMinimumGap, width - used);

    auto place = [height](Gtk::Widget& child, int x, int childWidth) {
        int min = 0, nat = 0, b1 = -1, b2 = -1;
        child.measure(Gtk::Orientation::VERTICAL, childWidth, min, nat, b1, b2);
        // A child never gets more than the row's height, and a shorter one is centred in it.
        const int childHeight = std::min(height, std::max(min, nat));
        child.size_allocate(Gdk::Rectangle(x, (height - childHeight) / 2, childWidth, childHeight),
                            -1);
    };
    int x = 0;
    if (showPill) {
        place(pill_, x, pillWidth);
        x += pillWidth + kSpacing;
    }
    for (Gtk::Widget* child :
         {static_cast<Gtk::Widget*>(&copy_), static_cast<Gtk::Widget*>(&open_)}) {
        const int childWidth = widthOf(*child).nat;
        place(*child, x, childWidth);
        x += childWidth + kSpacing;
    }
    // The spacing after the open button is already in x, so the gap adds only its own width and
    // the spacing that follows it.
    x += gap + kSpacing;
    // The picker measures itself again once it knows its width (it may drop its titles).
    place(*picker_, x, pickerWidth);
    x += pickerWidth + kSpacing;
    if (badges_.get_visible()) {
        const int childWidth = widthOf(badges_).nat;
        place(badges_, x, childWidth);
        x += childWidth + kSpacing;
    }
    for (Gtk::Button& button : actions_) {
        const int childWidth = widthOf(button).nat;
        place(button, x, childWidth);
        x += childWidth + kSpacing;
    }
}

}  // namespace qv
