#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/entry.h>
#include <sigc++/signal.h>

#include <string>

namespace qv {

// A search field of the command row: magnifying glass, plain entry, and a clear button while
// there is text. The text belongs to the caller, who listens to signalChanged().
class ToolbarSearchField : public Gtk::Box {
public:
    ToolbarSearchField(const std::string& prompt, int width = 240);

    std::string text() const;
    void setText(const std::string& text);
    sigc::signal<void(const std::string&)>& signalChanged() { return changed_; }

    Gtk::Entry& entry() { return entry_; }
    Gtk::Button& clearButton() { return clear_; }

private:
    Gtk::Entry entry_;
    Gtk::Button clear_;
    sigc::signal<void(const std::string&)> changed_;
};

}  // namespace qv
