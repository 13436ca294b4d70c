#pragma once

#include <functional>
#include <memory>
#include <string>

#include "Controllers/Shared/WindowHooks.h"
#include "Controllers/Shell/RootController.h"
#include "Views/Shell/ShellScreens.h"

namespace qv {

struct ScreenContext;
class RootView;
class SettingsController;
class Sheet;

// The main window's content: the root controller over the context, and the root view over the
// controller and the screens built from the context with the controller's hooks.
RootView* makeRootView(ScreenContext context, RootController::Options options = {});
ShellScreens shellScreens(ScreenContext context, WindowHooks hooks);

// The one place where the root view gets the screens and sheets it shows. Each function builds a
// fresh, managed widget (or window, for the sheets) from the context; the caller owns placing it.
// A screen's controller gets what it uses of the context; through `hooks` it reaches the window
// (a screen outside a window gets none).
Gtk::Widget* makeCommandCenterView(const ScreenContext& context, const WindowHooks& hooks = {});
Gtk::Widget* makeOnboardingView(const ScreenContext& context);
Gtk::Widget* makeSitesView(const ScreenContext& context, const WindowHooks& hooks = {});
Gtk::Widget* makeAgentScreen(const ScreenContext& context, const WindowHooks& hooks = {});
Gtk::Widget* makePreviewScreen(const ScreenContext& context, const WindowHooks& hooks = {});
Gtk::Widget* makeHistoryView(const ScreenContext& context);

// `onSendToAgent` receives the prepared prompt when the user hands the brief to the agent here.
Sheet* makeDebugBriefSheet(const ScreenContext& context,
                           std::function<void(std::string)> onSendToAgent);
Sheet* makeConversationsSheet(const ScreenContext& context);

// The settings window's controller, over the services the window's tabs use.
std::shared_ptr<SettingsController> makeSettingsController(const ScreenContext& context);

// The screen of a destination, through the functions above.
Gtk::Widget* makeDestinationView(Destination destination, const ScreenContext& context,
                                 const WindowHooks& hooks = {});

}  // namespace qv
