#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>

#include <optional>
#include <string>
#include <string_view>

namespace qv {

// The pieces every top-bar popover is made of. Texts are plain text (site names are outside
// text), never markup.
namespace popover_parts {

// The floating card: a vertical stack with 2 points between rows, `width` points wide.
Gtk::Box* panel(int width);
// A small caption above a group of rows; a heading for assistive tools.
Gtk::Label* sectionLabel(const std::string& text);
// A symbol at a row's leading edge, tinted by a class ("warning", "success", "danger", or none
// for the secondary text colour).
Gtk::Widget* rowIcon(std::string_view symbol, std::string_view tint = "");
Gtk::Widget* separator();
Gtk::Widget* emptyState(std::string_view symbol, const std::string& message);

}  // namespace popover_parts

// One clickable row: leading view, title (cut at its end) over an optional subtitle (cut in the
// middle), trailing view, and a check mark when selected. Without a subtitle it is 40 points
// high; with one, as high as it needs and at least 38.
class PopoverRow : public Gtk::Button {
public:
    PopoverRow(const std::string& title, const std::optional<std::string>& subtitle, bool selected,
               bool enabled, Gtk::Widget* leading = nullptr, Gtk::Widget* trailing = nullptr);

    bool selected() const { return selected_; }
    const std::string& title() const { return title_; }

private:
    bool selected_;
    std::string title_;
};

// The popover's filter field: a magnifying glass and a plain entry.
class PopoverSearchField : public Gtk::Box {
public:
    explicit PopoverSearchField(const std::string& prompt);
    Gtk::Entry& entry() { return entry_; }

private:
    Gtk::Entry entry_;
};

}  // namespace qv
