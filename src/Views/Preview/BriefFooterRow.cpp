/*
 * Lays out three menu buttons, "Send to agent" and "Close" by hand, choosing between one labelled
 * row, two rows and a compact row from the width it is given. The width helpers feed
 * arrangementFor(), which both the height measurement and the allocation consult, so the height
 * asked for matches the layout drawn at that width. Only allocation changes the stored
 * arrangement; measuring leaves it alone. The buttons are members parented directly to this
 * widget, so they must be unparented before it goes away.
 */
#include "Views/Preview/BriefFooterRow.h"

#include <gtkmm/label.h>

#include <algorithm>

#include "DesignSystem/Components/Accessible.h"
#include "DesignSystem/Components/ButtonStyles.h"
#include "DesignSystem/Components/Decorative.h"
#include "DesignSystem/Components/SymbolIcon.h"
#include "Views/Preview/IconLabel.h"

namespace qv {
namespace {

struct MenuText {
    const char* title;
    const char* symbol;
    const char* tooltip;
};

// The order must match the Menu enum, because the constructor fills menus_ by position and menu()
// indexes the same array: entry 1 is the terminal menu.
constexpr std::array<MenuText, 3> kMenus{{
    {"Open in editor", "square.and.arrow.up", "Open the debug brief in an editor"},
    {"Run in a terminal", "terminal", "Run a detected coding agent in a terminal"},
    {"Copy prompt", "doc.on.clipboard", "Copy a prompt tailored for another agent"},
}};

int naturalWidth(const Gtk::Widget& widget) {
    int min = 0, nat = 0, b1 = -1, b2 = -1;
    widget.measure(Gtk::Orientation::HORIZONTAL, -1, min, nat, b1, b2);
    return nat;
}

}  // namespace

BriefFooterRow::BriefFooterRow() {
    a11y::layoutOnly(*this);
    add_css_class("qv-brief-actions");
    for (std::size_t i = 0; i < menus_.size(); ++i) {
        labels_[i] = Gtk::make_managed<IconLabel>(kMenus[i].symbol, kMenus[i].title, 14);
        menus_[i].set_child(*labels_[i]);
        menus_[i].set_has_frame(false);
        menus_[i].set_always_show_arrow(false);
        menus_[i].set_valign(Gtk::Align::CENTER);
        menus_[i].set_tooltip_text(kMenus[i].tooltip);
        // The accessible name repeats the title because compact mode leaves only the symbol to
        // see.
        a11y::setLabel(menus_[i], kMenus[i].title);
        menus_[i].add_css_class("qv-brief-menu");
        // set_parent() is not undone by any container class, so each call here needs its
        // unparent() in release().
        menus_[i].set_parent(*this);
    }
    auto* sendContent = Gtk::make_managed<IconLabel>("sparkles", "Send to agent", 14);
    send_.set_child(*sendContent);
    send_.set_tooltip_text("Close this brief and continue in Agent Chat");
    a11y::setLabel(send_, "Send to agent");
    send_.set_valign(Gtk::Align::CENTER);
    PrimaryButtonStyle{true, false}.apply(send_);
    send_.set_parent(*this);
    close_.set_label("Close");
    close_.set_valign(Gtk::Align::CENTER);
    close_.set_parent(*this);
    // Matches the initial Row arrangement; setArrangement() returns early when nothing changes, so
    // it would not hide Close on a first Row layout. Child visibility is used rather than
    // visibility because a widget that is not visible measures as zero, and the width helpers need
    // the real width of Close.
    close_.set_child_visible(false);
    destroyed_ = signal_destroy().connect([this] { release(); });
}

// The handler goes first so that it cannot call release() on an object already being torn down.
BriefFooterRow::~BriefFooterRow() {
    destroyed_.disconnect();
    release();
}

// Can run twice, from the destroy signal and again from the destructor; the parent checks turn the
// second pass into a no-op.
void BriefFooterRow::release() {
    for (Gtk::MenuButton& menu : menus_) {
        if (menu.get_parent() != nullptr) menu.unparent();
    }
    if (send_.get_parent() != nullptr) send_.unparent();
    if (close_.get_parent() != nullptr) close_.unparent();
}

// Gives the width the menus need with labels, even while they are compact, so a widening footer
// can tell when the labels fit again.
int BriefFooterRow::labelledMenusWidth() const {
    int total = 2 * kSpacing;
    for (std::size_t i = 0; i < menus_.size(); ++i) {
        // The menu's own frame and arrow around its content, with the content labelled.
        int contentMin = 0, contentNat = 0, b1 = -1, b2 = -1;
        labels_[i]->measure(Gtk::Orientation::HORIZONTAL, -1, contentMin, contentNat, b1, b2);
        // Swaps the content's present width for its labelled one. A menu 40 wide around a 14 wide
        // symbol whose labelled width is 100 counts as 40 - 14 + 100 = 126.
        total += naturalWidth(menus_[i]) - contentNat + labels_[i]->labelledWidth();
    }
    return total;
}

int BriefFooterRow::labelledWidth() const {
    // The menus, the gap's minimum and Send.
    return labelledMenusWidth() + 2 * kSpacing + naturalWidth(send_);
}

int BriefFooterRow::compactWidth() const {
    // Three 28-point menus with their spacing, the gap's minimum, Close, and Send after it.
    return 3 * (kCompactMenu + kSpacing) + kSpacing + naturalWidth(close_) + kSpacing +
           naturalWidth(send_);
}

// Tries the roomiest layout first. With labelled menus of 400 in total, Send 120 and Close 60, one
// row needs 400 + 16 + 120 = 536 and the lower row 188, so 536 and up gives Row, 400 to 535
// TwoRows, and less than 400 Compact.
BriefFooterRow::Arrangement BriefFooterRow::arrangementFor(int width) const {
    if (width >= labelledWidth()) return Arrangement::Row;
    const int lower = naturalWidth(close_) + kSpacing + naturalWidth(send_);
    if (width >= std::max(labelledMenusWidth(), lower)) return Arrangement::TwoRows;
    return Arrangement::Compact;
}

void BriefFooterRow::setArrangement(Arrangement arrangement) {
    if (arrangement == arrangement_) return;
    arrangement_ = arrangement;
    const bool compact = arrangement == Arrangement::Compact;
    for (std::size_t i = 0; i < menus_.size(); ++i) {
        labels_[i]->setCompact(compact);
        if (compact) {
            menus_[i].add_css_class("qv-brief-menu-compact");
        } else {
            menus_[i].remove_css_class("qv-brief-menu-compact");
        }
    }
    close_.set_child_visible(arrangement != Arrangement::Row);
}

Gtk::SizeRequestMode BriefFooterRow::get_request_mode_vfunc() const {
    return Gtk::SizeRequestMode::HEIGHT_FOR_WIDTH;
}

// Takes the tallest natural height in the list, measured without a width limit; an empty list
// gives 0.
int BriefFooterRow::rowHeight(std::initializer_list<const Gtk::Widget*> children) const {
    int height = 0;
    for (const Gtk::Widget* child : children) {
        int min = 0, nat = 0, b1 = -1, b2 = -1;
        child->measure(Gtk::Orientation::VERTICAL, -1, min, nat, b1, b2);
        height = std::max(height, nat);
    }
    return height;
}

void BriefFooterRow::measure_vfunc(Gtk::Orientation orientation, int forSize, int& minimum,
                                   int& natural, int& minimumBaseline, int& naturalBaseline) const {
    minimumBaseline = naturalBaseline = -1;
    if (orientation == Gtk::Orientation::HORIZONTAL) {
        minimum = compactWidth();
        // GTK requires natural to be no smaller than minimum, and the compact row counts Close,
        // which the labelled row does not, so the larger of the two is used.
        natural = std::max(labelledWidth(), minimum);
        return;
    }
    const int menus = rowHeight({&menus_[0], &menus_[1], &menus_[2]});
    const int actions = rowHeight({&send_, &close_});
    // A negative forSize means no width is known yet; the height of a single row is reported then.
    // With menus 30 high and actions 34, two rows ask for 30 + 8 + 34 = 72, otherwise 34.
    if (forSize >= 0 && arrangementFor(forSize) == Arrangement::TwoRows) {
        minimum = natural = menus + kRowSpacing + actions;
        return;
    }
    minimum = natural = std::max(menus, actions);
}

void BriefFooterRow::size_allocate_vfunc(int width, int height, int) {
    // Must come before any child is measured below, since the natural widths of the menus depend
    // on whether their labels are compact.
    setArrangement(arrangementFor(width));
    auto place = [](Gtk::Widget& child, int x, int y, int childWidth, int rowHeight) {
        int min = 0, nat = 0, b1 = -1, b2 = -1;
        child.measure(Gtk::Orientation::VERTICAL, childWidth, min, nat, b1, b2);
        // A child never gets more than its natural height and is centred in the row: 30 in a row
        // of 40 starts 5 down.
        const int childHeight = std::min(rowHeight, nat);
        child.size_allocate(
            Gdk::Rectangle(x, y + (rowHeight - childHeight) / 2, childWidth, childHeight), -1);
    };
    const bool stacked = arrangement_ == Arrangement::TwoRows;
    const int menusHeight = stacked ? rowHeight({&menus_[0], &menus_[1], &menus_[2]}) : height;
    int x = 0;
    for (Gtk::MenuButton& menu : menus_) {
        const int w = isCompact() ? kCompactMenu : naturalWidth(menu);
        place(menu, x, 0, w, menusHeight);
        x += w + kSpacing;
    }
    // From the trailing end: "Send to agent", then Close before it.
    const int actionsTop = stacked ? menusHeight + kRowSpacing : 0;
    // The clamp keeps the height from going negative when the footer gets less than the menus' row
    // and gap take.
    const int actionsHeight = stacked ? std::max(0, height - actionsTop) : height;
    // In a shared row the actions may not start before the end of the menus; on a row of their own
    // they may use the full width.
    const int leading = stacked ? 0 : x;
    const int sendWidth = naturalWidth(send_);
    // With compact menus x ends at 108. At width 304, with Send 120 and Close 60, Send starts at
    // 184 and Close at 116, which is exactly what compactWidth() reserves.
    const int sendX = std::max(leading, width - sendWidth);
    place(send_, sendX, actionsTop, sendWidth, actionsHeight);
    if (arrangement_ != Arrangement::Row) {
        const int closeWidth = naturalWidth(close_);
        place(close_, std::max(leading, sendX - kSpacing - closeWidth), actionsTop, closeWidth,
              actionsHeight);
    }
}

}  // namespace qv
