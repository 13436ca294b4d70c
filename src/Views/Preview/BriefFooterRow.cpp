#include "Views/Preview/BriefFooterRow.h"

#include <gtkmm/label.h>

#include <algorithm>

#include "DesignSystem/Components/Accessible.h"
#include "DesignSystem/Components/ButtonStyles.h"
#include "DesignSystem/Components/SymbolIcon.h"
#include "Views/Preview/IconLabel.h"

namespace qv {
namespace {

struct MenuText {
    const char* title;
    const char* symbol;
    const char* tooltip;
};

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
    add_css_class("qv-brief-actions");
    for (std::size_t i = 0; i < menus_.size(); ++i) {
        labels_[i] = Gtk::make_managed<IconLabel>(kMenus[i].symbol, kMenus[i].title, 14);
        menus_[i].set_child(*labels_[i]);
        menus_[i].set_has_frame(false);
        menus_[i].set_always_show_arrow(false);
        menus_[i].set_valign(Gtk::Align::CENTER);
        menus_[i].set_tooltip_text(kMenus[i].tooltip);
        a11y::setLabel(menus_[i], kMenus[i].title);
        menus_[i].add_css_class("qv-brief-menu");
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
    close_.set_child_visible(false);
    destroyed_ = signal_destroy().connect([this] { release(); });
}

BriefFooterRow::~BriefFooterRow() {
    destroyed_.disconnect();
    release();
}

void BriefFooterRow::release() {
    for (Gtk::MenuButton& menu : menus_) {
        if (menu.get_parent() != nullptr) menu.unparent();
    }
    if (send_.get_parent() != nullptr) send_.unparent();
    if (close_.get_parent() != nullptr) close_.unparent();
}

int BriefFooterRow::labelledWidth() const {
    int total = naturalWidth(send_) + 3 * kSpacing + kSpacing;
    for (std::size_t i = 0; i < menus_.size(); ++i) {
        // The menu's own frame and arrow around its content, with the content labelled.
        int contentMin = 0, contentNat = 0, b1 = -1, b2 = -1;
        labels_[i]->measure(Gtk::Orientation::HORIZONTAL, -1, contentMin, contentNat, b1, b2);
        total += naturalWidth(menus_[i]) - contentNat + labels_[i]->labelledWidth();
    }
    return total;
}

int BriefFooterRow::compactWidth() const {
    // Three 28-point menus with their spacing, the gap's minimum, Send, and Close after it.
    return 3 * (kCompactMenu + kSpacing) + kSpacing + naturalWidth(send_) + kSpacing +
           naturalWidth(close_);
}

void BriefFooterRow::setCompact(bool compact) {
    if (compact == compact_) return;
    compact_ = compact;
    for (std::size_t i = 0; i < menus_.size(); ++i) {
        labels_[i]->setCompact(compact);
        if (compact) {
            menus_[i].add_css_class("qv-brief-menu-compact");
        } else {
            menus_[i].remove_css_class("qv-brief-menu-compact");
        }
    }
    close_.set_child_visible(compact);
}

void BriefFooterRow::measure_vfunc(Gtk::Orientation orientation, int, int& minimum, int& natural,
                                   int& minimumBaseline, int& naturalBaseline) const {
    minimumBaseline = naturalBaseline = -1;
    if (orientation == Gtk::Orientation::HORIZONTAL) {
        minimum = compactWidth();
        natural = std::max(labelledWidth(), minimum);
        return;
    }
    minimum = natural = 0;
    for (const Gtk::Widget* child :
         {static_cast<const Gtk::Widget*>(&menus_[0]), static_cast<const Gtk::Widget*>(&send_),
          static_cast<const Gtk::Widget*>(&close_)}) {
        int min = 0, nat = 0, b1 = -1, b2 = -1;
        child->measure(orientation, -1, min, nat, b1, b2);
        minimum = std::max(minimum, min);
        natural = std::max(natural, nat);
    }
}

void BriefFooterRow::size_allocate_vfunc(int width, int height, int) {
    setCompact(width < labelledWidth());
    auto place = [height](Gtk::Widget& child, int x, int childWidth) {
        int min = 0, nat = 0, b1 = -1, b2 = -1;
        child.measure(Gtk::Orientation::VERTICAL, childWidth, min, nat, b1, b2);
        const int childHeight = std::min(height, nat);
        child.size_allocate(Gdk::Rectangle(x, (height - childHeight) / 2, childWidth, childHeight),
                            -1);
    };
    int x = 0;
    for (Gtk::MenuButton& menu : menus_) {
        const int w = compact_ ? kCompactMenu : naturalWidth(menu);
        place(menu, x, w);
        x += w + kSpacing;
    }
    // From the trailing end: Close (compact only), then "Send to agent" before it.
    int end = width;
    if (compact_) {
        const int w = naturalWidth(close_);
        end -= w;
        place(close_, end, w);
        end -= kSpacing;
    }
    const int sendWidth = naturalWidth(send_);
    place(send_, std::max(x, end - sendWidth), sendWidth);
}

}  // namespace qv
