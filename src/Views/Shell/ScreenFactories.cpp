/*
 * Builds the main window's content and the screens and sheets it shows. makeRootView creates the
 * controller, derives the set of factories from its context through shellScreens, and hands both
 * to the view. The factories run later, when a screen or sheet is wanted, and each call makes a
 * new widget. makeDestinationView picks the factory for a destination, so a new destination is
 * added there.
 */
#include "Views/Shell/ScreenFactories.h"

#include <gtkmm/window.h>

#include "Controllers/ScreenContext.h"
#include "DesignSystem/Components/StateViews.h"
#include "Views/Chat/AgentWorkspaceView.h"
#include "Views/Chat/ConversationsSheet.h"
#include "Views/CommandCenter/CommandCenterView.h"
#include "Views/History/HistoryView.h"
#include "Views/Onboarding/OnboardingView.h"
#include "Views/Preview/DebugBriefSheet.h"
#include "Views/Preview/PreviewFactory.h"
#include "Views/Shell/RootView.h"
#include "Views/Sites/SitesView.h"

namespace qv {

// Stands in for a screen, filling the space it is given. A title of "Reports" reads "Reports is
// coming next".
Gtk::Widget* makeComingNextView(const std::string& title, const std::string& symbol) {
    auto* view = Gtk::make_managed<EmptyStateView>(symbol, title + " is coming next", std::nullopt,
                                                   std::nullopt, nullptr, false);
    view->set_hexpand(true);
    view->set_vexpand(true);
    return view;
}

Gtk::Window* makeComingNextSheet(const std::string& title, const std::string& symbol) {
    auto* sheet = Gtk::make_managed<Gtk::Window>();
    sheet->set_title(title);
    sheet->set_default_size(520, 360);
    sheet->set_child(*makeComingNextView(title, symbol));
    return sheet;
}

// Moves both arguments into the controller. The widget returned is managed, so the container it is
// added to comes to own it.
RootView* makeRootView(ScreenContext context, RootController::Options options) {
    auto controller = std::make_shared<RootController>(std::move(context), std::move(options));
    // Has to come before the controller is moved into the view on the next line, which leaves this
    // pointer null.
    ShellScreens screens = shellScreens(*controller);
    return Gtk::make_managed<RootView>(std::move(controller), std::move(screens));
}

// Each closure captures its own copy of the context rather than the controller reference, so it
// stays callable after this function returns and makes no use of the controller itself.
ShellScreens shellScreens(const RootController& controller) {
    // A copy: the screens get the controller's navigation, which goes quiet with it.
    const ScreenContext context = controller.context();
    ShellScreens screens;
    screens.onboarding = [context] { return makeOnboardingView(context); };
    screens.destination = [context](Destination d) { return makeDestinationView(d, context); };
    screens.debugBrief = [context](std::function<void(std::string)> onSendToAgent) {
        return makeDebugBriefSheet(context, std::move(onSendToAgent));
    };
    screens.conversations = [context] { return makeConversationsSheet(context); };
    return screens;
}

Gtk::Widget* makeCommandCenterView(const ScreenContext& context) {
    return Gtk::make_managed<CommandCenterView>(std::make_shared<CommandCenterController>(context));
}

// Onboarding gets just the settings, not the whole context.
Gtk::Widget* makeOnboardingView(const ScreenContext& context) {
    return Gtk::make_managed<OnboardingView>(
        std::make_shared<OnboardingController>(context.settings));
}

Gtk::Widget* makeSitesView(const ScreenContext& context) {
    return Gtk::make_managed<SitesView>(std::make_shared<SitesController>(context));
}

Gtk::Widget* makeAgentWorkspaceView(const ScreenContext& context) {
    return Gtk::make_managed<AgentWorkspaceView>(context);
}

Gtk::Widget* makePreviewScreen(const ScreenContext& context) {
    return makePreviewView(context, true);
}

Gtk::Widget* makeHistoryView(const ScreenContext& context) {
    // The clock is passed in as a function, so the controller reads the current time whenever it
    // asks instead of a time fixed at creation.
    return Gtk::make_managed<HistoryView>(HistoryController::create(
        {context.settings, context.gitHubBaseURL, context.http, [] { return qv::now(); }}));
}

Gtk::Window* makeDebugBriefSheet(const ScreenContext& context,
                                 std::function<void(std::string)> onSendToAgent) {
    // The closure keeps a copy of the callback for as long as the sheet holds it. The callback
    // must not be empty, since calling an empty std::function throws.
    return Gtk::make_managed<DebugBriefSheet>(
        context, [onSendToAgent](const std::string& prompt) { onSendToAgent(prompt); });
}

Gtk::Window* makeConversationsSheet(const ScreenContext& context) {
    return Gtk::make_managed<ConversationsSheet>(context);
}

Gtk::Widget* makeDestinationView(Destination destination, const ScreenContext& context) {
    switch (destination) {
        case Destination::CommandCenter:
            return makeCommandCenterView(context);
        case Destination::Sites:
            return makeSitesView(context);
        case Destination::Agent:
            return makeAgentWorkspaceView(context);
        case Destination::Preview:
            return makePreviewScreen(context);
        case Destination::History:
            return makeHistoryView(context);
    }
    // Reached only by a value outside the enumerators; the caller still gets a screen and never
    // null.
    return makeCommandCenterView(context);
}

}  // namespace qv
