/*
 * Builds the shared pieces of the popovers: card, caption, icon, divider, empty state, clickable
 * row and search field. The free functions hand back plain pointers for the caller to put into a
 * container. A row takes its whole state in the constructor and has no setters, so a changed title
 * or selection needs a new row. The look comes mostly from style classes; sizes set here are
 * requests, which GTK treats as minimums.
 */
#include "Views/Shell/PopoverParts.h"

#include <gtkmm/image.h>

#include "DesignSystem/Components/Accessible.h"
#include "DesignSystem/Components/Decorative.h"
#include "DesignSystem/Components/Labels.h"
#include "DesignSystem/Components/SymbolIcon.h"

namespace qv {

namespace popover_parts {

Gtk::Box* panel(int width) {
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 2);
    box->add_css_class("qv-popover-panel");
    // Wider content can still stretch the card beyond `width`; -1 leaves the height to the rows.
    box->set_size_request(width, -1);
    return box;
}

Gtk::Label* sectionLabel(const std::string& text) {
    return &label(
        text, {.classes = {"qv-popover-section", "qv-type-label"}, .xalign = 0, .hexpand = true});
}

Gtk::Widget* rowIcon(std::string_view symbol, std::string_view tint) {
    Gtk::Image* image = SymbolIcon::image(symbol, 16);
    // The slot is a little larger than the symbol's size of 16, so that titles line up whichever
    // symbol a row shows.
    image->set_size_request(18, 18);
    image->add_css_class("qv-popover-icon");
    if (!tint.empty()) image->add_css_class(std::string(tint));
    return image;
}

Gtk::Widget* separator() {
    // An empty box that gets its line from the style class, so it has nothing for assistive tools
    // to read.
    auto* line = Gtk::make_managed<Gtk::Box>();
    line->add_css_class("qv-popover-separator");
    line->set_hexpand(true);
    a11y::decorative(*line);
    return line;
}

Gtk::Widget* emptyState(std::string_view symbol, const std::string& message) {
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 6);
    box->add_css_class("qv-popover-empty");
    box->set_hexpand(true);
    Gtk::Image* image = SymbolIcon::image(symbol, 15);
    image->add_css_class("qv-popover-empty");
    box->append(*image);
    box->append(label(message, {.classes = {"qv-type-control-small"}}));
    return box;
}

}  // namespace popover_parts

PopoverRow::PopoverRow(const std::string& title, const std::optional<std::string>& subtitle,
                       bool selected, bool enabled, Gtk::Widget* leading, Gtk::Widget* trailing)
    : selected_(selected), title_(title) {
    add_css_class("qv-popover-row");
    if (selected) add_css_class("qv-selected");
    // An insensitive GTK button emits no clicks, so a disabled row cannot be run.
    set_sensitive(enabled);
    set_hexpand(true);

    auto* content = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 9);
    if (leading) {
        leading->set_valign(Gtk::Align::CENTER);
        content->append(*leading);
    }
    auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 1);
    texts->set_valign(Gtk::Align::CENTER);
    // The texts take the spare width, which pushes the trailing view and the check mark to the
    // row's far edge.
    texts->set_hexpand(true);
    texts->append(label(title, {.classes = {"qv-popover-row-title", "qv-type-control"},
                                .xalign = 0,
                                .ellipsize = Pango::EllipsizeMode::END}));
    // An empty subtitle adds no second line and no description, just like an absent one; the two
    // differ only in the height request below.
    if (subtitle && !subtitle->empty()) {
        texts->append(label(*subtitle, {.classes = {"qv-popover-row-subtitle", "qv-type-footnote"},
                                        .xalign = 0,
                                        .ellipsize = Pango::EllipsizeMode::MIDDLE}));
    }
    content->append(*texts);
    if (trailing) {
        trailing->set_valign(Gtk::Align::CENTER);
        trailing->set_margin_start(6);
        content->append(*trailing);
    }
    if (selected) {
        Gtk::Image* check = SymbolIcon::image("checkmark", 11);
        check->add_css_class("qv-popover-check");
        content->append(*check);
    }
    set_child(*content);
    // Only an absent subtitle fixes the height; a present but empty one keeps the minimum.
    if (!subtitle) set_size_request(-1, 40);

    // The button's child is a box of several widgets, so the name is given explicitly instead of
    // being left to its content.
    a11y::setLabel(*this, title);
    if (subtitle && !subtitle->empty()) a11y::setDescription(*this, *subtitle);
    a11y::setSelected(*this, selected);
}

PopoverSearchField::PopoverSearchField(const std::string& prompt)
    : Gtk::Box(Gtk::Orientation::HORIZONTAL, 7) {
    add_css_class("qv-popover-search");
    Gtk::Image* glass = SymbolIcon::image("magnifyingglass", 12);
    glass->add_css_class("qv-tb-muted");
    append(*glass);
    entry_.set_placeholder_text(prompt);
    entry_.set_hexpand(true);
    entry_.set_has_frame(false);
    // The placeholder disappears once text is typed; the label keeps the field named for assistive
    // tools.
    a11y::setLabel(entry_, prompt);
    append(entry_);
    set_margin_bottom(4);
}

}  // namespace qv
