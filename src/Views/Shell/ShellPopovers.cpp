/*
 * Builds what the top bar's popovers hold: the destinations, the overflow menu, the projects, the
 * providers with their models, and the agent's status. Most rows name a command that GTK runs on a
 * click, and their own handler then closes the popover; provider and model rows call the bar's
 * controller directly before they close. The project and model panels redraw on an idle turn after
 * their signal, while the status panel redraws inside the signal itself. A redraw throws away old
 * children and reads the controller again, so widget pointers must not be kept across one.
 */
#include "Views/Shell/ShellPopovers.h"

#include <glibmm/main.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/spinner.h>

#include <algorithm>

#include "Controllers/Shell/CommandPaletteModel.h"
#include "Controllers/Shell/ModelSelection.h"
#include "Controllers/Shell/PopoverPlacement.h"
#include "Controllers/Shell/ProjectControlModel.h"
#include "Controllers/Shell/RootController.h"
#include "Controllers/Sites/SiteCardRules.h"
#include "Controllers/Sites/SiteSymbols.h"
#include "DesignSystem/BrandMarkID.h"
#include "DesignSystem/Components/BrandMarkView.h"
#include "DesignSystem/Components/Labels.h"
#include "DesignSystem/Components/SymbolIcon.h"
#include "DesignSystem/Components/TintedSymbol.h"
#include "DesignSystem/SiteAccent.h"
#include "DesignSystem/TextPieces.h"
#include "Models/ProviderCatalog.h"
#include "Platform/Core/Text.h"
#include "Views/Shell/TopBarChrome.h"

namespace qv {
namespace {

using commands::plain;

int widthOf(TopBarPopoverKind kind) { return static_cast<int>(popover_placement::width(kind)); }

// A row that names its command: GTK runs it on a click, and the row then closes its popover. A
// disabled row names none, as the action's own enabled state would enable it again.
PopoverRow* commandRow(PopoverRow* row, bool enabled, const PopoverActions& actions,
                       const commands::Invocation& command) {
    if (enabled) nameCommand(*row, command);
    // The callback is copied into the handler, so the row does not need the caller's
    // PopoverActions to outlive it. An empty callback is allowed: the command still runs and the
    // popover just stays open.
    row->signal_clicked().connect([close = actions.close] {
        if (close) close();
    });
    return row;
}

// `enabled` goes both to the row and to commandRow. The two must agree, or a row that looks
// disabled would still name its command.
PopoverRow* menuRow(const std::string& title, std::string_view symbol, bool selected, bool enabled,
                    const PopoverActions& actions, const commands::Invocation& command) {
    return commandRow(Gtk::make_managed<PopoverRow>(title, std::nullopt, selected, enabled,
                                                    popover_parts::rowIcon(symbol)),
                      enabled, actions, command);
}

// A scroll view as high as its content up to `maxHeight`.
Gtk::ScrolledWindow* boundedScroller(Gtk::Widget& content, double maxHeight) {
    auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
    // With NEVER across, the scroller takes the content's full width, so a wide row widens the
    // panel instead of scrolling sideways.
    scroller->set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
    // Without this the scroller would ask only for its small minimum height and squeeze even a
    // short list. The cap below then decides when scrolling starts: content 900 high with a
    // maxHeight of 400.7 gets 400, as the cast drops the fraction.
    scroller->set_propagate_natural_height(true);
    scroller->set_max_content_height(static_cast<int>(maxHeight));
    scroller->set_child(content);
    return scroller;
}

// A provider id without a brand mark falls back to the provider's own icon, drawn at 14.4 instead
// of 16. Both end up in the same 18 by 18 box, so the row titles line up. The tint is fixed here,
// so a change of selection needs a new glyph.
Gtk::Widget* providerGlyph(const ProviderInfo& provider, bool selected) {
    const AdaptiveColor tint =
        Theme::adaptive(selected ? Theme::violet : Theme::Chrome::textSecondary);
    Gtk::Widget* glyph = nullptr;
    if (auto brand = brandMarkIDFrom(provider.id)) {
        glyph = Gtk::make_managed<BrandMarkView>(*brand, tint, 16);
    } else {
        glyph = Gtk::make_managed<TintedSymbol>(provider.icon, 0.8 * 18, tint);
    }
    glyph->set_size_request(18, 18);
    return glyph;
}

}  // namespace

// The order decides: a running check hides a version that is already known. With `checking` set
// and version 2.0 available the title is the checking one, and "Update 2.0…" appears once the
// check ends. `installing` does not alter the title; it only disables the row in the overflow
// menu.
std::string OverflowState::updateTitle() const {
    if (checking) return "Checking for Updates\u2026";
    if (availableVersion) return "Update " + *availableVersion + "\u2026";
    return "Check for Updates\u2026";
}

namespace shell_popovers {

// The mark on the current destination is set once, while the rows are made. A panel that stays
// open across a change of destination has to be built again to move it.
Gtk::Box* navigation(Destination current, const PopoverActions& actions) {
    Gtk::Box* panel = popover_parts::panel(widthOf(TopBarPopoverKind::Navigation));
    for (Destination d : kAllDestinations) {
        panel->append(*menuRow(std::string(title(d)), icon(d), d == current, true, actions,
                               commands::show(d)));
    }
    return panel;
}

Gtk::Box* overflow(const OverflowState& state, const PopoverActions& actions) {
    Gtk::Box* panel = popover_parts::panel(widthOf(TopBarPopoverKind::Overflow));
    if (state.showsPreviewRow) {
        const bool shows = state.showsPreview;
        // The title says what a click will do, while the selected mark says how things are now:
        // with the preview showing, the row reads "Hide live preview" and is marked.
        panel->append(*menuRow(shows ? "Hide live preview" : "Show live preview",
                               "rectangle.split.2x1", shows, true, actions,
                               plain(commands::kTogglePreview)));
        panel->append(*popover_parts::separator());
    }
    panel->append(
        *menuRow("Saved chats", "tray.full", false, true, actions, plain(commands::kSavedChats)));
    panel->append(*menuRow("Command Palette\u2026", "command", false, true, actions,
                           plain(commands::kCommandPalette)));
    // Without an active site the row stays in place but is disabled, so commandRow gives it no
    // command and the menu keeps its shape.
    panel->append(*menuRow("Debug Current Site\u2026", "ladybug", false, state.hasActiveSite,
                           actions, plain(commands::kDebugCurrentSite)));
    panel->append(*popover_parts::separator());
    panel->append(
        *menuRow("Add Website\u2026", "plus", false, true, actions, plain(commands::kAddSite)));
    // Disabled during a check or an install, so this row cannot start another one on top. The icon
    // depends on the known version alone: a check made while a version is known shows the checking
    // title beside the download arrow.
    panel->append(
        *menuRow(state.updateTitle(),
                 state.availableVersion ? "arrow.down.app" : "arrow.triangle.2.circlepath", false,
                 !state.checking && !state.installing, actions, plain(commands::kCheckForUpdates)));
    panel->append(*menuRow("Settings\u2026", "gearshape", false, true, actions,
                           plain(commands::kPreferences)));
    return panel;
}

}  // namespace shell_popovers

// Derived constructors move their arguments in here, so their bodies must read controller_ and
// actions_, not the emptied parameters. maxHeight_ is not applied to the panel itself: the panels
// hand it to their scrollers, and whatever stands outside a scroller adds to that height.
ShellPopoverPanel::ShellPopoverPanel(std::shared_ptr<RootController> controller, double maxHeight,
                                     PopoverActions actions, TopBarPopoverKind kind)
    : Gtk::Box(Gtk::Orientation::VERTICAL, 2),
      controller_(std::move(controller)),
      maxHeight_(maxHeight),
      actions_(std::move(actions)) {
    add_css_class("qv-popover-panel");
    set_size_request(widthOf(kind), -1);
}

// The connected lambda holds a bare `this`, which sigc++ does not track. The signal belongs to the
// controller's bar and can outlive the panel, so the connection has to be cut here.
ShellPopoverPanel::~ShellPopoverPanel() { following_.disconnect(); }

// Meant to be called once per panel: following_ keeps one connection, and that is the one the
// destructor cuts.
void ShellPopoverPanel::followOnNextTurn(sigc::signal<void()>& changed,
                                         std::function<void()> update) {
    following_ = changed.connect([this, update = std::move(update)] {
        // Three emissions before the loop is idle queue one update: the first sets the flag and
        // the other two return here.
        if (updatePending_) return;
        updatePending_ = true;
        // The idle callback can still be waiting when the panel is destroyed, and cutting the
        // signal does not remove it. track_obj ties it to the widget, so it is dropped along with
        // the panel.
        Glib::signal_idle().connect_once(sigc::track_obj(
            [this, update] {
                // Cleared before the update runs, so that a change fired during the update queues
                // another turn instead of being swallowed.
                updatePending_ = false;
                update();
            },
            *this));
    });
}

ProjectPopover::ProjectPopover(std::shared_ptr<RootController> controller, double maxHeight,
                               PopoverActions actions)
    : ShellPopoverPanel(std::move(controller), maxHeight, std::move(actions),
                        TopBarPopoverKind::Project) {
    build();
    followOnNextTurn(controller_->bar().signalSitesChanged(), [this] { refresh(); });
}

void ProjectPopover::refresh() {
    const std::size_t count = controller_->bar().sites().size();
    // One site more than the threshold makes this true while search_ is still null, so the panel
    // is built anew with a search field. Going from no sites to one flips the other test, as list_
    // is still null.
    const bool wantsSearch = count > ProjectControlModel::kSearchThreshold;
    // Only the rows change unless the list appears, empties or needs its search field.
    if ((list_ != nullptr) == (count > 0) && (search_ != nullptr) == wantsSearch) {
        // Leaves the search field's widget alone, so a change of sites does not take the focus or
        // the cursor from someone who is typing.
        rebuildList();
    } else {
        build();
    }
}

void ProjectPopover::build() {
    // Read before the children go: the search field is managed, so removing it destroys it, and
    // search_ would then point at nothing.
    const std::string typed = search_ ? std::string(search_->entry().get_text()) : "";
    while (Gtk::Widget* child = get_first_child()) remove(*child);
    // These pointed into the children just removed. Null also carries meaning for the other
    // methods: no search_ means no filter, and no list_ means there are no rows to rebuild.
    search_ = nullptr;
    scroller_ = nullptr;
    list_ = nullptr;
    const auto& sites = controller_->bar().sites();
    if (sites.size() > ProjectControlModel::kSearchThreshold) {
        search_ = Gtk::make_managed<PopoverSearchField>("Search projects");
        // The text goes back in before the handler is connected, so restoring it does not call
        // rebuildList. The call further down applies the filter once the list exists.
        search_->entry().set_text(typed);
        search_->entry().signal_changed().connect([this] { rebuildList(); });
        append(*search_);
        // Typing filters at once: the field has the focus as soon as the popover shows.
        search_->entry().signal_map().connect([entry = &search_->entry()] { entry->grab_focus(); });
    }
    if (sites.empty()) {
        append(*popover_parts::emptyState("folder.badge.plus", "No projects connected yet"));
    } else {
        list_ = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 2);
        scroller_ = boundedScroller(*list_, maxHeight_);
        append(*scroller_);
        // Comes after list_ is set, as rebuildList returns at once without it.
        rebuildList();
    }
    append(*popover_parts::separator());
    // Outside the scroller, so the row stays in view however long the list is, and it is there
    // with no sites too.
    append(*menuRow("Add Website\u2026", "plus", false, true, actions_, plain(commands::kAddSite)));
}

// The pointers are good only until the next rebuildList or build, which destroys the rows. The
// result is empty when there is no list.
std::vector<PopoverRow*> ProjectPopover::rows() const {
    std::vector<PopoverRow*> out;
    if (!list_) return out;
    for (auto* child = list_->get_first_child(); child; child = child->get_next_sibling()) {
        if (auto* row = dynamic_cast<PopoverRow*>(child)) out.push_back(row);
    }
    return out;
}

// New text fires the entry's changed signal, so the list is already filtered when this returns.
// Without a search field the call does nothing.
void ProjectPopover::setSearch(const std::string& text) {
    if (search_) search_->entry().set_text(text);
}

// Runs on each change of the search text and on refreshes that keep the panel's shape. The filter,
// the active site and the ready set are read again each time, so a row's mark and dot are as fresh
// as the last rebuild.
void ProjectPopover::rebuildList() {
    if (!list_) return;
    while (Gtk::Widget* child = list_->get_first_child()) list_->remove(*child);
    const std::string search = search_ ? std::string(search_->entry().get_text()) : "";
    const auto matches = ProjectControlModel::matches(controller_->bar().sites(), search);
    const auto active = controller_->bar().activeSiteID();
    const auto ready = controller_->bar().readySiteIDs();
    for (const auto& site : matches) {
        auto* mark = Gtk::make_managed<TintedSymbol>(std::string(stackSymbol(site.techStack)), 13,
                                                     SiteAccent::accentColor(site));
        mark->set_size_request(18, 18);
        auto* row = Gtk::make_managed<PopoverRow>(
            site_card_rules::shownName(site.name), site.gitOwner + "/" + site.gitRepo,
            active && *active == site.id, true, mark,
            top_bar_chrome::dot(ready.contains(site.id) ? "success" : "warning"));
        // The site's id goes along as the command's target, in its string form. The list is
        // filtered and rebuilt, so a row's position would not identify the site.
        list_->append(*commandRow(row, true, actions_, {commands::kSwitchSite, site.id.str()}));
    }
    // Having no sites at all is a different case: build() then shows its own placeholder and makes
    // no list.
    if (matches.empty()) {
        list_->append(*popover_parts::emptyState("magnifyingglass", "No matching project"));
    }
}

std::vector<std::string> ProjectPopover::rowTitles() const {
    std::vector<std::string> titles;
    if (!list_) return titles;
    for (auto* child = list_->get_first_child(); child; child = child->get_next_sibling()) {
        if (auto* row = dynamic_cast<PopoverRow*>(child)) titles.push_back(row->title());
    }
    return titles;
}

ModelPopover::ModelPopover(std::shared_ptr<RootController> controller, double maxHeight,
                           PopoverActions actions)
    : ShellPopoverPanel(std::move(controller), maxHeight, std::move(actions),
                        TopBarPopoverKind::Model) {
    rebuild();
    followOnNextTurn(controller_->bar().signalModelChanged(), [this] { rebuild(); });
}

// Replaces the scroller along with the rows, so a list that was scrolled down starts at the top
// again.
void ModelPopover::rebuild() {
    while (Gtk::Widget* child = get_first_child()) remove(*child);
    const std::shared_ptr<RootController>& controller = controller_;
    const PopoverActions& actions = actions_;
    const double maxHeight = maxHeight_;
    auto* content = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 2);
    content->append(*popover_parts::sectionLabel("Provider"));
    const std::string current = controller->bar().currentProviderID();
    const auto paired = controller->bar().pairedProviders();
    if (paired.empty()) {
        content->append(*popover_parts::emptyState("key", "No providers paired yet"));
    }
    for (const auto& provider : paired) {
        const bool selected = provider.id == current;
        auto* row = Gtk::make_managed<PopoverRow>(provider.displayName, std::nullopt, selected,
                                                  true, providerGlyph(provider, selected));
        // The handler copies the shared pointer, the provider and the close callback, not `this`,
        // so nothing it uses depends on the panel staying alive during the click. The choice is
        // made before the popover closes.
        row->signal_clicked().connect([controller, provider, close = actions.close] {
            controller->bar().chooseProvider(provider);
            if (close) close();
        });
        content->append(*row);
    }
    // This asks whether the registry knows the current provider, not whether it is paired. The
    // models can therefore appear under "No providers paired yet", and an id the registry does not
    // know leaves the whole section out.
    if (provider_registry::info(current)) {
        content->append(*popover_parts::separator());
        content->append(*popover_parts::sectionLabel("Model"));
        for (const ModelRow& model : controller->bar().modelRows()) {
            auto* row =
                Gtk::make_managed<PopoverRow>(model.title, std::nullopt, model.selected, true);
            // The model's id is copied, since the click comes long after the loop's reference has
            // ended.
            row->signal_clicked().connect([controller, id = model.model, close = actions.close] {
                controller->bar().chooseModel(id);
                if (close) close();
            });
            content->append(*row);
        }
    }
    // Providers and models share one scroller, so maxHeight limits the two sections together.
    append(*boundedScroller(*content, maxHeight));
}

// `state` must hold a function: refresh calls it right here, and an empty std::function throws
// when called.
OverflowPopover::OverflowPopover(std::function<OverflowState()> state, PopoverActions actions)
    : Gtk::Box(Gtk::Orientation::VERTICAL, 0),
      state_(std::move(state)),
      actions_(std::move(actions)) {
    refresh();
}

// Works at once, without the idle turn that followOnNextTurn gives the other panels. A caller must
// therefore not be inside the click of one of these rows, as they are destroyed here.
void OverflowPopover::refresh() {
    while (Gtk::Widget* child = get_first_child()) remove(*child);
    append(*shell_popovers::overflow(state_(), actions_));
}

StatusPopover::StatusPopover(std::shared_ptr<RootController> controller, double maxHeight,
                             PopoverActions actions)
    : ShellPopoverPanel(std::move(controller), maxHeight, std::move(actions),
                        TopBarPopoverKind::Status) {
    // Connected directly instead of through followOnNextTurn, so the panel is redrawn on every
    // emission, before emit returns.
    runConnection_ = controller_->bar().signalRunChanged().connect([this] { rebuild(); });
    rebuild();
}

// The base class cuts only following_, which this panel does not use. This handler holds a bare
// `this` as well, so it needs its own disconnect.
StatusPopover::~StatusPopover() { runConnection_.disconnect(); }

void StatusPopover::rebuild() {
    while (Gtk::Widget* child = get_first_child()) remove(*child);
    const auto status =
        presentAgentStatus(controller_->bar().agentState(), controller_->bar().stagedCount());

    auto* header = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 8);
    header->set_margin_start(9);
    header->set_margin_end(9);
    header->set_size_request(-1, 30);
    header->append(*top_bar_chrome::dot(colorClass(status)));
    header->append(
        label(std::string(label(status)), {.classes = {"qv-status-header", "qv-type-heading"}}));
    append(*header);

    const auto error = controller_->bar().runError();
    if (error && !error->empty()) {
        // Outside text (a provider's or GitHub's answer): plain text only.
        // Three lines at most are shown: only their start is laid out.
        const std::string valid = text::forDisplay(std::string_view(*error).substr(0, 2048));
        // Two cuts keep the work small. A 10,000-byte answer is first cut to 2048 bytes, which may
        // split a character, so forDisplay comes after that cut. The second cut falls where
        // graphemeCut allows for a limit of 512, so what is seen as one character is not broken.
        Gtk::Label& line = label(valid.substr(0, TextPieces::graphemeCut(valid, 512)),
                                 {.classes = {"qv-status-error", "qv-type-detail"},
                                  .wrap = Pango::WrapMode::WORD_CHAR,
                                  .xalign = 0,
                                  .ellipsize = Pango::EllipsizeMode::END,
                                  .lines = 3,
                                  .maxWidthChars = 40});
        line.set_margin_start(9);
        line.set_margin_end(9);
        line.set_margin_bottom(6);
        append(line);
    }

    const auto& events = controller_->bar().liveToolEvents();
    if (!events.empty()) {
        append(*popover_parts::separator());
        append(*popover_parts::sectionLabel("Operations"));
        auto* list = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 4);
        list->set_margin_top(2);
        list->set_margin_bottom(2);
        const size_t shown = std::min<size_t>(events.size(), 6);
        for (size_t i = 0; i < shown; ++i) {
            // Walks back from the end of the list. With nine events `shown` is 6, so the rows take
            // indexes 8 down to 3 and leave out 0 to 2. As `shown` is at most the size, the index
            // cannot drop below zero.
            const ToolEvent& event = events[events.size() - 1 - i];
            auto* row = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 8);
            row->set_margin_start(9);
            row->set_margin_end(9);
            Gtk::Widget* glyph = nullptr;
            // Each status has to set the glyph, which is dereferenced right after the switch. A
            // new enumerator needs its own case here.
            switch (event.status) {
                case ToolEvent::Status::Running: {
                    auto* spinner = Gtk::make_managed<Gtk::Spinner>();
                    spinner->set_spinning(true);
                    glyph = spinner;
                    break;
                }
                case ToolEvent::Status::Success:
                    glyph = popover_parts::rowIcon("checkmark", "success");
                    break;
                case ToolEvent::Status::Failure:
                    glyph = popover_parts::rowIcon("xmark", "danger");
                    break;
            }
            // The spinner and the two icons get the same box, so a summary does not shift sideways
            // when its operation ends.
            glyph->set_size_request(14, 14);
            glyph->set_valign(Gtk::Align::CENTER);
            row->append(*glyph);
            // Two clamped lines show no more than a piece: a long summary is never laid out whole.
            row->append(label(TextPieces::lead(event.summary),
                              {.classes = {"qv-status-summary", "qv-type-detail"},
                               .wrap = Pango::WrapMode::WORD_CHAR,
                               .xalign = 0,
                               .ellipsize = Pango::EllipsizeMode::END,
                               .lines = 2,
                               .maxWidthChars = 36,
                               .hexpand = true}));
            list->append(*row);
        }
        append(*boundedScroller(*list, maxHeight_));
    }

    // With nothing staged the row and its separator are left out, so reviewTitle gets a count of
    // at least one.
    const size_t pending = controller_->bar().stagedCount();
    if (pending > 0) {
        append(*popover_parts::separator());
        auto* row = Gtk::make_managed<PopoverRow>(reviewTitle(pending), std::nullopt, false, true,
                                                  popover_parts::rowIcon("tray.full", "warning"));
        append(*commandRow(row, true, actions_, plain(commands::kReviewChanges)));
    }

    if (events.empty() && pending == 0 && !error) {
        // Any status but Ready may mean work whose operations have not arrived, so the line then
        // avoids saying that nothing is running.
        Gtk::Label& line =
            label(status == AgentStatusPresentation::Ready ? "No operation running."
                                                           : "No operation details yet.",
                  {.classes = {"qv-status-line", "qv-type-detail"}, .xalign = 0});
        line.set_margin_start(9);
        line.set_margin_end(9);
        line.set_margin_bottom(8);
        append(line);
    }
}

}  // namespace qv
