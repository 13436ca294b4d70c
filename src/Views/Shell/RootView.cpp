/*
 * Shows either the onboarding screen or the shell (top bar, canvas and popover layer) and replaces
 * the whole tree when the controller's gate changes. Controller signals lead to methods that read
 * the current state again and pass it to the widgets; user actions go back to the controller. The
 * widget pointers are null while there is no shell, so methods reached from signals check them
 * first. `openPopover_` is the view's record of the open popover: Escape, a click outside and the
 * popovers' own close action all end in `closePopover()`.
 */
#include "Views/Shell/RootView.h"

#include <adwaita.h>
#include <giomm/menu.h>
#include <gtkmm/eventcontrollerkey.h>

#include "Controllers/Shell/AgentStatus.h"
#include "Controllers/Shell/PopoverPlacement.h"
#include "DesignSystem/Components/Decorative.h"
#include "Platform/Core/Text.h"
#include "Views/Shared/Sheet.h"
#include "Views/Shell/CommandPaletteWindow.h"
#include "Views/Shell/PopoverLayer.h"
#include "Views/Shell/RunCommand.h"
#include "Views/Shell/ShellPopovers.h"

namespace qv {

RootView::RootView(std::shared_ptr<RootController> controller, ShellScreens screens)
    : controller_(std::move(controller)), screens_(std::move(screens)) {
    add_css_class("qv-root");
    set_hexpand(true);
    set_vexpand(true);
    // The controller is shared and may outlive the view, and lambdas that capture `this` are not
    // cut automatically, so the connections are kept for the destructor to disconnect.
    connections_.push_back(
        controller_->signalGateChanged().connect(sigc::mem_fun(*this, &RootView::showGate)));
    connections_.push_back(controller_->signalDestinationChanged().connect(
        sigc::mem_fun(*this, &RootView::showDestination)));
    connections_.push_back(controller_->updates().signalAlert().connect(
        sigc::mem_fun(*this, &RootView::presentAlert)));
    connections_.push_back(controller_->signalConfirmNewChat().connect(
        sigc::mem_fun(*this, &RootView::askToDiscardStaged)));

    connections_.push_back(controller_->signalToast().connect(
        [this](const std::string& text, bool lasting) { showToast(text, lasting); }));

    // Escape closes an open popover wherever the focus is (the window itself included), before
    // anything else sees the key: the controller sits on the window, in the capture phase.
    escapeKeys_ = Gtk::EventControllerKey::create();
    escapeKeys_->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
    escapeKeys_->signal_key_pressed().connect(
        [this](guint key, guint, Gdk::ModifierType) {
            // With no popover open, Escape is passed on to whatever else handles it.
            if (key != GDK_KEY_Escape || !openPopover_) return false;
            closePopover();
            return true;
        },
        false);
    connections_.push_back(signal_realize().connect([this] {
        if (auto* window = dynamic_cast<Gtk::Window*>(get_root())) {
            // The root is known only once the view sits in a window. An event controller belongs
            // to one widget at a time, so it leaves the former window before it joins a new one.
            if (escapeWindow_ != window) {
                if (escapeWindow_) escapeWindow_->remove_controller(escapeKeys_);
                window->add_controller(escapeKeys_);
                escapeWindow_ = window;
            }
        }
    }));
    connections_.push_back(signal_unrealize().connect([this] {
        // Taken off the window here, so that a window outliving the view does not keep a handler
        // that calls into it.
        if (escapeWindow_) escapeWindow_->remove_controller(escapeKeys_);
        escapeWindow_ = nullptr;
    }));

    connectStores();
    showGate();
    // The update check after launch waits from the moment the content first shows.
    connections_.push_back(signal_map().connect([this] {
        controller_->appeared();
        markFirstFrame();
    }));
}

namespace {

// Kept outside the callback because the callback needs its own handler id to disconnect itself.
// One id is enough, as `marked` lets only one connection be made.
gulong firstFrameHandler = 0;

void writeFirstFrameMarker(GdkFrameClock* clock, gpointer) {
    if (const char* path = g_getenv("QV_BENCH_FIRST_FRAME")) {
        g_file_set_contents(path, "1", 1, nullptr);
    }
    // Without this the file would be written again after every painted frame.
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
    // Leaves `marked` false, so the next time the view is mapped it tries again.
    if (clock == nullptr) return;
    marked = true;
    firstFrameHandler =
        g_signal_connect(clock, "after-paint", G_CALLBACK(&writeFirstFrameMarker), nullptr);
}

RootView::~RootView() {
    // The menu was attached with `set_parent`, not added to the box as an ordinary child, so it
    // has to be detached by hand before the view goes.
    if (mainMenu_) mainMenu_->unparent();
    for (auto& connection : connections_) connection.disconnect();
    dropToast();
}

void RootView::openMainMenu() {
    auto* window = dynamic_cast<Gtk::Window*>(get_root());
    auto app = window != nullptr ? window->get_application() : nullptr;
    // Needs a window that belongs to an application with a menu bar; otherwise nothing opens.
    if (!app || !app->get_menubar()) return;
    if (!mainMenu_) {
        // One list, a section per menu of the bar, as a primary menu reads; the sections are
        // the bar's own menus, so a retitled item shows here too.
        auto flat = Gio::Menu::create();
        GMenuModel* bar = app->get_menubar()->gobj();
        for (int i = 0; i < g_menu_model_get_n_items(bar); ++i) {
            // Bar items without a submenu are skipped. The link comes back with a reference of its
            // own, and the section takes another, so ours is released after appending.
            if (GMenuModel* menu = g_menu_model_get_item_link(bar, i, G_MENU_LINK_SUBMENU)) {
                g_menu_append_section(flat->gobj(), nullptr, menu);
                g_object_unref(menu);
            }
        }
        mainMenu_ = std::make_unique<Gtk::PopoverMenu>(flat);
        mainMenu_->set_has_arrow(false);
        mainMenu_->set_position(Gtk::PositionType::BOTTOM);
        mainMenu_->set_halign(Gtk::Align::START);
        mainMenu_->set_parent(*this);
    }
    // A one-point target near the view's top left corner; the menu opens below it, aligned to its
    // start.
    mainMenu_->set_pointing_to(Gdk::Rectangle(12, 12, 1, 1));
    mainMenu_->popup();
}

void RootView::connectStores() {
    // These handlers carry no data: each has the widgets read the controller again. Refreshing the
    // overflow popover does nothing unless it is the one open, so it can follow several signals.
    connections_.push_back(controller_->bar().signalBarChanged().connect([this] { syncTopBar(); }));
    connections_.push_back(
        controller_->bar().signalSiteListChanged().connect([this] { refreshOverflow(); }));
    connections_.push_back(
        controller_->signalPreviewChanged().connect([this] { refreshOverflow(); }));
    connections_.push_back(controller_->updates().signalChanged().connect([this] {
        refreshAlerts();
        // The updater's row follows a check or an install while the menu is open.
        refreshOverflow();
    }));
    connections_.push_back(controller_->signalStoreErrors().connect([this] { showStoreErrors(); }));
}

void RootView::showStoreErrors() {
    // A store that cannot read or write its file says so once; the toast stays until dismissed.
    // Not over the introduction, whose buttons it could cover: it waits for the shell.
    if (controller_->showsOnboarding()) return;
    for (const std::string& text : controller_->takeStoreErrors()) showToast(text, false);
}

// ---- Gate and shell -----------------------------------------------------------------------

void RootView::showGate() {
    // Done while the old widgets still exist, because closing a popover calls the layer and gives
    // the focus back to a top bar trigger.
    closePopover();
    dropToast();
    // Whatever showed goes first, so that only one of onboarding and the shell is alive.
    while (Gtk::Widget* child = get_first_child()) remove(*child);
    // These pointed into the tree just removed. Null is also what tells the other methods that no
    // shell exists while onboarding shows.
    screen_ = nullptr;
    shell_ = nullptr;
    shellWatch_ = nullptr;
    topBar_ = nullptr;
    canvas_ = nullptr;
    layer_ = nullptr;

    toasts_ = ADW_TOAST_OVERLAY(adw_toast_overlay_new());
    gtk_widget_set_hexpand(GTK_WIDGET(toasts_), TRUE);
    gtk_widget_set_vexpand(GTK_WIDGET(toasts_), TRUE);
    gtk_box_append(gobj(), GTK_WIDGET(toasts_));
    if (controller_->showsOnboarding()) {
        screen_ = screens_.onboarding();
        screen_->set_hexpand(true);
        screen_->set_vexpand(true);
        adw_toast_overlay_set_child(toasts_, screen_->gobj());
        // The shell pointers stay null here, so `showDestination()`, `syncTopBar()` and
        // `onShellResized()` return early if a signal arrives during onboarding.
        return;
    }
    buildShell();
    adw_toast_overlay_set_child(toasts_, GTK_WIDGET(shell_->gobj()));
    // Needs the canvas that `buildShell()` has just made. Store errors follow last, when the toast
    // overlay has its content.
    showDestination();
    showStoreErrors();
}

// ---- Toasts ------------------------------------------------------------------------------

void RootView::showToast(const std::string& text, bool lasting) {
    if (!toasts_) return;
    // One toast at a time: the new one replaces the old instead of queuing behind it.
    dropToast();
    // A toast's title is markup; the text may quote an error from outside, a raw path among them.
    toast_ = gobj::adopt(adw_toast_new(text::forMarkup(text).c_str()));
    // A `lasting` toast goes after 5 seconds. Otherwise the timeout is 0, which libadwaita takes
    // as none, so store errors, shown with false, stay until dismissed.
    adw_toast_set_timeout(toast_.get(), lasting ? 5 : 0);
    g_signal_connect_swapped(toast_.get(), "dismissed",
                             G_CALLBACK(+[](RootView* self) { self->toastText_.clear(); }), this);
    toastText_ = text::forDisplay(text);
    // The overlay takes over the reference it is given, so it gets an extra one and `toast_` keeps
    // its own for `dropToast()`.
    adw_toast_overlay_add_toast(toasts_, ADW_TOAST(g_object_ref(toast_.get())));
}

void RootView::dropToast() {
    if (!toast_) return;
    // The handler is cut before the toast is dismissed, so nothing calls back into the view, which
    // may be in its destructor. The text is therefore cleared here by hand.
    g_signal_handlers_disconnect_by_data(toast_.get(), this);
    adw_toast_dismiss(toast_.get());
    toast_.reset();
    toastText_.clear();
}

std::string RootView::toastText() const { return toastText_; }

void RootView::buildShell() {
    shell_ = a11y::layoutOnly(Gtk::make_managed<Gtk::Overlay>());
    shell_->add_css_class("qv-shell");
    shell_->set_hexpand(true);
    shell_->set_vexpand(true);
    // The size watcher wraps only the bar and the canvas; the popover layer is an overlay above
    // both, so it covers the top bar too.
    shellWatch_ = Gtk::make_managed<SizeWatchBin>();
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 0);
    topBar_ = Gtk::make_managed<TopBar>();
    canvas_ = Gtk::make_managed<SingleChildBin>();
    canvas_->add_css_class("qv-canvas");
    canvas_->set_hexpand(true);
    canvas_->set_vexpand(true);
    // The bar lies over the content's top edge so that its shadow falls on the canvas.
    column->append(*topBar_);
    column->append(*canvas_);
    shellWatch_->setChild(column);
    shell_->set_child(*shellWatch_);
    layer_ = Gtk::make_managed<PopoverLayer>();
    shell_->add_overlay(*layer_);

    topBar_->signalToggle().connect([this](TopBarPopoverKind k) { togglePopover(k); });
    topBar_->signalPrimary().connect([this] { primaryAction(); });
    layer_->signalDismiss().connect([this] { closePopover(); });
    shellWatch_->signalSizeChanged().connect(sigc::mem_fun(*this, &RootView::onShellResized));
    // No size has been reported yet. A width of 0 still gives the bar a layout to start from,
    // until the first real size arrives.
    onShellResized(0, 0);
    syncTopBar();
}

void RootView::onShellResized(int width, int) {
    if (!topBar_) return;
    // The layout depends on the destination as well as the width, which is why `showDestination()`
    // calls this again with the last reported size.
    const bool agent = controller_->shownDestination() == Destination::Agent;
    topBar_->setLayout(TopBarLayout::forWidth(TopBarLayout::effectiveWidth(width), agent));
}

void RootView::showDestination() {
    if (!canvas_) return;
    const Destination shown = controller_->shownDestination();
    // The old screen goes before the new one is built, so at most one is alive at a time.
    canvas_->setChild(nullptr);
    screen_ = screens_.destination(shown);
    canvas_->setChild(screen_);
    onShellResized(shellWatch_->reportedWidth(), shellWatch_->reportedHeight());
}

void RootView::syncTopBar() {
    if (!topBar_) return;
    topBar_->setProject(controller_->bar().projectControl());
    topBar_->setModel(controller_->bar().modelSelection());
    const AgentState state = controller_->bar().agentState();
    // Status text and busy flag are derived from the same reading of the agent state, so the two
    // cannot disagree.
    topBar_->setStatus(presentAgentStatus(state, controller_->bar().stagedCount()), isBusy(state));
}

bool RootView::showsPreview() const { return controller_->showsPreview(); }

void RootView::setShowsPreview(bool value) {
    if (value == showsPreview()) return;
    controller_->setShowsPreview(value);
}

void RootView::primaryAction() { controller_->primaryAction(); }

void RootView::newChat() { controller_->newChatHere(); }

void RootView::newChatInAgent() {
    controller_->newChatInAgent();
    controller_->setDestination(Destination::Agent);
}

void RootView::goTo(Destination destination) {
    // Choosing the destination already shown does nothing, so its screen is not asked to change.
    if (destination != controller_->shownDestination()) controller_->setDestination(destination);
}

void RootView::showDebugBrief() {
    // A palette entry that is not an application command runs before the palette closes, so the
    // palette can still be up here. The sheet then waits for `kPaletteHandOff`; without a palette
    // it opens at once.
    if (palette_.empty()) {
        present(SheetKind::DebugBrief);
        return;
    }
    paletteHandOff_ = TimeoutSource(kPaletteHandOff, [this] { present(SheetKind::DebugBrief); });
}

void RootView::addSite() {
    // The wait applies only when the palette is up and Sites is the screen shown; in every other
    // case the controller is called directly.
    if (palette_.empty() || controller_->shownDestination() != Destination::Sites) {
        controller_->addSite();
        return;
    }
    paletteHandOff_ = TimeoutSource(kPaletteHandOff, [this] { controller_->addSite(); });
}

// ---- Popovers -----------------------------------------------------------------------------

void RootView::togglePopover(TopBarPopoverKind kind) {
    // An empty `openPopover_` equals no kind, so this matches only a second press on the open
    // popover's own trigger.
    if (openPopover_ == kind) {
        closePopover();
        return;
    }
    if (!layer_ || !topBar_) return;
    Gtk::Widget* panel = buildPopover(kind);
    // A kind that is not on offer yields no panel, and whatever is open stays as it is.
    if (!panel) return;
    openPopover_ = kind;
    // Switching from one kind to another does not pass through `closePopover()`: the layer swaps
    // the panels itself, and the old trigger does not take the focus in between.
    layer_->open(kind, *panel, topBar_->trigger(kind));
    topBar_->setOpenPopover(kind);
}

void RootView::closePopover() {
    if (!openPopover_) return;
    const TopBarPopoverKind closed = *openPopover_;
    // Reset before the layer and the bar are told, so a nested call to this method returns at
    // once. The kind was copied first because its trigger is needed below.
    openPopover_.reset();
    if (layer_) layer_->close();
    if (topBar_) {
        topBar_->setOpenPopover(std::nullopt);
        // The control that opened the popover takes the keyboard focus back.
        topBar_->trigger(closed).grab_focus();
    }
}

OverflowState RootView::overflowState() const {
    const double width =
        TopBarLayout::effectiveWidth(shellWatch_ ? shellWatch_->reportedWidth() : 0);
    OverflowState state;
    // The row appears only on the Agent screen and only below the reduced width; at exactly that
    // width it is left out.
    state.showsPreviewRow = controller_->shownDestination() == Destination::Agent &&
                            width < TopBarMetrics::reducedWidth;
    state.showsPreview = showsPreview();
    state.hasActiveSite = !controller_->bar().sites().empty();
    const UpdateOffers::Status updater = controller_->updates().status();
    state.checking = updater.checking;
    state.installing = updater.installing;
    state.availableVersion = updater.availableVersion;
    return state;
}

void RootView::refreshOverflow() {
    if (openPopover_ != TopBarPopoverKind::Overflow || !layer_) return;
    // The cast also covers a layer without a panel: a null pointer stays null and nothing is
    // refreshed.
    if (auto* overflow = dynamic_cast<OverflowPopover*>(layer_->panel())) overflow->refresh();
}

Gtk::Widget* RootView::buildPopover(TopBarPopoverKind kind) {
    const double height = shellWatch_ ? shellWatch_->reportedHeight() : 0;
    PopoverActions actions;
    actions.close = [this] { closePopover(); };

    switch (kind) {
        case TopBarPopoverKind::Project:
            // A null result tells `togglePopover()` to open nothing.
            if (!controller_->bar().offers(kind)) return nullptr;
            // The maximum height is dereferenced unchecked, so `maxHeight` has to give a value for
            // this kind, as for Model and Status below. It is worked out once, from the shell's
            // height at opening.
            return Gtk::make_managed<ProjectPopover>(
                controller_, *popover_placement::maxHeight(kind, height), actions);
        case TopBarPopoverKind::Navigation:
            return shell_popovers::navigation(controller_->shownDestination(), actions);
        case TopBarPopoverKind::Model:
            if (!controller_->bar().offers(kind)) return nullptr;
            return Gtk::make_managed<ModelPopover>(
                controller_, *popover_placement::maxHeight(kind, height), actions);
        case TopBarPopoverKind::Status:
            if (!controller_->bar().offers(kind)) return nullptr;
            return Gtk::make_managed<StatusPopover>(
                controller_, *popover_placement::maxHeight(kind, height), actions);
        case TopBarPopoverKind::Overflow:
            // Gets a function instead of a finished state, so that `refresh()` can read the
            // current values while the popover stays open.
            return Gtk::make_managed<OverflowPopover>([this] { return overflowState(); }, actions);
    }
    return nullptr;
}

// ---- Sheets -------------------------------------------------------------------------------

void RootView::present(SheetKind kind) {
    switch (kind) {
        case SheetKind::DebugBrief:
            // The sheet is built by the function passed in, which gives null when `screens_` has
            // no maker for it. A finished brief closes the sheet and then goes to the agent.
            debugSheet_.present(*this, [this]() -> Sheet* {
                if (!screens_.debugBrief) return nullptr;
                return screens_.debugBrief([this](std::string prompt) {
                    debugSheet_.close();
                    controller_->sendBriefToAgent(std::move(prompt));
                });
            });
            break;
        case SheetKind::Conversations:
            conversationsSheet_.present(*this, [this]() -> Sheet* {
                return screens_.conversations ? screens_.conversations() : nullptr;
            });
            break;
        case SheetKind::Palette:
            presentPalette();
            break;
    }
}

Gtk::Window* RootView::sheet(SheetKind kind) const {
    switch (kind) {
        case SheetKind::DebugBrief:
            return debugSheet_.get();
        case SheetKind::Conversations:
            return conversationsSheet_.get();
        case SheetKind::Palette:
            return palette_.get();
    }
    return nullptr;
}

CommandPaletteWindow* RootView::palette() const { return palette_.as<CommandPaletteWindow>(); }

void RootView::presentPalette() {
    palette_.present(*this, [this] {
        // Closing a popover hands the focus to its trigger, so it happens before the palette
        // window exists and takes the focus for its search field.
        closePopover();
        return Gtk::make_managed<CommandPaletteWindow>(
            CommandPaletteModel(controller_->paletteActions()),
            [this](const commands::Invocation& command) { runCommand(*this, command); });
    });
}

}  // namespace qv
