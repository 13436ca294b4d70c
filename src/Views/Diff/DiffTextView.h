#pragma once

#include <gtkmm/textview.h>
#include <sigc++/connection.h>

#include <string>
#include <vector>

#include "Controllers/Diff/ReviewController.h"

namespace qv {

// Diff lines in one read-only text view: one set_text for all lines, then tags by line for the
// marker, the tint of added and removed lines and the syntax colours of context lines. No
// widget per line, so thousands of lines open at once.
class DiffTextView : public Gtk::TextView {
public:
    // `name`: what the view is called to assistive technologies.
    explicit DiffTextView(const char* name);
    ~DiffTextView() override;

    // `lines` are indexes into `diff.lines`; -1 is a blank cell (the other column's row).
    void show(const ReviewedDiff& diff, const std::vector<int>& lines);
    static std::vector<int> unified(const ReviewedDiff& diff);
    static std::vector<int> leftColumn(const ReviewedDiff& diff);
    static std::vector<int> rightColumn(const ReviewedDiff& diff);

    // "+ ", "\u2212 " or two spaces before each line.
    static std::string marker(DiffLine::Kind kind);

private:
    void applyColors();

    Glib::RefPtr<Gtk::TextTag> added_;
    Glib::RefPtr<Gtk::TextTag> removed_;
    Glib::RefPtr<Gtk::TextTag> addedMarker_;
    Glib::RefPtr<Gtk::TextTag> removedMarker_;
    std::vector<Glib::RefPtr<Gtk::TextTag>> syntax_;
    sigc::connection appearance_;
};

}  // namespace qv
