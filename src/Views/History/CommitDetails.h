#pragma once

#include <gtkmm/button.h>
#include <gtkmm/scrolledwindow.h>

#include <optional>
#include <string>

#include "Models/CommitEntry.h"
#include "Models/SiteWorkspace.h"

namespace qv {

// The details column's content for the selected commit: the whole message, author, date, branch
// ("Unknown" without a site) and full hash, all selectable. Built anew for each selection.
class CommitDetails : public Gtk::ScrolledWindow {
public:
    CommitDetails(const CommitEntry& commit, const std::optional<SiteWorkspace>& workspace);

    // The values of the details, in order, for tests.
    const std::vector<std::pair<std::string, std::string>>& details() const { return details_; }
    std::string message() const { return message_; }
    Gtk::Button& closeButton() { return close_; }

private:
    std::string message_;
    std::vector<std::pair<std::string, std::string>> details_;
    Gtk::Button close_;
};

}  // namespace qv
