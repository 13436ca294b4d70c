#pragma once

#include <gtkmm/box.h>
#include <gtkmm/expander.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/spinner.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Models/ToolEvent.h"

namespace qv {

// The "Agent activity" card: tool events sorted into fixed categories, one collapsible row per
// category. Rows are kept by category across updates, so a row the user opened stays open while
// more events arrive.
class LiveToolActivity : public Gtk::Box {
public:
    explicit LiveToolActivity(const std::vector<ToolEvent>& events);
    ~LiveToolActivity() override;

    void setEvents(const std::vector<ToolEvent>& events);

    // The category keys of the rows shown, in order.
    std::vector<std::string> groupIDs() const;
    Gtk::Expander* groupRow(const std::string& id);
    Glib::ustring groupSummary(const std::string& id) const;
    bool showsProgress() const { return spinner_.get_visible(); }

private:
    struct Group;

    std::vector<ToolEvent> events_;
    Gtk::Box header_{Gtk::Orientation::HORIZONTAL, 6};
    Gtk::Label title_;
    Gtk::Box spacer_;
    Gtk::Spinner spinner_;
    std::map<std::string, std::unique_ptr<Group>> groups_;
    std::vector<std::string> order_;
};

}  // namespace qv
