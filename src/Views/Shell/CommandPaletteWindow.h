#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/window.h>

#include <vector>

#include "Controllers/Shell/CommandPaletteModel.h"
#include "Views/Shell/RunCommand.h"

namespace qv {

// The keyboard-first list of everything the user can jump to or start: type to filter, Up and
// Down to move (wrapping), Return to run, Escape or Ctrl+W to close. Its rows are built once when
// it opens and only shown or hidden as the query changes. Every entry closes the palette when it
// runs.
class CommandPaletteWindow : public Gtk::Window {
public:
    static constexpr int kWidth = 520;

    // An entry runs its command through `run`.
    CommandPaletteWindow(CommandPaletteModel model, CommandRunner run);

    CommandPaletteModel& model() { return model_; }
    Gtk::Entry& searchEntry() { return entry_; }
    Gtk::Button& row(size_t index) { return *rows_.at(index); }
    // The keys a row shows for its command; null for a command without a key.
    Gtk::Label* keys(size_t index) { return keys_.at(index); }
    Gtk::Label& noMatches() { return empty_; }
    int listHeight() const;

    // Runs the highlighted entry, if a row is shown.
    void runCursor();
    void run(const CommandPaletteModel::Action& action);

private:
    void buildRows();
    void refresh();
    void showCursor();
    void clearHighlight();
    void scrollToCursor();

    CommandPaletteModel model_;
    CommandRunner run_;
    Gtk::Box titlebar_;
    Gtk::Box column_{Gtk::Orientation::VERTICAL, 0};
    Gtk::Box searchRow_{Gtk::Orientation::HORIZONTAL, 8};
    Gtk::Entry entry_;
    Gtk::ScrolledWindow scroller_;
    Gtk::Box list_{Gtk::Orientation::VERTICAL, 2};
    Gtk::Label empty_;
    std::vector<Gtk::Button*> rows_;
    std::vector<Gtk::Widget*> returnMarks_;
    std::vector<Gtk::Label*> keys_;
    size_t highlighted_ = SIZE_MAX;
    bool ran_ = false;
};

}  // namespace qv
