#pragma once

#include <gtkmm/cssprovider.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/stylecontext.h>
#include <gtkmm/window.h>

#include <memory>

#include "App/ScreenContext.h"
#include "Controllers/Chat/ChatController.h"
#include "Controllers/Chat/ConversationsController.h"
#include "DesignSystem/Components/ButtonStyles.h"
#include "DesignSystem/Components/ThemeCssProvider.h"
#include "Engine/RunRig.h"
#include "Services/Notifications/AppNotifications.h"
#include "Support/RunUntilDone.h"
#include "Support/Ui/Frames.h"
#include "Views/ScreenStage.h"

namespace qv {

// Stages a change the way the run loop's tools do, remembering its site, without a model.
class AgentEngineRunTestPeer {
public:
    static void stage(AgentEngine& engine, const PendingChange& change, const SiteWorkspace& site) {
        std::vector<PendingChange> changes = engine.pendingChanges();
        changes.push_back(change);
        engine.changeSites_[change.id] = site;
        engine.setPendingChanges(std::move(changes));
        engine.setState(AgentState::AwaitingApproval);
    }
};

}  // namespace qv

namespace qv::test {

inline void stageFor(AgentEngine& engine, const PendingChange& change, const SiteWorkspace& site) {
    AgentEngineRunTestPeer::stage(engine, change, site);
}

// A window under the test display with the application's styles, an engine over the loopback
// GitHub served by a scripted model, and the screen context the chat screens are built from.
struct ChatStage {
    RunRig rig;
    AppNotifications notifications;
    ScreenContext context;
    Gtk::Window window;
    Gtk::ScrolledWindow wide;

    explicit ChatStage(bool withSite = true, bool withToken = true) : rig(withSite, withToken) {
        ThemeCssProvider::install();
        installComponentStyles();
        static Glib::RefPtr<Gtk::CssProvider> chatCss = [] {
            auto provider = Gtk::CssProvider::create();
            provider->load_from_resource("/app/quorvane/Quorvane/css/chat.css");
            Gtk::StyleContext::add_provider_for_display(Gdk::Display::get_default(), provider,
                                                        GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
            return provider;
        }();
        context.settings = rig.settings;
        context.engine = rig.engine;
        context.conversations = rig.conversations;
        context.browser = rig.browser;
        context.preferences = rig.preferences;
        context.keychain = rig.keychain;
        context.gitHubBaseURL = rig.server.url();
        context.notifications = &notifications;
        window.set_decorated(false);
    }

    // A chat pane's controller over this stage's engine, as the agent screen makes it.
    std::shared_ptr<ChatController> chatController() const {
        return ChatController::create(
            {.engine = rig.engine, .settings = rig.settings, .preferences = rig.preferences});
    }
    std::shared_ptr<ConversationsController> conversationsController() const {
        return std::make_shared<ConversationsController>(ConversationsController::Dependencies{
            .engine = rig.engine, .settings = rig.settings, .conversations = rig.conversations});
    }

    ~ChatStage() {
        wide.unset_child();
        window.unset_child();
        window.destroy();
        pump();
    }

    // The test display is 1400 wide and a window cannot be wider; wider widgets are shown in a
    // scrolled window that hands them the width they ask for.
    static constexpr int kWidestWindow = 1300;

    // Shows the widget at a size and waits until it has been laid out at that width.
    void show(Gtk::Widget& widget, int width, int height) {
        if (width > kWidestWindow) {
            widget.set_size_request(width, -1);
            wide.set_policy(Gtk::PolicyType::EXTERNAL, Gtk::PolicyType::NEVER);
            wide.set_child(widget);
            window.set_child(wide);
            window.set_default_size(kWidestWindow, height);
        } else {
            window.set_child(widget);
            window.set_default_size(width, height);
        }
        window.present();
        settle(widget, width);
    }

    // Only for widgets shown at most kWidestWindow wide.
    void resize(Gtk::Widget& widget, int width, int height) {
        window.set_default_size(width, height);
        settle(widget, width);
    }

    void settle(Gtk::Widget& widget, int width) {
        spinUntil([&] {
            if (!widget.get_mapped() || widget.get_width() <= 0) return false;
            return width > kWidestWindow ? widget.get_width() == width
                                         : window.get_width() == width;
        });
        // Width answers land one turn later; let them and the next layout run.
        settled(widget);
    }

    // Runs the main-loop work that is ready. A running animation keeps the loop busy for good:
    // the drain is bounded.
    static void pump() { drainMainLoop(); }

    // The ready work run and the layout of `widget` and its window settled: what a person sees
    // after an action, however slow the machine.
    static void settled(Gtk::Widget& widget) {
        drainMainLoop();
        layoutSettles(widget);
    }
};

// Clicks a button the way its "clicked" handlers see a click.
inline void click(Gtk::Button& button) { g_signal_emit_by_name(button.gobj(), "clicked"); }

}  // namespace qv::test
