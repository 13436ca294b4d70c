/*
 * Joins a symbol, an entry and a clear button in one row styled as a single field. Typing, setText
 * and the clear button all act on the entry, whose changed signal updates the button and passes
 * the text on.
 */
#include "Views/Shared/ToolbarSearchField.h"

#include <gtkmm/eventcontrollerfocus.h>
#include <gtkmm/image.h>

#include "DesignSystem/Components/Accessible.h"
#include "DesignSystem/Components/SymbolIcon.h"

namespace qv {

ToolbarSearchField::ToolbarSearchField(const std::string& prompt, int width)
    : Gtk::Box(Gtk::Orientation::HORIZONTAL, 7) {
    add_css_class("qv-toolbar-search");
    set_size_request(width, 34);
    set_hexpand(false);
    set_valign(Gtk::Align::CENTER);
    Gtk::Image* glass = SymbolIcon::image("magnifyingglass", 12);
    glass->add_css_class("qv-tb-muted");
    append(*glass);

    entry_.set_placeholder_text(prompt);
    entry_.set_has_frame(false);
    entry_.set_hexpand(true);
    a11y::setLabel(entry_, prompt);
    append(entry_);

    clear_.add_css_class("qv-toolbar-clear");
    clear_.set_child(*SymbolIcon::image("xmark.circle.fill", 11));
    clear_.set_tooltip_text("Clear search");
    a11y::setLabel(clear_, "Clear search");
    clear_.set_visible(false);
    clear_.set_valign(Gtk::Align::CENTER);
    // Only the entry is emptied here; its changed handler hides the button and tells the
    // listeners.
    clear_.signal_clicked().connect([this] { entry_.set_text(""); });
    append(clear_);

    entry_.signal_changed().connect([this] {
        const std::string now = entry_.get_text();
        clear_.set_visible(!now.empty());
        changed_.emit(now);
    });
    // The controller sits on the whole row, so the focus style stays while focus moves between the
    // entry and the clear button.
    auto focus = Gtk::EventControllerFocus::create();
    focus->signal_enter().connect([this] { add_css_class("qv-focused"); });
    focus->signal_leave().connect([this] { remove_css_class("qv-focused"); });
    add_controller(focus);
}

std::string ToolbarSearchField::text() const { return entry_.get_text(); }

void ToolbarSearchField::setText(const std::string& text) { entry_.set_text(text); }

}  // namespace qv
