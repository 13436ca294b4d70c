#include "Views/Shell/RootView.h"

#include <adwaita.h>
#include <gtkmm/eventcontrollerkey.h>

#include "Controllers/Shell/AgentStatus.h"
#include "Controllers/Shell/PopoverPlacement.h"
#include "Controllers/Sites/OpenInVSCode.h"
#include "Engine/AgentEngine.h"
#include "Platform/Core/Preferences.h"
#include "Platform/Core/Task.h"
#include "Platform/Core/Text.h"
#include "Services/Conversations/ConversationStore.h"
#include "Services/Notifications/AppNotifications.h"
#include "Services/Settings/SettingsStore.h"
#include "Services/Update/UpdateChecker.h"
#include "Views/Shared/Sheet.h"
#include "Views/Shell/CommandPaletteWindow.h"
#include "Views/Shell/PopoverLayer.h"
#include "Views/Shell/ScreenFactories.h"
#include "Views/Shell/ShellPopovers.h"

namespace qv {

RootView::RootView(ScreenContext context, RootController::Options options)
    : controller_(std::move(context), std::move(options)) {
    add_css_class("qv-root");
    set_hexpand(true);
    set_vexpand(true);

    connections_.push_back(
        controller_.signalGateChanged().connect(sigc::mem_fun(*this, &RootView::showGate)));
    connections_.push_back(controller_.signalDestinationChanged().connect(
        sigc::mem_fun(*this, &RootView::showDestination)));
    connections_.push_back(
        controller_.signalAlert().connect(sigc::mem_fun(*this, &RootView::presentAlert)));
    connections_.push_back(controller_.signalConfirmNewChat().connect(
        sigc::mem_fun(*this, &RootView::askToDiscardStaged)));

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
        connections_.push_back(hub->requestPalette.connect([this] { presentPalette(); }));
        connections_.push_back(hub->openInVSCode.connect([this] { openActiveSiteInVSCode(); }));
    }

    // Escape closes an open popover wherever the focus is (the window itself included), before
    // anything else sees the key: the controller sits on the window, in the capture phase.
    escapeKeys_ = Gtk::EventControllerKey::create();
    escapeKeys_->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
    escapeKeys_->signal_key_pressed().connect(
        [this](guint key, guint, Gdk::ModifierType) {
            if (key != GDK_KEY_Escape || !openPopover_) return false;
            closePopover();
            return true;
        },
        false);
    connections_.push_back(signal_realize().connect([this] {
        if (auto* window = dynamic_cast<Gtk::Window*>(get_root())) {
            if (escapeWindow_ != window) {
                if (escapeWindow_) escapeWindow_->remove_controller(escapeKeys_);
                window->add_controller(escapeKeys_);
                escapeWindow_ = window;
            }
        }
    }));
    connections_.push_back(signal_unrealize().connect([this] {
        if (escapeWindow_) escapeWindow_->remove_controller(escapeKeys_);
        escapeWindow_ = nullptr;
    }));

    connectStores();
    showGate();
    // The update check after launch waits from the moment the content first shows.
    connections_.push_back(signal_map().connect([this] {
        controller_.appeared();
        markFirstFrame();
    }));
}

namespace {

gulong firstFrameHandler = 0;

void writeFirstFrameMarker(GdkFrameClock* clock, gpointer) {
    if (const char* path = g_getenv("QV_BENCH_FIRST_FRAME")) {
        g_file_set_contents(path, "1", 1, nullptr);
    }
    g_signal_handler_disconnect(clock, firstFrameHandler);
}

}  // namespace

void RootView::markFirstFrame() {
    // Only for the start-up benchmark: a file written at the first painted frame after the
    // content is on screen.
    static bool marked = false;
    const char* marker = g_getenv("QV_BENCH_FIRST_FRAME");
    if (marked || marker == nullptr || *marker == '\0') return;
    GdkFrameClock* clock = gtk_widget_get_frame_clock(GTK_WIDGET(gobj()));
    if (clock == nullptr) return;
    marked = true;
    firstFrameHandler =
        g_signal_connect(clock, "after-paint", G_CALLBACK(&writeFirstFrameMarker), nullptr);
}

RootView::~RootView() {
    for (auto& connection : connections_) connection.disconnect();
    closeSheets();
    dropToast();
}

void RootView::connectStores() {
    const ScreenContext& context = controller_.context();
    if (context.settings) {
        connections_.push_back(
            context.settings->signalChanged().connect([this](SettingsStore::Property p) {
                using P = SettingsStore::Property;
                switch (p) {
                    case P::Workspaces:
                    case P::ActiveWorkspaceID:
                    case P::ReadyWorkspaceIDs:
                    case P::ProviderID:
                    case P::Model:
                    case P::PreferOnDevice:
                    case P::PairedProviderIDs:
                    case P::CustomBaseURL:
                        syncTopBar();
                        if (p == P::Workspaces) refreshOverflow();
                        break;
                    default:
                        break;
                }
            }));
    }
    if (context.engine) {
        connections_.push_back(
            context.engine->signalChanged().connect([this](AgentEngine::Property p) {
                if (p == AgentEngine::Property::State ||
                    p == AgentEngine::Property::PendingChanges) {
                    syncTopBar();
                }
            }));
    }
    if (context.preferences) {
        connections_.push_back(
            context.preferences->signalChanged().connect([this](const std::string& key) {
                if (key != kPreviewKey) return;
                if (topBar_) topBar_->setShowsPreview(showsPreview());
                refreshOverflow();
            }));
    }
    if (context.updater) {
        connections_.push_back(context.updater->signalChanged().connect([this] {
            refreshAlerts();
            // The updater's row follows a check or an install while the menu is open.
            refreshOverflow();
        }));
    }
    if (context.settings) {
        connections_.push_back(
            context.settings->signalError().connect([this] { showStoreErrors(); }));
    }
    if (context.conversations) {
        connections_.push_back(
            context.conversations->signalError().connect([this] { showStoreErrors(); }));
    }
}

void RootView::showStoreErrors() {
    // A store that cannot read or write its file says so once; the toast stays until dismissed.
    // Not over the introduction, whose buttons it could cover: it waits for the shell.
    if (controller_.showsOnboarding()) return;
    const ScreenContext& context = controller_.context();
    auto show = [this](std::optional<std::string>& shown, std::optional<std::string> now) {
        if (now == shown) return;
        shown = std::move(now);
        if (shown) showToast(*shown, false);
    };
    if (context.settings) show(settingsError_, context.settings->lastError());
    if (context.conversations) show(conversationsError_, context.conversations->lastError());
}

// ---- Gate and shell -----------------------------------------------------------------------

void RootView::showGate() {
    closePopover();
    dropToast();
    // Whatever showed goes first, so that only one of onboarding and the shell is alive.
    while (Gtk::Widget* child = get_first_child()) remove(*child);
    screen_ = nullptr;
    shell_ = nullptr;
    shellWatch_ = nullptr;
    topBar_ = nullptr;
    workspace_ = nullptr;
    layer_ = nullptr;

    toasts_ = ADW_TOAST_OVERLAY(adw_toast_overlay_new());
    gtk_widget_set_hexpand(GTK_WIDGET(toasts_), TRUE);
    gtk_widget_set_vexpand(GTK_WIDGET(toasts_), TRUE);
    gtk_box_append(gobj(), GTK_WIDGET(toasts_));
    if (controller_.showsOnboarding()) {
        screen_ = makeOnboardingView(controller_.context());
        screen_->set_hexpand(true);
        screen_->set_vexpand(true);
        adw_toast_overlay_set_child(toasts_, screen_->gobj());
        return;
    }
    buildShell();
    adw_toast_overlay_set_child(toasts_, GTK_WIDGET(shell_->gobj()));
    showDestination();
    showStoreErrors();
}

// ---- Open in VS Code ----------------------------------------------------------------------

void RootView::openActiveSiteInVSCode() {
    const auto& settings = controller_.context().settings;
    if (!settings) return;
    OpenInVSCode::openActiveSite(
        OpenInVSCode::Dependencies::standard(settings),
        [this, alive = std::weak_ptr<bool>(alive_)](const std::string& status) {
            if (!alive.lock()) return;
            // The local copy may take a while: its notice stays until the outcome replaces it.
            showToast(status, status != OpenInVSCode::kPreparing);
        });
}

void RootView::showToast(const std::string& text, bool lasting) {
    if (!toasts_) return;
    dropToast();
    // A toast's title is markup; the text may quote an error from outside, a raw path among them.
    toast_ = gobj::adopt(adw_toast_new(text::forMarkup(text).c_str()));
    adw_toast_set_timeout(toast_.get(), lasting ? 5 : 0);
    g_signal_connect_swapped(toast_.get(), "dismissed",
                             G_CALLBACK(+[](RootView* self) { self->toastText_.clear(); }), this);
    toastText_ = text::forDisplay(text);
    adw_toast_overlay_add_toast(toasts_, ADW_TOAST(g_object_ref(toast_.get())));
}

void RootView::dropToast() {
    if (!toast_) return;
    g_signal_handlers_disconnect_by_data(toast_.get(), this);
    adw_toast_dismiss(toast_.get());
    toast_.reset();
    toastText_.clear();
}

std::string RootView::toastText() const { return toastText_; }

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
    // The bar lies over the content's top edge so that its shadow falls on the canvas.
    column->append(*topBar_);
    column->append(*workspace_);
    shellWatch_->setChild(column);
    shell_->set_child(*shellWatch_);
    layer_ = Gtk::make_managed<PopoverLayer>();
    shell_->add_overlay(*layer_);

    topBar_->signalSelect().connect([this](Destination d) { controller_.setDestination(d); });
    topBar_->signalToggle().connect([this](TopBarPopoverKind k) { togglePopover(k); });
    topBar_->signalPrimary().connect([this] { primaryAction(); });
    topBar_->signalPreview().connect([this](bool value) { setShowsPreview(value); });
    layer_->signalDismiss().connect([this] { closePopover(); });
    shellWatch_->signalSizeChanged().connect(sigc::mem_fun(*this, &RootView::onShellResized));
    onShellResized(0, 0);
    syncTopBar();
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

void RootView::syncTopBar() {
    if (!topBar_) return;
    const ScreenContext& context = controller_.context();
    if (context.settings) {
        topBar_->setProject(ProjectControlModel::from(*context.settings));
        topBar_->setModel(ModelSelection::current(*context.settings));
    }
    if (context.engine) {
        const AgentState state = context.engine->state();
        topBar_->setStatus(presentAgentStatus(state, context.engine->pendingChanges().size()),
                           isBusy(state));
    }
    topBar_->setShowsPreview(showsPreview());
}

bool RootView::showsPreview() const {
    const auto& preferences = controller_.context().preferences;
    return preferences ? preferences->boolean(kPreviewKey).value_or(true) : true;
}

void RootView::setShowsPreview(bool value) {
    if (value == showsPreview()) return;
    if (const auto& preferences = controller_.context().preferences) {
        preferences->setBoolean(kPreviewKey, value);
    }
    if (topBar_) topBar_->setShowsPreview(value);
}

void RootView::primaryAction() {
    const auto& engine = controller_.context().engine;
    if (!engine) return;
    if (isBusy(engine->state())) {
        engine->cancelGeneration();
        return;
    }
    controller_.newChat([context = controller_.context()] {
        if (context.engine) context.engine->newChat();
        context.navigate(Destination::Agent);
    });
}

void RootView::newChat() {
    controller_.newChat([engine = controller_.context().engine] {
        if (engine) engine->newChat();
    });
}

void RootView::openSettings() {
    gtk_widget_activate_action(GTK_WIDGET(gobj()), "app.preferences", nullptr);
}

// ---- Popovers -----------------------------------------------------------------------------

void RootView::togglePopover(TopBarPopoverKind kind) {
    if (openPopover_ == kind) {
        closePopover();
        return;
    }
    if (!layer_ || !topBar_) return;
    Gtk::Widget* panel = buildPopover(kind);
    if (!panel) return;
    openPopover_ = kind;
    layer_->open(kind, *panel, topBar_->trigger(kind));
    topBar_->setOpenPopover(kind);
}

void RootView::closePopover() {
    if (!openPopover_) return;
    const TopBarPopoverKind closed = *openPopover_;
    openPopover_.reset();
    if (layer_) layer_->close();
    if (topBar_) {
        topBar_->setOpenPopover(std::nullopt);
        // The control that opened the popover takes the keyboard focus back.
        topBar_->trigger(closed).grab_focus();
    }
}

OverflowState RootView::overflowState() const {
    const ScreenContext& context = controller_.context();
    const double width =
        TopBarLayout::effectiveWidth(shellWatch_ ? shellWatch_->reportedWidth() : 0);
    OverflowState state;
    state.showsPreviewRow =
        controller_.shownDestination() == Destination::Agent && width < TopBarMetrics::reducedWidth;
    state.showsPreview = showsPreview();
    if (context.settings) state.hasActiveSite = !context.settings->workspaces().empty();
    if (context.updater) {
        state.checking = context.updater->checking();
        state.installing = context.updater->installing();
        if (context.updater->available()) {
            state.availableVersion = context.updater->available()->version;
        }
    }
    return state;
}

void RootView::refreshOverflow() {
    if (openPopover_ != TopBarPopoverKind::Overflow || !layer_) return;
    if (auto* overflow = dynamic_cast<OverflowPopover*>(layer_->panel())) overflow->refresh();
}

Gtk::Widget* RootView::buildPopover(TopBarPopoverKind kind) {
    const ScreenContext& context = controller_.context();
    const double height = shellWatch_ ? shellWatch_->reportedHeight() : 0;
    PopoverActions actions;
    actions.close = [this] { closePopover(); };
    actions.select = [this](Destination d) {
        if (d != controller_.shownDestination()) controller_.setDestination(d);
    };
    actions.setPreview = [this](bool value) { setShowsPreview(value); };
    actions.selectSite = [settings = context.settings](Uuid id) {
        if (settings) settings->setActiveWorkspaceID(id);
    };
    actions.addSite = [this] { controller_.addSite(); };
    AppNotifications* hub = context.notifications;
    actions.requestConversations = [hub] {
        if (hub) hub->requestConversations.emit();
    };
    actions.requestPalette = [hub] {
        if (hub) hub->requestPalette.emit();
    };
    actions.requestDebug = [hub] {
        if (hub) hub->requestDebug.emit();
    };
    actions.checkForUpdates = [updater = context.updater, settings = context.settings] {
        if (!updater || !settings || updater->checking() || updater->installing()) return;
        detach(updater->check(settings->updateFeedURL(), true));
    };
    actions.openSettings = [this] { openSettings(); };
    actions.reviewChanges = [this] {
        if (controller_.shownDestination() != Destination::Agent) {
            controller_.setDestination(Destination::Agent);
        }
    };

    switch (kind) {
        case TopBarPopoverKind::Project:
            if (!context.settings) return nullptr;
            return Gtk::make_managed<ProjectPopover>(
                context.settings, *PopoverPlacement::maxHeight(kind, height), actions);
        case TopBarPopoverKind::Navigation:
            return ShellPopovers::navigation(controller_.shownDestination(), actions);
        case TopBarPopoverKind::Model:
            if (!context.settings) return nullptr;
            return Gtk::make_managed<ModelPopover>(context.settings, context.onDevice.get(),
                                                   *PopoverPlacement::maxHeight(kind, height),
                                                   actions);
        case TopBarPopoverKind::Status:
            if (!context.engine) return nullptr;
            return Gtk::make_managed<StatusPopover>(
                context.engine, *PopoverPlacement::maxHeight(kind, height), actions);
        case TopBarPopoverKind::Overflow:
            return Gtk::make_managed<OverflowPopover>([this] { return overflowState(); }, actions);
    }
    return nullptr;
}

// ---- Sheets -------------------------------------------------------------------------------

Gtk::Window* RootView::sheet(Sheet kind) const {
    switch (kind) {
        case Sheet::DebugBrief:
            return debugSheet_;
        case Sheet::Conversations:
            return conversationsSheet_;
        case Sheet::Palette:
            return palette_;
    }
    return nullptr;
}

CommandPaletteWindow* RootView::palette() const { return palette_; }

void RootView::presentSheet(Sheet kind, const std::function<Gtk::Window*()>& make) {
    Gtk::Window*& slot = kind == Sheet::DebugBrief ? debugSheet_ : conversationsSheet_;
    if (slot) {
        slot->present();
        return;
    }
    Gtk::Window* sheet = make();
    slot = sheet;
    prepareSheet(*sheet, *this);
    // Closing destroys the window and its managed wrapper; the slot forgets it then.
    sheet->signal_destroy().connect([&slot, sheet] {
        if (slot == sheet) slot = nullptr;
    });
    sheet->present();
}

void RootView::presentPalette() {
    if (palette_) {
        palette_->present();
        return;
    }
    closePopover();
    const ScreenContext& context = controller_.context();
    CommandPaletteModel model(context.settings ? CommandPaletteModel::actionsFor(*context.settings)
                                               : CommandPaletteModel::actionsFor({}, std::nullopt));
    CommandPaletteWindow::Callbacks callbacks;
    callbacks.switchSite = [settings = context.settings](Uuid id) {
        if (settings) settings->setActiveWorkspaceID(id);
    };
    callbacks.select = [this](Destination d) { controller_.setDestination(d); };
    callbacks.newChat = [context] {
        context.startNewChat([context] {
            if (context.engine) context.engine->newChat();
            context.navigate(Destination::Agent);
        });
    };
    // The two hand-offs run once the palette has begun to close.
    callbacks.debug = [this] {
        paletteHandOff_ = TimeoutSource(kPaletteHandOff, [this] {
            if (auto* hub = controller_.context().notifications) hub->requestDebug.emit();
        });
    };
    callbacks.addSite = [this] {
        if (controller_.shownDestination() != Destination::Sites) {
            controller_.addSite();
            return;
        }
        paletteHandOff_ = TimeoutSource(kPaletteHandOff, [this] { controller_.addSite(); });
    };
    callbacks.openSettings = [this] { openSettings(); };
    callbacks.openInVSCode = [hub = context.notifications] {
        if (hub) hub->openInVSCode.emit();
    };

    palette_ = Gtk::make_managed<CommandPaletteWindow>(std::move(model), std::move(callbacks));
    if (auto* window = dynamic_cast<Gtk::Window*>(get_root())) palette_->set_transient_for(*window);
    palette_->set_destroy_with_parent(true);
    CommandPaletteWindow* opened = palette_;
    palette_->signal_destroy().connect([this, opened] {
        if (palette_ == opened) palette_ = nullptr;
    });
    palette_->present();
}

void RootView::closeSheets() {
    for (Gtk::Window* sheet :
         {debugSheet_, conversationsSheet_, static_cast<Gtk::Window*>(palette_)}) {
        if (sheet) sheet->destroy();
    }
    debugSheet_ = conversationsSheet_ = nullptr;
    palette_ = nullptr;
    for (AdwMessageDialog* dialog :
         {availableAlert_, upToDateAlert_, errorAlert_, discardQuestion_}) {
        if (dialog) gtk_window_destroy(GTK_WINDOW(dialog));
    }
    availableAlert_ = upToDateAlert_ = errorAlert_ = discardQuestion_ = nullptr;
}

}  // namespace qv
