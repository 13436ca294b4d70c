#pragma once

#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include "DesignSystem/Components/TintedSymbol.h"
#include "Models/CommitEntry.h"
#include "Platform/Core/Date.h"

namespace qv {

// One commit of the recent activity list: its first line, who made it and when, and its short id.
// Every text is plain text: commit messages and author names come from the repository.
class CommitRow : public Gtk::Box {
public:
    CommitRow(const CommitEntry& commit, Date now);

    Glib::ustring firstLine() const { return firstLine_.get_text(); }
    Glib::ustring byline() const { return byline_.get_text(); }
    Glib::ustring shortSha() const { return sha_.get_text(); }

private:
    TintedSymbol symbol_;
    Gtk::Box texts_{Gtk::Orientation::VERTICAL, 2};
    Gtk::Label firstLine_;
    Gtk::Label byline_;
    Gtk::Label sha_;
};

}  // namespace qv
