/*
 * Shows the controller's state as a header and a body, and renders again on two signals, one for
 * content and one for commits. The body has two forms, with and without a site, and is rebuilt
 * only when that form changes. Within a form, the tiles and the commits each remember what they
 * last showed and return early when nothing differs. Loading follows visibility: mapping the view
 * queues it for an idle moment, and unmapping stops it.
 */
#include "Views/CommandCenter/CommandCenterView.h"

#include <giomm/simpleactiongroup.h>
#include <glibmm/datetime.h>
#include <glibmm/main.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/separator.h>

#include "Controllers/CommandCenter/CommandCenterContent.h"
#include "Controllers/CommandCenter/CommandCenterLayout.h"
#include "Controllers/Sites/SiteCardRules.h"
#include "DesignSystem/Components/Badge.h"
#include "DesignSystem/Components/ButtonStyles.h"
#include "DesignSystem/Components/CommandCard.h"
#include "DesignSystem/Components/Labels.h"
#include "DesignSystem/Components/SectionHeader.h"
#include "DesignSystem/Components/StatTile.h"
#include "DesignSystem/Components/StateViews.h"
#include "Views/CommandCenter/ActionCard.h"
#include "Views/CommandCenter/ColumnGrid.h"
#include "Views/CommandCenter/CommitRow.h"
#include "Views/CommandCenter/SuggestionCard.h"
#include "Views/Shared/Layout.h"
#include "Views/Shell/RunCommand.h"

namespace qv {
namespace {

// A section: its header over its content, 12 apart.
Gtk::Box& section(const std::string& title, const std::string& symbol, Gtk::Widget& content,
                  Gtk::Widget* accessory = nullptr) {
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 12);
    box->append(*Gtk::make_managed<SectionHeader>(title, symbol, accessory));
    box->append(content);
    return *box;
}

// The policy turns the grid's width into a full set of column counts, and `pick` takes the one
// meant for this grid, so the page's grids share one set of width rules.
template <class Pick>
ColumnGrid& grid(Pick pick) {
    return *Gtk::make_managed<ColumnGrid>(
        [pick](int width) { return pick(command_center_layout::columnsForContentWidth(width)); });
}

}  // namespace

// The builder's column box becomes the page's content before the page goes into the scroller. The
// body is built here from whatever the controller already holds; loading waits until the view is
// mapped.
CommandCenterView::CommandCenterView(BaseObjectType* cobject,
                                     const Glib::RefPtr<Gtk::Builder>& builder,
                                     std::shared_ptr<CommandCenterController> controller)
    : Gtk::Box(cobject),
      controller_(std::move(controller)),
      page_(*Gtk::make_managed<DashboardPage>(layout::part<Gtk::Box>(builder, "column"))),
      header_(layout::part<Gtk::Box>(builder, "header")),
      greeting_(layout::part<Gtk::Label>(builder, "greeting")),
      title_(layout::part<Gtk::Label>(builder, "title")),
      body_(layout::part<Gtk::Box>(builder, "body")) {
    installComponentStyles();
    greeting_.add_css_class("qv-type-greeting");
    layout::part<Gtk::ScrolledWindow>(builder, "scroller").set_child(page_);
    // New Chat is the dashboard's own action, not the window's: its controller starts the chat
    // and shows the Agent only once it began, with or without a window behind the view.
    auto actions = Gio::SimpleActionGroup::create();
    // The weak pointer keeps the action from holding the controller alive; once the controller is
    // gone, activating it does nothing.
    actions->add_action("new-chat", [weak = std::weak_ptr(controller_)] {
        if (auto c = weak.lock()) c->newChat();
    });
    // This prefix and the action's name form "dashboard.new-chat", the name buildSections() gives
    // to a card that has no command. Changing either part here breaks that card.
    insert_action_group("dashboard", actions);

    contentConnection_ = controller_->signalContentChanged().connect([this] { contentChanged(); });
    commitsConnection_ = controller_->signalCommitsChanged().connect([this] { renderCommits(); });
    signal_map().connect(sigc::mem_fun(*this, &CommandCenterView::startLoading));
    signal_unmap().connect(sigc::mem_fun(*this, &CommandCenterView::stopLoading));
    renderHeader();
    renderBody();
}

CommandCenterView::~CommandCenterView() {
    // The controller is shared and may outlive the view, and an idle callback may still be queued.
    // Their handlers capture this, so they are cut by hand.
    startLoad_.disconnect();
    contentConnection_.disconnect();
    commitsConnection_.disconnect();
}

void CommandCenterView::startLoading() {
    // The request waits until the first frame is out, so it never holds the frame up.
    startLoad_.disconnect();
    // A start still waiting was dropped just above, so mapping twice in a row queues one request,
    // not two.
    startLoad_ = Glib::signal_idle().connect(
        [this] {
            controller_->startLoading();
            // Returning false removes the idle source, so the request is made once for each
            // mapping.
            return false;
        },
        Glib::PRIORITY_DEFAULT_IDLE);
}

void CommandCenterView::stopLoading() {
    // A view unmapped before its idle callback ran must not begin loading while hidden.
    startLoad_.disconnect();
    controller_->stopLoading();
}

void CommandCenterView::contentChanged() {
    renderHeader();
    renderBody();
}

void CommandCenterView::renderHeader() {
    // The hour is read only when the header renders, so the greeting stays as it is until the next
    // content change.
    greeting_.set_text(std::string(
        command_center_content::greeting(Glib::DateTime::create_now_local().get_hour())));
    const SiteWorkspace* site = controller_->activeSite();
    title_.set_text(site ? site_card_rules::shownName(site->name) : "Quorvane");

    if (badge_) {
        // The old badge leaves the box before it is deleted. With no site, none takes its place.
        header_.remove(*badge_);
        badge_.reset();
    }
    if (site) {
        const DeploymentBadge host = command_center_content::deploymentBadge(site->deployment);
        badge_ = std::make_unique<Badge>(std::string(host.text), std::string(host.systemImage),
                                         Theme::adaptive(Theme::tertiaryText),
                                         Theme::adaptive(Theme::secondarySurface));
        badge_->set_valign(Gtk::Align::CENTER);
        header_.append(*badge_);
    }
}

void CommandCenterView::renderBody() {
    const bool hasSite = controller_->activeSite() != nullptr;
    // An unset optional equals neither true nor false, so the first call goes on to build. Later
    // calls with the same form refresh the tiles at most, because commits have a signal of their
    // own.
    if (builtWithSite_ == hasSite) {
        if (hasSite) renderTiles();
        return;
    }
    builtWithSite_ = hasSite;
    while (Gtk::Widget* child = body_.get_first_child()) body_.remove(*child);
    // The widgets just removed were managed by the body and may be gone, so no raw pointer to them
    // may stay. Forgetting the shown models and commits matters as well: otherwise the renders
    // below could find nothing changed and leave the new body without content.
    noSiteCard_ = nullptr;
    statsGrid_ = actionsGrid_ = suggestionsGrid_ = nullptr;
    tiles_.clear();
    tileModels_.clear();
    commitSpinner_ = nullptr;
    commitArea_ = nullptr;
    shownCommits_.reset();

    if (!hasSite) {
        std::weak_ptr<CommandCenterController> weak = controller_;
        auto* empty = Gtk::make_managed<EmptyStateView>(
            "globe.badge.chevron.backward", "Connect your first website",
            "Add a GitHub repository and an AI provider key, then tell the agent what to build.",
            "Add a Site",
            [weak] {
                if (auto controller = weak.lock()) controller->addSite();
            },
            true);
        auto* card = Gtk::make_managed<CommandCard>(*empty, 16);
        card->set_size_request(-1, 320);
        body_.append(*card);
        noSiteCard_ = card;
        return;
    }
    // The sections must come first, since the two renders fill the grid and the area created
    // there.
    buildSections();
    renderTiles();
    renderCommits();
}

// Builds the fixed parts of the body in the order they appear. The action and suggestion cards are
// complete after this, while the stats grid and the commit area stay empty until their renders
// run.
void CommandCenterView::buildSections() {
    std::weak_ptr<CommandCenterController> weak = controller_;

    statsGrid_ = &grid([](const CommandCenterColumns& c) { return c.stats; });
    body_.append(*statsGrid_);

    actionsGrid_ = &grid([](const CommandCenterColumns& c) { return c.quickActions; });
    for (const QuickActionCard& action : kQuickActionCards) {
        auto* card =
            Gtk::make_managed<ActionCard>(std::string(action.title), std::string(action.subtitle),
                                          std::string(action.systemImage), action.tint);
        // A card whose action maps to a command is tied to that command; without one it starts a
        // chat through the view's own action group.
        if (const auto command = commandOf(action)) {
            nameCommand(*card, *command);
        } else {
            card->set_action_name("dashboard.new-chat");
        }
        actionsGrid_->append(*card);
    }
    body_.append(section("Quick Actions", "bolt.fill", *actionsGrid_));

    suggestionsGrid_ = &grid([](const CommandCenterColumns& c) { return c.suggestions; });
    for (const DashboardSuggestion& suggestion : kDashboardSuggestions) {
        auto* card = Gtk::make_managed<SuggestionCard>(std::string(suggestion.title),
                                                       std::string(suggestion.icon));
        // The suggestion is captured by reference into kDashboardSuggestions, so that table must
        // outlive the cards.
        card->signal_clicked().connect([weak, &suggestion] {
            if (auto controller = weak.lock()) controller->askAgent(suggestion);
        });
        suggestionsGrid_->append(*card);
    }
    body_.append(section("Ask the Agent", "sparkles", *suggestionsGrid_));

    commitSpinner_ = Gtk::make_managed<Gtk::Spinner>();
    commitSpinner_->set_size_request(16, 16);
    commitArea_ = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL);
    // The spinner sits in the section's header, outside commitArea_, so clearing the area leaves
    // it in place.
    body_.append(section("Recent Activity", "clock.fill", *commitArea_, commitSpinner_));
}

// Does the least work that brings the tiles up to date. Equal lists change nothing. If only values
// differ, say a figure going from 3 to 4, the existing tiles take the new values. A different
// count, or any other changed field such as a caption, replaces all the tiles.
void CommandCenterView::renderTiles() {
    std::vector<StatTileModel> models = controller_->statTiles();
    if (models == tileModels_) return;
    // After the body is rebuilt tileModels_ is empty, so a list with entries differs in size and
    // takes the path that creates tiles.
    bool onlyValues = models.size() == tileModels_.size();
    for (std::size_t i = 0; onlyValues && i < models.size(); ++i) {
        // The old model is given the new value and compared again; if the two are now equal, the
        // value was the only difference.
        StatTileModel other = tileModels_[i];
        other.value = models[i].value;
        onlyValues = other == models[i];
    }
    if (onlyValues) {
        for (std::size_t i = 0; i < models.size(); ++i) tiles_[i]->setValue(models[i].value);
    } else {
        // The grid lets go of the tiles first, and the pointers to them are dropped before new
        // ones are stored. tiles_ must keep the order of the models, because values are set by
        // index.
        statsGrid_->removeAll();
        tiles_.clear();
        for (const StatTileModel& m : models) {
            auto* tile = Gtk::make_managed<StatTile>(m.title, m.value, m.systemImage,
                                                     Theme::adaptive(m.tint), m.brandID, m.compact,
                                                     m.caption);
            statsGrid_->append(*tile);
            tiles_.push_back(tile);
        }
    }
    tileModels_ = std::move(models);
}

void CommandCenterView::renderCommits() {
    // The commits signal can arrive while the body shows the no-site card, when there is no area
    // to fill.
    if (!commitArea_) return;
    const bool loading = controller_->isLoadingCommits();
    commitSpinner_->set_visible(loading);
    commitSpinner_->set_spinning(loading);

    const std::vector<CommitEntry>& all = controller_->recentCommits();
    // At most the first 5 commits are copied, so a change further down the list does not rebuild
    // the rows.
    std::vector<CommitEntry> commits(all.begin(),
                                     all.begin() + std::min<std::size_t>(all.size(), 5));
    // Loading counts only while the list is empty, when it decides the wording of the note; with
    // commits on show, just the spinner changes. After a body rebuild shownCommits_ is unset and
    // equals no list, not even an empty one, so the area is filled.
    if (shownCommits_ == commits && (!commits.empty() || shownLoading_ == loading)) return;
    shownCommits_ = commits;
    shownLoading_ = loading;

    while (Gtk::Widget* child = commitArea_->get_first_child()) commitArea_->remove(*child);
    if (commits.empty()) {
        auto& note =
            label(loading ? "Loading commits\u2026" : "No recent commits.",
                  {.classes = {"qv-callout", "qv-text-secondary"}, .xalign = 0, .hexpand = true});
        commitArea_->append(*Gtk::make_managed<CommandCard>(note, 16));
        return;
    }
    auto* rows = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 0);
    // The time is read once, so the rows' bylines are all reckoned from the same moment.
    const Date current = now();
    for (std::size_t i = 0; i < commits.size(); ++i) {
        if (i > 0) rows->append(*Gtk::make_managed<Gtk::Separator>());
        rows->append(*Gtk::make_managed<CommitRow>(commits[i], current));
    }
    commitArea_->append(*Gtk::make_managed<CommandCard>(*rows, 0));
}

}  // namespace qv
