#pragma once

#include <gtkmm/box.h>
#include <gtkmm/builder.h>
#include <gtkmm/label.h>
#include <gtkmm/spinner.h>

#include <memory>
#include <optional>
#include <vector>

#include "Controllers/CommandCenter/CommandCenterController.h"
#include "Views/CommandCenter/DashboardPage.h"

namespace qv {

class Badge;
class ColumnGrid;
class StatTile;

// The command center: a greeting over the active site's name and host, its figures, quick
// actions, prompts for the agent and recent commits; or, with no site, an invitation to add one.
// Created anew each time the destination is shown.
class CommandCenterView : public Gtk::Box {
public:
    static constexpr const char* kLayout = "CommandCenterView.ui";

    // Built by layout::make<CommandCenterView>(controller).
    CommandCenterView(BaseObjectType* cobject, const Glib::RefPtr<Gtk::Builder>& builder,
                      std::shared_ptr<CommandCenterController> controller);
    ~CommandCenterView() override;

    CommandCenterController& controller() { return *controller_; }

    // What the view shows, for tests.
    Glib::ustring greeting() const { return greeting_.get_text(); }
    Glib::ustring title() const { return title_.get_text(); }
    const Badge* badge() const { return badge_.get(); }
    const DashboardPage& page() const { return page_; }
    // Null while there is no site.
    ColumnGrid* statsGrid() { return statsGrid_; }
    ColumnGrid* quickActionsGrid() { return actionsGrid_; }
    ColumnGrid* suggestionsGrid() { return suggestionsGrid_; }
    const std::vector<StatTile*>& statTiles() const { return tiles_; }
    Gtk::Widget* recentActivity() { return commitArea_; }
    Gtk::Spinner* commitSpinner() { return commitSpinner_; }
    Gtk::Widget* noSiteCard() { return noSiteCard_; }

private:
    void startLoading();
    void stopLoading();
    void renderHeader();
    void renderBody();
    void buildSections();
    void renderTiles();
    void renderCommits();
    void contentChanged();

    std::shared_ptr<CommandCenterController> controller_;
    sigc::connection contentConnection_;
    sigc::connection commitsConnection_;
    sigc::connection startLoad_;

    DashboardPage& page_;
    Gtk::Box& header_;
    Gtk::Label& greeting_;
    Gtk::Label& title_;
    std::unique_ptr<Badge> badge_;
    Gtk::Box& body_;

    // The body's widgets, managed by it; reset whenever the body is built again.
    std::optional<bool> builtWithSite_;
    Gtk::Widget* noSiteCard_ = nullptr;
    ColumnGrid* statsGrid_ = nullptr;
    ColumnGrid* actionsGrid_ = nullptr;
    ColumnGrid* suggestionsGrid_ = nullptr;
    std::vector<StatTileModel> tileModels_;
    std::vector<StatTile*> tiles_;
    Gtk::Spinner* commitSpinner_ = nullptr;
    Gtk::Box* commitArea_ = nullptr;
    std::optional<std::vector<CommitEntry>> shownCommits_;
    bool shownLoading_ = false;
};

}  // namespace qv
