/*
 * Binds command names to Gio actions, and builds the menus and keys that trigger them by name.
 * Window commands call the root view or its controller, while application commands run callbacks
 * supplied by the caller. For commands with state, activation only requests a change; the
 * controller's signals then write the resulting state back into the action. The window handlers
 * capture the root view and controller by reference, so both must outlive the handlers' use.
 */
#include "App/Actions.h"

#include <giomm/simpleaction.h>
#include <glibmm/variant.h>

#include <string>
#include <utility>

#include "Controllers/Shell/Commands.h"
#include "Platform/Core/Uuid.h"
#include "Views/Shell/RootView.h"

namespace qv::actions {

namespace {

using namespace commands;

// The cast throws std::bad_cast for any other type. Callers are actions declared with a string
// parameter, which GIO checks before activation.
std::string textOf(const Glib::VariantBase& value) {
    return Glib::VariantBase::cast_dynamic<Glib::Variant<Glib::ustring>>(value).get().raw();
}

bool boolOf(const Glib::VariantBase& value) {
    return Glib::VariantBase::cast_dynamic<Glib::Variant<bool>>(value).get();
}

// Adds an action with no parameter or state. The callback moves into the action's handler and
// lives as long as it does; adding a name already in the map replaces the earlier action.
void add(Gio::ActionMap& map, std::string_view name, std::function<void()> run) {
    map.add_action(std::string(name), std::move(run));
}

}  // namespace

void installWindowActions(Gio::ActionMap& map, RootView& root,
                          std::function<void()> checkForUpdates) {
    RootController& controller = root.controller();
    // The state is the controller's: however the destination or the preview changes, the
    // widgets that name these commands show it.
    auto destination = Gio::SimpleAction::create(
        std::string(kDestination), Glib::VARIANT_TYPE_STRING,
        Glib::Variant<Glib::ustring>::create(std::string(title(controller.shownDestination()))));
    // With a handler connected, GIO no longer sets the state from the parameter itself. A title
    // that matches no destination is ignored and the state stays as it was.
    destination->signal_activate().connect([&root](const Glib::VariantBase& value) {
        if (auto d = destinationFromTitle(textOf(value))) root.goTo(*d);
    });
    controller.signalDestinationChanged().connect([destination, &controller] {
        destination->set_state(Glib::Variant<Glib::ustring>::create(
            std::string(title(controller.shownDestination()))));
    });
    map.add_action(destination);
    // Takes the wanted value as its parameter, so activating with true while the preview shows
    // asks for true again, never for the opposite.
    auto preview = Gio::SimpleAction::create(std::string(kPreview), Glib::VARIANT_TYPE_BOOL,
                                             Glib::Variant<bool>::create(root.showsPreview()));
    preview->signal_activate().connect(
        [&root](const Glib::VariantBase& value) { root.setShowsPreview(boolOf(value)); });
    map.add_action(preview);
    // Takes no parameter and flips the current value: with the preview showing, activation
    // requests false.
    auto toggle = Gio::SimpleAction::create_bool(std::string(kTogglePreview), root.showsPreview());
    toggle->signal_activate().connect(
        [&root](const Glib::VariantBase&) { root.setShowsPreview(!root.showsPreview()); });
    map.add_action(toggle);
    // Both actions describe one value, so they are updated together whichever of them, or other
    // code, changed it.
    controller.signalPreviewChanged().connect([preview, toggle, &controller] {
        const auto shows = Glib::Variant<bool>::create(controller.showsPreview());
        preview->set_state(shows);
        toggle->set_state(shows);
    });

    map.add_action_with_parameter(std::string(kSwitchSite), Glib::VARIANT_TYPE_STRING,
                                  [&controller](const Glib::VariantBase& value) {
                                      // Text that does not parse as an identifier switches
                                      // nothing.
                                      if (auto id = Uuid::parse(textOf(value))) {
                                          controller.bar().switchSite(*id);
                                      }
                                  });
    // Asks first when changes are staged.
    add(map, kNewChat, [&root] { root.newChat(); });
    add(map, kNewChatInAgent, [&root] { root.newChatInAgent(); });
    add(map, kCommandPalette, [&root] { root.present(RootView::SheetKind::Palette); });
    add(map, kDebugCurrentSite, [&root] { root.showDebugBrief(); });
    add(map, kOpenInVSCode, [&controller] { controller.openActiveSiteInVSCode(); });
    // The preview on screen listens for it; with none, there is nothing to refresh.
    add(map, kRefreshPreview, [&controller] { controller.refreshPreview(); });
    add(map, kSavedChats, [&root] { root.present(RootView::SheetKind::Conversations); });
    add(map, kReviewChanges, [&root] { root.goTo(Destination::Agent); });
    add(map, kAddSite, [&root] { root.addSite(); });
    // An empty callback is accepted: the command still exists but does nothing.
    add(map, kCheckForUpdates, [run = std::move(checkForUpdates)] {
        if (run) run();
    });
    // Disabled, the key goes on to the focused widget: the message field opens its emoji chooser.
    auto stop = Gio::SimpleAction::create(std::string(kStop));
    stop->signal_activate().connect(
        [&controller](const Glib::VariantBase&) { controller.stopRun(); });
    // A new action starts enabled, and the signal reports only later changes, so the present value
    // is applied first.
    stop->set_enabled(controller.canStopRun());
    controller.signalCanStopRunChanged().connect([stop](bool can) { stop->set_enabled(can); });
    map.add_action(stop);
    add(map, kMainMenu, [&root] { root.openMainMenu(); });
}

void installAppActions(Gio::ActionMap& map, AppCommands run) {
    add(map, kPreferences, std::move(run.preferences));
    add(map, kShortcuts, std::move(run.shortcuts));
    add(map, kQuit, std::move(run.quit));
}

void installAccelerators(Gtk::Application& app) {
    for (const auto& spec : all()) {
        // Setting a key replaces those the action already had, so commands without one are
        // skipped.
        if (!spec.accel.empty()) {
            app.set_accel_for_action(detailedName(spec), Glib::ustring(std::string(spec.accel)));
        }
    }
}

Glib::RefPtr<Gio::MenuItem> menuItem(const char* title, std::string_view name) {
    // A name missing from the table is used unchanged, so it must already carry its group prefix.
    const CommandSpec* spec = find(name);
    return Gio::MenuItem::create(title, spec ? detailedName(*spec) : std::string(name));
}

Glib::RefPtr<Gio::Menu> menuBar(const char* checkTitle, Glib::RefPtr<Gio::Menu>& appSection) {
    auto bar = Gio::Menu::create();
    appSection = Gio::Menu::create();
    // Must stay at index 0: the application removes and reinserts that position to change the
    // title, because a menu copies an item when it is added.
    appSection->append_item(menuItem(checkTitle, kCheckForUpdates));
    appSection->append_item(menuItem("Settings\u2026", kPreferences));
    appSection->append_item(menuItem("Keyboard Shortcuts", kShortcuts));
    appSection->append_item(menuItem("Quit", kQuit));
    // The submenu is linked, not copied, so later edits through appSection appear in the bar.
    bar->append_submenu("Quorvane", appSection);
    auto file = Gio::Menu::create();
    file->append_item(menuItem("New Chat", kNewChat));
    bar->append_submenu("File", file);
    auto view = Gio::Menu::create();
    view->append_item(menuItem("Command Palette\u2026", kCommandPalette));
    bar->append_submenu("View", view);
    auto site = Gio::Menu::create();
    site->append_item(menuItem("Open in VSCode", kOpenInVSCode));
    site->append_item(menuItem("Refresh Preview", kRefreshPreview));
    site->append_item(menuItem("Debug Current Site", kDebugCurrentSite));
    bar->append_submenu("Site", site);
    return bar;
}

}  // namespace qv::actions
