#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/spinner.h>
#include <sigc++/signal.h>

#include <vector>

#include "Models/AgentState.h"
#include "Models/PendingChange.h"
#include "Models/ToolEvent.h"

namespace qv {

// The column beside the transcript on wide panes: what the agent does now, what it has done in
// this run, and the files it staged (a click opens the review). Rebuilt on every update.
class AgentExecutionRail : public Gtk::Box {
public:
    AgentExecutionRail();

    void update(const std::vector<ToolEvent>& events, const std::vector<PendingChange>& changes,
                AgentState state);
    // A file row was activated with the change it stands for.
    sigc::signal<void(const PendingChange&)>& signalReview() { return review_; }

    std::vector<std::string> sectionTitles() const;
    const std::vector<Gtk::Button*>& fileRows() const { return fileRows_; }
    bool showsBadge() const { return badge_.get_visible(); }
    bool showsProgress() const { return progress_.get_visible(); }
    Glib::ustring badgeText() const { return badge_.get_text(); }

private:
    Gtk::Box* section(const std::string& title);

    sigc::signal<void(const PendingChange&)> review_;
    Gtk::Box header_{Gtk::Orientation::HORIZONTAL, 7};
    Gtk::Label title_;
    Gtk::Box spacer_;
    Gtk::Label badge_;
    Gtk::Spinner progress_;
    Gtk::ScrolledWindow scroller_;
    Gtk::Box sections_{Gtk::Orientation::VERTICAL, 18};
    std::vector<Gtk::Label*> sectionTitles_;
    std::vector<Gtk::Button*> fileRows_;
    std::vector<PendingChange> files_;
};

}  // namespace qv
