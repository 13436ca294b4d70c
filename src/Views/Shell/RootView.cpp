#include "Views/Shell/RootView.h"

#include <gtkmm/eventcontrollerkey.h>
#include <gtkmm/shortcutcontroller.h>

#include "Engine/AgentEngine.h"
#include "Services/Notifications/AppNotifications.h"
#include "Views/Shell/ScreenFactories.h"

namespace qv {

RootView::RootView(ScreenContext context) : controller_(std::move(context)) {
    add_css_class("qv-root");
    set_hexpand(true);
    set_vexpand(true);

    connections_.push_back(
        controller_.signalGateChanged().connect(sigc::mem_fun(*this, &RootView::showGate)));
    connections_.push_back(controller_.signalDestinationChanged().connect(
        sigc::mem_fun(*this, &RootView::showDestination)));

    // Sheets answer their requests whether onboarding or the shell is shown.
    if (AppNotifications* hub = controller_.context().notifications) {
        connections_.push_back(hub->requestDebug.connect([this] {
            presentSheet(Sheet::DebugBrief, [this] {
                return makeDebugBriefSheet(controller_.context(), [this](std::string prompt) {
                    if (debugSheet_) debugSheet_->close();
                    if (auto& engine = controller_.context().engine) {
                        engine->setPrefilledPrompt(std::move(prompt));
                    }
                    controller_.setDestination(Destination::Agent);
                });
            });
        }));
        connections_.push_back(hub->requestConversations.connect([this] {
            presentSheet(Sheet::Conversations,
                         [this] { return makeConversationsSheet(controller_.context()); });
        }));
    }

    showGate();
    // The update check after launch waits from the moment the content first shows.
    connections_.push_back(signal_map().connect([this] { controller_.appeared(); }));
}

RootView::~RootView() {
    for (auto& connection : connections_) connection.disconnect();
    closeSheets();
}

void RootView::showGate() {
    // Whatever showed goes first, so that only one of onboarding and the shell is alive.
    while (Gtk::Widget* child = get_first_child()) remove(*child);
    screen_ = nullptr;
    shell_ = nullptr;
    shellWatch_ = nullptr;
    topBar_ = nullptr;
    workspace_ = nullptr;

    if (controller_.showsOnboarding()) {
        screen_ = makeOnboardingView(controller_.context());
        screen_->set_hexpand(true);
        screen_->set_vexpand(true);
        append(*screen_);
        return;
    }
    buildShell();
    append(*shell_);
    showDestination();
}

void RootView::buildShell() {
    shell_ = Gtk::make_managed<Gtk::Overlay>();
    shell_->add_css_class("qv-shell");
    shell_->set_hexpand(true);
    shell_->set_vexpand(true);
    shellWatch_ = Gtk::make_managed<SizeWatchBin>();
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 0);
    topBar_ = Gtk::make_managed<TopBar>();
    workspace_ = Gtk::make_managed<SingleChildBin>();
    workspace_->add_css_class("qv-canvas");
    workspace_->set_hexpand(true);
    workspace_->set_vexpand(true);

    column->append(*topBar_);
    column->append(*workspace_);
    shellWatch_->setChild(column);
    shell_->set_child(*shellWatch_);

    topBar_->signalSelect().connect([this](Destination d) { controller_.setDestination(d); });
    shellWatch_->signalSizeChanged().connect(sigc::mem_fun(*this, &RootView::onShellResized));
    onShellResized(0, 0);
}

void RootView::onShellResized(int width, int) {
    if (!topBar_) return;
    const bool agent = controller_.shownDestination() == Destination::Agent;
    topBar_->setLayout(TopBarLayout::forWidth(TopBarLayout::effectiveWidth(width), agent));
}

void RootView::showDestination() {
    if (!workspace_) return;
    const Destination shown = controller_.shownDestination();
    // The old screen goes before the new one is built, so at most one is alive at a time.
    workspace_->setChild(nullptr);
    screen_ = makeDestinationView(shown, controller_.context());
    workspace_->setChild(screen_);
    topBar_->setDestination(shown);
    onShellResized(shellWatch_->reportedWidth(), shellWatch_->reportedHeight());
}

Gtk::Window* RootView::sheet(Sheet kind) const {
    switch (kind) {
        case Sheet::DebugBrief:
            return debugSheet_;
        case Sheet::Conversations:
            return conversationsSheet_;
    }
    return nullptr;
}

void RootView::presentSheet(Sheet kind, const std::function<Gtk::Window*()>& make) {
    Gtk::Window*& slot = kind == Sheet::DebugBrief ? debugSheet_ : conversationsSheet_;
    if (slot) {
        slot->present();
        return;
    }
    Gtk::Window* sheet = make();
    slot = sheet;
    if (auto* window = dynamic_cast<Gtk::Window*>(get_root())) sheet->set_transient_for(*window);
    sheet->set_modal(true);
    sheet->set_destroy_with_parent(true);
    sheet->add_css_class("qv-sheet");
    auto shortcuts = Gtk::ShortcutController::create();
    shortcuts->add_shortcut(Gtk::Shortcut::create(Gtk::KeyvalTrigger::create(GDK_KEY_Escape),
                                                  Gtk::NamedAction::create("window.close")));
    sheet->add_controller(shortcuts);
    // Closing destroys the window and its managed wrapper; the slot forgets it then.
    sheet->signal_destroy().connect([&slot, sheet] {
        if (slot == sheet) slot = nullptr;
    });
    sheet->present();
}

void RootView::closeSheets() {
    for (Gtk::Window* sheet : {debugSheet_, conversationsSheet_}) {
        if (sheet) sheet->destroy();
    }
    debugSheet_ = conversationsSheet_ = nullptr;
}

}  // namespace qv
