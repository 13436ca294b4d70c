/*
 * Turns the run's shared objects into screens: each factory picks the services its controller
 * needs from the context, creates that controller and gives it to a new view. The root view is
 * built the same way, but it receives closures instead of finished screens, so a screen and its
 * controller come into being when the shell asks for them. Navigation goes through one function
 * that maps a destination to its factory. The root controller's hooks are passed down to the
 * screens that act on the window, so that controller has to exist before the closures do.
 */
#include "App/ScreenFactories.h"

#include <gdkmm/clipboard.h>
#include <gdkmm/display.h>

#include "App/ScreenContext.h"
#include "Controllers/Chat/AgentScreenController.h"
#include "Controllers/Chat/ConversationsController.h"
#include "Controllers/Preview/DebugBriefController.h"
#include "Controllers/Preview/PreviewController.h"
#include "Controllers/Settings/SettingsController.h"
#include "Views/Chat/AgentScreenView.h"
#include "Views/Chat/ConversationsSheet.h"
#include "Views/CommandCenter/CommandCenterView.h"
#include "Views/History/HistoryView.h"
#include "Views/Onboarding/OnboardingView.h"
#include "Views/Preview/DebugBriefSheet.h"
#include "Views/Preview/PreviewFactory.h"
#include "Views/Shared/Layout.h"
#include "Views/Shell/RootView.h"
#include "Views/Sites/SitesView.h"
#include "Web/WebEngine.h"

namespace qv {

namespace {

// The pointers are copied, so the controller shares ownership of these objects and the caller's
// context stays usable.
RootController::Dependencies rootDependencies(const ScreenContext& context) {
    return RootController::Dependencies{
        .settings = context.settings,
        .engine = context.engine,
        .conversations = context.conversations,
        .updater = context.updater,
        .preferences = context.preferences,
        .onDevice = context.onDevice,
    };
}

// The agent screen and the preview screen both build their preview controllers from this set, so a
// field added here reaches both.
PreviewController::Dependencies previewDependencies(const ScreenContext& context,
                                                    const WindowHooks& hooks) {
    return PreviewController::Dependencies{
        .settings = context.settings,
        .browser = context.browser,
        .preferences = context.preferences,
        .engine = context.engine,
        .hooks = hooks,
    };
}

// The returned function holds its own reference to the browser, so it can make pages after this
// call has returned.
PreviewPages previewPages(std::shared_ptr<BrowserController> browser) {
    return [browser](const std::string& url, const Uuid& reloadToken) {
        return web_engine::makePreviewPage(browser, url, reloadToken);
    };
}

}  // namespace

RootView* makeRootView(ScreenContext context, RootController::Options options) {
    auto controller =
        std::make_shared<RootController>(rootDependencies(context), std::move(options));
    // The controller comes first because the screens need its hooks; the context is moved only
    // here, after the root dependencies were copied from it.
    ShellScreens screens = shellScreens(std::move(context), controller->hooks());
    return Gtk::make_managed<RootView>(std::move(controller), std::move(screens));
}

ShellScreens shellScreens(ScreenContext context, WindowHooks hooks) {
    // The hooks go quiet with the controller they came from.
    ShellScreens screens;
    // Each closure owns a copy of the context: it runs later, when its screen is wanted, and this
    // function's parameter is gone by then.
    screens.onboarding = [context] { return makeOnboardingView(context); };
    screens.destination = [context, hooks](Destination d) {
        return makeDestinationView(d, context, hooks);
    };
    screens.debugBrief = [context](std::function<void(std::string)> onSendToAgent) {
        return makeDebugBriefSheet(context, std::move(onSendToAgent));
    };
    screens.conversations = [context] { return makeConversationsSheet(context); };
    return screens;
}

Gtk::Widget* makeCommandCenterView(const ScreenContext& context, const WindowHooks& hooks) {
    return layout::make<CommandCenterView>(
        std::make_shared<CommandCenterController>(CommandCenterController::Dependencies{
            .settings = context.settings,
            .engine = context.engine,
            .http = context.http,
            .gitHubBaseURL = context.gitHubBaseURL,
            .hooks = hooks,
        }));
}

Gtk::Widget* makeOnboardingView(const ScreenContext& context) {
    return layout::make<OnboardingView>(std::make_shared<OnboardingController>(
        OnboardingController::Dependencies{.settings = context.settings}));
}

Gtk::Widget* makeSitesView(const ScreenContext& context, const WindowHooks& hooks) {
    return Gtk::make_managed<SitesView>(
        std::make_shared<SitesController>(SitesController::Dependencies{
            .settings = context.settings,
            .engine = context.engine,
            .http = context.http,
            .keychain = context.keychain,
            .gitHubBaseURL = context.gitHubBaseURL,
            .hooks = hooks,
        }));
}

Gtk::Widget* makeAgentScreen(const ScreenContext& context, const WindowHooks& hooks) {
    // The preview controller is not built here: the callback holds its own copy of the
    // dependencies and creates a new controller on each call.
    auto controller = AgentScreenController::create({
        .engine = context.engine,
        .settings = context.settings,
        .preferences = context.preferences,
        .notifications = context.notifications,
        .makePreview = [preview = previewDependencies(
                            context, hooks)] { return PreviewController::create(preview); },
        .hooks = hooks,
    });
    return Gtk::make_managed<AgentScreenView>(std::move(controller), previewPages(context.browser));
}

Gtk::Widget* makePreviewScreen(const ScreenContext& context, const WindowHooks& hooks) {
    // Unlike the agent screen, this one creates its preview controller at once.
    return makePreviewView(PreviewController::create(previewDependencies(context, hooks)), true,
                           previewPages(context.browser));
}

Gtk::Widget* makeHistoryView(const ScreenContext& context) {
    // The initializer is positional, so its order has to match the fields of the dependencies. The
    // last one supplies the current time as a function, which reads the clock anew on each call.
    return Gtk::make_managed<HistoryView>(HistoryController::create(
        {context.settings, context.gitHubBaseURL, context.http, [] { return qv::now(); }}));
}

Sheet* makeDebugBriefSheet(const ScreenContext& context,
                           std::function<void(std::string)> onSendToAgent) {
    // The standard set comes first and the assignments below then replace four of its fields; any
    // others keep their standard values.
    DebugBriefController::Dependencies deps = DebugBriefController::standardDependencies();
    deps.settings = context.settings;
    deps.browser = context.browser;
    deps.engine = context.engine;
    deps.copyText = [](const std::string& text) {
        // Without a default display the copy does nothing.
        if (auto display = Gdk::Display::get_default()) display->get_clipboard()->set_text(text);
    };
    // `onSendToAgent` has to hold a target by the time the sheet sends: calling an empty
    // std::function throws.
    return layout::make<DebugBriefSheet>(
        DebugBriefController::create(std::move(deps)),
        [onSendToAgent](const std::string& prompt) { onSendToAgent(prompt); });
}

Sheet* makeConversationsSheet(const ScreenContext& context) {
    return layout::make<ConversationsSheet>(std::make_shared<ConversationsController>(
        ConversationsController::Dependencies{.engine = context.engine,
                                              .settings = context.settings,
                                              .conversations = context.conversations}));
}

std::shared_ptr<SettingsController> makeSettingsController(const ScreenContext& context) {
    return std::make_shared<SettingsController>(SettingsController::Dependencies{
        .settings = context.settings,
        .updater = context.updater,
        .cloudSync = context.cloudSync,
        .bridge = context.bridge,
        .onDevice = context.onDevice,
        .http = context.http,
        .gitHubBaseURL = context.gitHubBaseURL,
    });
}

Gtk::Widget* makeDestinationView(Destination destination, const ScreenContext& context,
                                 const WindowHooks& hooks) {
    // There is no default case, so a compiler that checks enum switches can point out a
    // destination added without a screen.
    switch (destination) {
        case Destination::CommandCenter:
            return makeCommandCenterView(context, hooks);
        case Destination::Sites:
            return makeSitesView(context, hooks);
        case Destination::Agent:
            return makeAgentScreen(context, hooks);
        case Destination::Preview:
            return makePreviewScreen(context, hooks);
        case Destination::History:
            return makeHistoryView(context);
    }
    // Reached only by a value outside the destinations named above, which then shows the command
    // center.
    return makeCommandCenterView(context, hooks);
}

}  // namespace qv
