#pragma once

#include <giomm/actiongroup.h>
#include <gtkmm/box.h>
#include <gtkmm/scrolledwindow.h>
#include <sigc++/connection.h>
#include <sigc++/signal.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Controllers/Shell/AgentStatus.h"
#include "Controllers/Shell/Destination.h"
#include "Controllers/Shell/TopBarPopoverKind.h"
#include "Models/SiteWorkspace.h"
#include "Views/Shell/PopoverParts.h"
#include "Views/Shell/RunCommand.h"

namespace qv {

class RootController;

// How a popover's row closes it once the command the row names has run.
struct PopoverActions {
    std::function<void()> close;
};

// What the overflow menu shows besides its fixed rows.
struct OverflowState {
    bool showsPreviewRow = false;
    bool showsPreview = true;
    bool hasActiveSite = false;
    bool checking = false;
    bool installing = false;
    std::optional<std::string> availableVersion;

    // "Checking for Updates…", "Update 2.0…" or "Check for Updates…".
    std::string updateTitle() const;
};

namespace shell_popovers {

Gtk::Box* navigation(Destination current, const PopoverActions& actions);
Gtk::Box* overflow(const OverflowState& state, const PopoverActions& actions);

}  // namespace shell_popovers

// A top-bar popover's panel over the root controller: its width, the height it may take and
// what its rows do.
class ShellPopoverPanel : public Gtk::Box {
protected:
    ShellPopoverPanel(std::shared_ptr<RootController> controller, double maxHeight,
                      PopoverActions actions, TopBarPopoverKind kind);
    ~ShellPopoverPanel() override;
    // Calls `update` on the turn after `changed` fires, once however often it fired: the change
    // may come from a click on one of the rows that `update` replaces.
    void followOnNextTurn(sigc::signal<void()>& changed, std::function<void()> update);

    std::shared_ptr<RootController> controller_;
    double maxHeight_;
    PopoverActions actions_;

private:
    bool updatePending_ = false;
    sigc::connection following_;
};

// The sites, filtered by a search field once there are more than eight, and "Add Website…".
// It follows the sites, the active one and their readiness while open.
class ProjectPopover : public ShellPopoverPanel {
public:
    ProjectPopover(std::shared_ptr<RootController> controller, double maxHeight,
                   PopoverActions actions);
    // Null with eight sites or fewer.
    Gtk::Entry* searchEntry() { return search_ ? &search_->entry() : nullptr; }
    void setSearch(const std::string& text);
    std::vector<std::string> rowTitles() const;
    // The rows, for tests: whether each reads as ready.
    std::vector<PopoverRow*> rows() const;

private:
    void build();
    void refresh();
    void rebuildList();

    PopoverSearchField* search_ = nullptr;
    Gtk::ScrolledWindow* scroller_ = nullptr;
    Gtk::Box* list_ = nullptr;
};

// Paired providers and the current provider's models; it follows the settings while open.
class ModelPopover : public ShellPopoverPanel {
public:
    ModelPopover(std::shared_ptr<RootController> controller, double maxHeight,
                 PopoverActions actions);

private:
    void rebuild();
};

// The overflow menu, built again from `state` whenever `refresh` is called (the updater's row
// follows a check or an install while the menu is open).
class OverflowPopover : public Gtk::Box {
public:
    OverflowPopover(std::function<OverflowState()> state, PopoverActions actions);
    void refresh();

private:
    std::function<OverflowState()> state_;
    PopoverActions actions_;
};

// The status, the last error, the latest operations and the way to the staged changes; it
// follows the engine while open.
class StatusPopover : public ShellPopoverPanel {
public:
    StatusPopover(std::shared_ptr<RootController> controller, double maxHeight,
                  PopoverActions actions);
    ~StatusPopover() override;

private:
    void rebuild();

    sigc::connection runConnection_;
};

}  // namespace qv
