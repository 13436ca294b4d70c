/*
 * Shows a captured debug brief and offers ways to hand it on: an editor, a terminal agent, a
 * copied prompt or the in-app chat. The controller owns the brief, the status and the pending
 * terminal request; its change signal reaches changed(), which redraws the part concerned from
 * that state. Footer menu items travel the other way: renderMenus() gives each an action name and
 * a target value, and the actions installed by the constructor turn that target back into a
 * controller call. The capture is requested when the sheet is mapped, so the first render may have
 * no brief and shows a spinner instead.
 */
#include "Views/Preview/DebugBriefSheet.h"

#include <giomm/menu.h>
#include <glibmm/main.h>
#include <gtkmm/menubutton.h>
#include <gtkmm/spinner.h>

#include "Controllers/Preview/DebugBriefRules.h"
#include "Controllers/Sites/SiteCardRules.h"
#include "DesignSystem/Components/Badge.h"
#include "DesignSystem/Components/ButtonStyles.h"
#include "DesignSystem/Components/CommandCard.h"
#include "DesignSystem/Components/Labels.h"
#include "DesignSystem/Components/LongText.h"
#include "DesignSystem/Components/SymbolIcon.h"
#include "Platform/Core/Date.h"
#include "Platform/Core/Text.h"
#include "Views/Preview/BriefFooterRow.h"
#include "Views/Preview/ScoreRing.h"
#include "Views/Shared/Alert.h"
#include "Views/Shared/Layout.h"
#include "Views/Shared/ToolbarMenu.h"
#include "Views/Shell/RunCommand.h"

namespace qv {
namespace {

constexpr const char* kPlaceholder = "\u2014";

// A tint other than danger, warning or success falls back to the accent class.
const char* tintClass(ThemeToken tint) {
    if (tint == Theme::danger) return "qv-preview-tint-danger";
    if (tint == Theme::warning) return "qv-preview-tint-warning";
    if (tint == Theme::success) return "qv-preview-tint-success";
    return "qv-preview-tint-accent";
}

// "3:04:05 PM" or "15:04:05": the user's usual time form, without a date.
std::string capturedTime(Date when) { return formatLocal(when, "%X"); }

LabelStyle captionText(const char* colourClass) {
    return {.classes = {"qv-preview-caption", colourClass}, .xalign = 0};
}

// Builds one card for a section: a header with symbol, title and count, then one line per row.
Gtk::Widget* sectionCard(const debug_brief::Section& section) {
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 8);
    auto* header = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 8);
    auto* symbol = SymbolIcon::image(section.symbol, 14);
    symbol->add_css_class(tintClass(section.tint));
    header->append(*symbol);
    header->append(label(section.title, {.classes = {"qv-section-title"}}));
    // The number is the section's own count, not the number of rows drawn below it.
    header->append(label(std::to_string(section.count), captionText("qv-text-secondary")));
    column->append(*header);
    // With no rows the section's own text stands in, so the card is never just a header.
    if (section.rows.empty()) {
        column->append(label(section.emptyText, captionText("qv-text-secondary")));
    }
    for (const std::string& row : section.rows) {
        // Page text of any length (a console error, a failed URL): shown whole, selectable,
        // laid out in pieces so that one long row never holds up the window.
        auto* line = Gtk::make_managed<LongText>();
        line->addLabelClass("qv-brief-row");
        line->setText(row);
        column->append(*line);
    }
    auto* card = Gtk::make_managed<CommandCard>(*column, 16);
    card->add_css_class("qv-brief-section");
    return card;
}

Gtk::Widget* contextCard(const DebugBrief& brief, const std::optional<std::string>& repoPath) {
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 6);
    auto* header = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 8);
    auto* symbol = SymbolIcon::image("folder.fill", 14);
    symbol->add_css_class("qv-preview-tint-accent");
    header->append(*symbol);
    header->append(label("Context", {.classes = {"qv-section-title"}}));
    column->append(*header);
    for (const auto& [label, value] : debug_brief::contextRows(brief, repoPath)) {
        auto* row = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 8);
        // The loop's variable label hides the function of the same name, so the call has to be
        // qualified.
        Gtk::Label& name = qv::label(label, captionText("qv-text-secondary"));
        // A common minimum width for the names lines the values up in a column; top alignment
        // keeps a name beside the first line of a value that wraps.
        name.set_size_request(70, -1);
        name.set_valign(Gtk::Align::START);
        row->append(name);
        // The live URL and the agent's last error come from outside, at any length.
        auto* text = Gtk::make_managed<LongText>();
        for (const char* cssClass : {"qv-preview-caption", "qv-text-primary"}) {
            text->addLabelClass(cssClass);
        }
        text->set_hexpand(true);
        text->setText(value);
        row->append(*text);
        column->append(*row);
    }
    auto* card = Gtk::make_managed<CommandCard>(*column, 16);
    card->add_css_class("qv-brief-context");
    return card;
}

}  // namespace

DebugBriefSheet::DebugBriefSheet(BaseObjectType* cobject, const Glib::RefPtr<Gtk::Builder>& builder,
                                 std::shared_ptr<DebugBriefController> controller,
                                 SendToAgent onSendToAgent)
    : Sheet(cobject),
      controller_(std::move(controller)),
      onSendToAgent_(std::move(onSendToAgent)),
      subtitle_(layout::part<Gtk::Label>(builder, "subtitle")),
      captured_(layout::part<Gtk::Label>(builder, "captured")),
      badgeSlot_(layout::part<Gtk::Box>(builder, "badgeSlot")),
      close_(layout::part<Gtk::Button>(builder, "close")),
      content_(layout::part<Gtk::Box>(builder, "content")),
      statusRow_(layout::part<Gtk::Box>(builder, "statusRow")),
      status_(layout::part<Gtk::Label>(builder, "status")) {
    // The ring is created here rather than looked up in the builder, and goes in front of whatever
    // the header already holds.
    ring_ = Gtk::make_managed<ScoreRing>(64, 24, Theme::borderSubtle);
    layout::part<Gtk::Box>(builder, "header").prepend(*ring_);
    close_.set_child(*SymbolIcon::image("xmark", 12));

    statusRow_.prepend(*SymbolIcon::image("checkmark.circle.fill", 12));
    footer_ = Gtk::make_managed<BriefFooterRow>();
    layout::part<Gtk::Box>(builder, "footer").append(*footer_);

    actions_ = Gio::SimpleActionGroup::create();
    // The action handlers hold the controller weakly, so the action group does not keep it alive;
    // once the controller is gone, an activation does nothing.
    std::weak_ptr<DebugBriefController> weak = controller_;
    // The target is a position in the controller's editor list, as written by renderMenus():
    // target 1 opens the second editor. The items are only right while that list keeps its order.
    actions_->add_action_with_parameter(
        "open-editor", Glib::VARIANT_TYPE_INT32, [weak](const Glib::VariantBase& value) {
            auto c = weak.lock();
            if (!c) return;
            c->openInEditor(static_cast<std::size_t>(
                Glib::VariantBase::cast_dynamic<Glib::Variant<gint32>>(value).get()));
        });
    // Takes a position in the agent list and only asks to run it; the launch itself waits for the
    // answer to the alert that renderAlert() puts up.
    actions_->add_action_with_parameter(
        "run-agent", Glib::VARIANT_TYPE_INT32, [weak](const Glib::VariantBase& value) {
            auto c = weak.lock();
            if (!c) return;
            c->askTerminal(static_cast<std::size_t>(
                Glib::VariantBase::cast_dynamic<Glib::Variant<gint32>>(value).get()));
        });
    actions_->add_action_with_parameter(
        "copy-prompt", Glib::VARIANT_TYPE_STRING, [weak](const Glib::VariantBase& value) {
            auto c = weak.lock();
            if (!c) return;
            const auto raw =
                Glib::VariantBase::cast_dynamic<Glib::Variant<Glib::ustring>>(value).get();
            // A raw value that matches no agent target is ignored, and nothing is copied.
            if (auto target = agentTargetFromRaw(raw.raw())) c->copyPrompt(*target);
        });
    // The group name is the prefix in "brief.open-editor" and the other item actions. Menus inside
    // the sheet find the group by walking up from their own widget.
    insert_action_group("brief", actions_);

    footer_->sendButton().signal_clicked().connect(
        sigc::mem_fun(*this, &DebugBriefSheet::sendToAgent));
    nameCommand(footer_->closeButton(), commands::plain(commands::kCloseWindow));

    connection_ =
        controller_->signalChanged().connect(sigc::mem_fun(*this, &DebugBriefSheet::changed));
    // The signal tells only of later changes, so the first picture is drawn by hand, after the
    // actions exist because renderMenus() looks them up.
    render();
    // The capture starts as the sheet comes on screen, once.
    signal_map().connect([this] { controller_->capture(); });
}

// The controller is shared and may outlive the sheet, so its signal must stop calling into it.
DebugBriefSheet::~DebugBriefSheet() { connection_.disconnect(); }

// Reads the answer from the widgets: render() empties the badge slot and fills it again only when
// the brief is all clear.
bool DebugBriefSheet::showsAllClear() const { return badgeSlot_.get_first_child() != nullptr; }

// A new capture redraws everything, menus and status included, while the other two properties
// touch only their own part.
void DebugBriefSheet::changed(DebugBriefController::Property property) {
    switch (property) {
        case DebugBriefController::Property::Captured:
            render();
            break;
        case DebugBriefController::Property::Status:
            renderStatus();
            break;
        case DebugBriefController::Property::ConfirmTerminal:
            renderAlert();
            break;
    }
}

// Rebuilds the content from the controller's present state, so it can run any number of times,
// with or without a brief.
void DebugBriefSheet::render() {
    const std::optional<DebugBrief>& brief = controller_->brief();
    ring_->setScore(debug_brief::score(brief), debug_brief::scoreTint(brief));
    subtitle_.set_text(brief ? site_card_rules::shownName(brief->context.siteName)
                             : std::string(kPlaceholder));
    captured_.set_visible(brief.has_value());
    if (brief) captured_.set_text("Captured " + capturedTime(brief->generatedAt));

    while (Gtk::Widget* child = badgeSlot_.get_first_child()) badgeSlot_.remove(*child);
    if (debug_brief::allClear(brief)) {
        badgeSlot_.append(*Gtk::make_managed<Badge>("All clear",
                                                    std::string("checkmark.shield.fill"),
                                                    Theme::adaptive(Theme::success), std::nullopt));
    }

    while (Gtk::Widget* child = content_.get_first_child()) content_.remove(*child);
    if (!brief) {
        auto* capturing = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 8);
        capturing->set_margin_top(24);
        capturing->set_halign(Gtk::Align::CENTER);
        auto* spinner = Gtk::make_managed<Gtk::Spinner>();
        spinner->start();
        capturing->append(*spinner);
        capturing->append(label("Capturing live data\u2026", {.classes = {"qv-text-secondary"}}));
        content_.append(*capturing);
    } else {
        // The section cards keep the order the rules return them in, and the context card comes
        // last.
        for (const debug_brief::Section& section : debug_brief::sections(*brief)) {
            content_.append(*sectionCard(section));
        }
        content_.append(*contextCard(*brief, controller_->repoPath()));
    }
    renderMenus();
    renderStatus();
}

// Replaces all three menu models and sets what can be used. A captured brief enables the editor
// and copy menus and Send; the terminal menu also needs a repository path, so a captured site
// without one has just that menu off.
void DebugBriefSheet::renderMenus() {
    const bool captured = controller_->isCaptured();
    const bool cloned = controller_->repoPath().has_value();

    auto editors = Gio::Menu::create();
    for (std::size_t i = 0; i < controller_->guiEditors().size(); ++i) {
        auto item = Gio::MenuItem::create(
            "Open in " + ToolbarMenu::menuLabel(controller_->guiEditors()[i].editor.displayName),
            "");
        // The loop index becomes the target that the open-editor action casts back to a position,
        // so it must count through the same list.
        item->set_action_and_target("brief.open-editor",
                                    Glib::Variant<gint32>::create(static_cast<gint32>(i)));
        editors->append_item(item);
    }
    // An empty list still gets one line, so the popup says why there is nothing to choose.
    if (controller_->guiEditors().empty()) editors->append("No editors detected", "");

    auto agents = Gio::Menu::create();
    for (std::size_t i = 0; i < controller_->cliAgents().size(); ++i) {
        auto item = Gio::MenuItem::create(
            "Run " + controller_->cliAgents()[i].agent.displayName + " in a terminal", "");
        item->set_action_and_target("brief.run-agent",
                                    Glib::Variant<gint32>::create(static_cast<gint32>(i)));
        agents->append_item(item);
    }
    if (controller_->cliAgents().empty()) agents->append("No CLI agents on PATH", "");

    auto copies = Gio::Menu::create();
    for (AgentTarget target : debug_brief::kCopyTargets) {
        auto item =
            Gio::MenuItem::create("Copy for " + std::string(debug_brief::targetLabel(target)), "");
        // The target is the raw value rather than a position, and the copy-prompt action turns it
        // back with agentTargetFromRaw(), so the two conversions must agree.
        item->set_action_and_target("brief.copy-prompt", Glib::Variant<Glib::ustring>::create(
                                                             std::string(rawValue(target))));
        copies->append_item(item);
    }

    BriefFooterRow& footer = *footer_;
    footer.menu(BriefFooterRow::Editor).set_menu_model(editors);
    footer.menu(BriefFooterRow::Terminal).set_menu_model(agents);
    footer.menu(BriefFooterRow::Copy).set_menu_model(copies);
    footer.menu(BriefFooterRow::Editor).set_sensitive(captured);
    footer.menu(BriefFooterRow::Terminal).set_sensitive(captured && cloned);
    footer.menu(BriefFooterRow::Copy).set_sensitive(captured);
    footer.sendButton().set_sensitive(captured);
    // Actions are switched along with the buttons, because an action can be activated without its
    // menu button being pressed. The names must match those added in the constructor; an unknown
    // name is skipped.
    auto enable = [this](const char* name, bool on) {
        if (auto action =
                std::dynamic_pointer_cast<Gio::SimpleAction>(actions_->lookup_action(name))) {
            action->set_enabled(on);
        }
    };
    enable("open-editor", captured);
    enable("run-agent", captured && cloned);
    enable("copy-prompt", captured);
}

void DebugBriefSheet::renderStatus() {
    const std::optional<std::string>& status = controller_->status();
    // Without a status the row is hidden and its text emptied, so an old message does not linger
    // in the label.
    statusRow_.set_visible(status.has_value());
    status_.set_text(text::forDisplay(status.value_or("")));
}

void DebugBriefSheet::renderAlert() {
    const auto& request = controller_->confirmTerminal();
    if (!request) {
        // The request has been answered or withdrawn, so an alert still open no longer has
        // anything to ask about.
        alert_.destroyNow();
        return;
    }
    // One alert at a time: a repeated change signal while the question is open leaves the first
    // alert in place.
    if (!alert_.empty()) return;
    // The command is shown as the user would type it; what runs gets the folder and the agent
    // as separate arguments. Any answer but "Launch", closing included, cancels.
    alert::ask(alert_, *this,
               {.heading = "Run agent in a terminal?",
                .body = debug_brief::terminalAlertMessage(request->command),
                .responses = {{"cancel", "Cancel", [this] { controller_->cancelTerminal(); }},
                              {"launch", "Launch", [this] { controller_->launchTerminal(); }}},
                .defaultResponse = "launch",
                .cancelResponse = "cancel"});
}

void DebugBriefSheet::sendToAgent() {
    // No prompt means there is nothing to send, and the click has no effect.
    std::optional<std::string> prompt = controller_->inAppPrompt();
    if (!prompt) return;
    // The callback may close this sheet: nothing here runs after it.
    SendToAgent send = onSendToAgent_;
    if (send) send(*prompt);
}

}  // namespace qv
