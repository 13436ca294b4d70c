/*
 * Places a control bar above a card whose split holds the page and, on request, the inspector, and
 * keeps them in step with one controller. Clicks go to the controller; its change signal comes
 * back through changed(), which redraws the part concerned and then the bar. The canvas, the empty
 * view and the inspector are managed widgets owned by the split, so the pointers to them must be
 * cleared whenever they are replaced. release() cuts what still points at this view and runs on
 * destroy or from the destructor.
 */
#include "Views/Preview/PreviewView.h"

#include <giomm/simpleactiongroup.h>
#include <glibmm/main.h>
#include <gtkmm/gesturedrag.h>
#include <gtkmm/image.h>
#include <gtkmm/spinner.h>
#include <sigc++/adaptors/track_obj.h>

#include <algorithm>

#include "Controllers/Preview/AuditController.h"
#include "Controllers/Preview/InspectorController.h"
#include "Controllers/Preview/PreviewRules.h"
#include "Controllers/Shared/ScreenGutter.h"
#include "DesignSystem/Components/Accessible.h"
#include "DesignSystem/Components/Badge.h"
#include "DesignSystem/Components/Decorative.h"
#include "DesignSystem/Components/LinkOpener.h"
#include "DesignSystem/Components/StateViews.h"
#include "DesignSystem/Components/SymbolIcon.h"
#include "Views/Preview/AuditSheet.h"
#include "Views/Preview/InspectorPanel.h"
#include "Views/Preview/PreviewCanvas.h"
#include "Views/Preview/PreviewControlBar.h"
#include "Views/Preview/SegmentedPicker.h"
#include "Views/Shared/Layout.h"
#include "Views/Shell/RunCommand.h"
#include "Web/WebEngine.h"

namespace qv {
namespace {

constexpr int kBarTop = 16;
constexpr int kBarBottom = 12;
constexpr int kCardBottom = 20;

void setIcon(Gtk::Button& button, const char* symbol) {
    button.set_child(*SymbolIcon::image(symbol, 15));
}

// The spinner replaces the button's icon as its child, so setIcon() must be called again to bring
// the icon back.
void setBusy(Gtk::Button& button) {
    auto* spinner = Gtk::make_managed<Gtk::Spinner>();
    spinner->set_size_request(15, 15);
    spinner->start();
    button.set_child(*spinner);
}

}  // namespace

PreviewView::PreviewView(std::shared_ptr<PreviewController> controller, bool embedded,
                         PreviewPages pages)
    : controller_(std::move(controller)),
      embedded_(embedded),
      pages_(std::move(pages)),
      card_(Gtk::Orientation::VERTICAL, 0),
      split_(Gtk::Orientation::VERTICAL) {
    a11y::layoutOnly(*this);
    a11y::layoutOnly(split_);
    add_css_class("qv-preview-view");
    bar_ = Gtk::make_managed<PreviewControlBar>();
    bar_->set_parent(*this);
    card_.set_parent(*this);
    card_.add_css_class(embedded_ ? "qv-preview-card" : "qv-preview-plain");
    card_.set_overflow(Gtk::Overflow::HIDDEN);
    // Neither child may be squeezed below its minimum, which is what makes the size requests set
    // in renderInspector() hold while the divider is dragged. Extra height goes to the page alone.
    split_.set_shrink_start_child(false);
    split_.set_shrink_end_child(false);
    split_.set_resize_start_child(true);
    split_.set_resize_end_child(false);
    split_.set_vexpand(true);
    card_.append(split_);
    if (!embedded_) {
        // The plain form has no address pill and no copy or open buttons.
        bar_->pill().set_visible(false);
        bar_->copyButton().set_visible(false);
        bar_->openButton().set_visible(false);
    }

    // The inspector keeps its height while the screen resizes: 260 when it opens, then what
    // the user drags it to. The split knows its own height only once it is allocated.
    maxPositionHandler_ = g_signal_connect_swapped(
        split_.gobj(), "notify::max-position",
        G_CALLBACK(+[](gpointer self) { static_cast<PreviewView*>(self)->placeInspector(); }),
        this);
    // The position also moves when the split is resized or placeInspector() sets it. Only a move
    // during a drag is the user's choice and is stored; with the split 700 high and the divider at
    // 500 that is 200, or the minimum if that is larger.
    positionHandler_ = g_signal_connect_swapped(
        split_.gobj(), "notify::position", G_CALLBACK(+[](gpointer self) {
            auto* view = static_cast<PreviewView*>(self);
            if (!view->draggingDivider_ || view->inspector_ == nullptr) return;
            view->inspectorHeight_ = std::max(
                kMinimumInspectorHeight, view->split_.get_height() - view->split_.get_position());
        }),
        this);
    // Watches the divider being dragged without taking the drag from the split.
    auto drag = Gtk::GestureDrag::create();
    // The capture phase sees the press before the split's own gestures do, so the flag is set by
    // the time the divider moves.
    drag->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
    drag->signal_drag_begin().connect([this](double, double) { draggingDivider_ = true; });
    drag->signal_drag_end().connect([this](double, double) { draggingDivider_ = false; });
    split_.add_controller(drag);

    auto& bar = *bar_;
    bar.copyButton().signal_clicked().connect(sigc::mem_fun(*this, &PreviewView::copyAddress));
    bar.openButton().signal_clicked().connect(sigc::mem_fun(*this, &PreviewView::openInBrowser));
    // The index counts into the same preset array from which the bar builds its segments, so the
    // two orders agree.
    bar.devicePicker().signalSelected().connect(
        [this](std::size_t index) { controller_->setDevice(kAllPreviewDevices[index]); });
    bar.badgesButton().signal_clicked().connect([this] { controller_->setShowInspector(true); });
    bar.action(PreviewControlBar::Audit).signal_clicked().connect([this] {
        controller_->runAudit();
    });
    bar.action(PreviewControlBar::Analyze).signal_clicked().connect([this] {
        controller_->analyzeWithAI();
    });
    // The screen's own action, which runs the window's by name: naming the window's would take
    // the button's sensitivity from a window, and the screen also shows where none carries it.
    auto actions = Gio::SimpleActionGroup::create();
    // Tying the slot to this view empties it when the view is destroyed, so an action group that
    // lives longer cannot call into it.
    actions->add_action(
        "debug",
        sigc::track_obj([this] { runCommand(*this, commands::plain(commands::kDebugCurrentSite)); },
                        *this));
    insert_action_group("preview", actions);
    // GTK looks the name up from the button through its parents, and finds the group inserted on
    // this view.
    bar.action(PreviewControlBar::Debug).set_action_name("preview.debug");
    bar.action(PreviewControlBar::Reload).signal_clicked().connect([this] {
        controller_->reload();
    });
    bar.action(PreviewControlBar::Inspector).signal_clicked().connect([this] {
        controller_->setShowInspector(!controller_->showInspector());
    });

    controllerConnection_ =
        controller_->signalChanged().connect(sigc::mem_fun(*this, &PreviewView::changed));
    if (const std::shared_ptr<InspectorController>& inspector = controller_->inspector()) {
        logsConnection_ = inspector->signalConsoleLogs().connect(
            sigc::mem_fun(*this, &PreviewView::scheduleBadges));
    }
    signal_map().connect(sigc::mem_fun(*this, &PreviewView::onMap));
    signal_unmap().connect(sigc::mem_fun(*this, &PreviewView::onUnmap));
    destroyed_ = signal_destroy().connect([this] { release(); });

    // The signals report later changes only, so the starting state is drawn once here. The preset
    // comes first, as renderContent() hands it to a new canvas.
    controller_->restoreDevice();
    renderContent();
    renderBar();
    renderBadges();
}

PreviewView::~PreviewView() {
    destroyed_.disconnect();
    release();
}

// Each step can be repeated, as this can run first on destroy and again from the destructor.
void PreviewView::release() {
    controllerConnection_.disconnect();
    logsConnection_.disconnect();
    controller_->setOnScreen(false);
    failedConnection_.disconnect();
    startedConnection_.disconnect();
    // The tick callback holds a bare pointer to this view, so a pending one must not outlive it.
    // Once the GTK object is gone, its tick callbacks have gone with it.
    if (badgeTick_ != 0 && gobj() != nullptr) {
        gtk_widget_remove_tick_callback(GTK_WIDGET(gobj()), badgeTick_);
        badgeTick_ = 0;
    }
    // These handlers hold bare pointers too, and the split could still report a position while it
    // is being taken down.
    for (gulong* handler : {&maxPositionHandler_, &positionHandler_}) {
        if (*handler != 0) g_signal_handler_disconnect(split_.gobj(), *handler);
        *handler = 0;
    }
    audit_.destroyNow();
    if (bar_ != nullptr && bar_->get_parent() != nullptr) bar_->unparent();
    // A null bar_ is what tells rendering, measuring and allocation that the view has been
    // released.
    bar_ = nullptr;
    if (card_.get_parent() != nullptr) card_.unparent();
}

void PreviewView::onMap() {
    // The preset is restored at each showing, not just at construction, and the bar is then
    // redrawn to match.
    controller_->restoreDevice();
    controller_->setOnScreen(true);
    renderBar();
}

void PreviewView::onUnmap() { controller_->setOnScreen(false); }

// Without a canvas the page's own changes are skipped here, and nothing is lost for the preset and
// the reload token: renderContent() reads both from the controller when it makes the next canvas.
void PreviewView::changed(PreviewController::Property property) {
    switch (property) {
        case PreviewController::Property::Device:
            if (canvas_ != nullptr) canvas_->setDevice(controller_->device());
            break;
        case PreviewController::Property::ReloadToken:
            if (canvas_ != nullptr) canvas_->webView().setReloadToken(controller_->reloadToken());
            break;
        case PreviewController::Property::LiveURL:
            renderContent();
            break;
        case PreviewController::Property::ShowInspector:
            renderInspector();
            break;
        case PreviewController::Property::Audit:
            renderAudit();
            break;
        case PreviewController::Property::LoadFailure:
            if (canvas_ != nullptr) {
                std::optional<std::pair<std::string, std::string>> failure;
                if (const auto& f = controller_->loadFailure()) {
                    failure = std::make_pair(f->message, f->address);
                }
                // An empty failure takes the error panel away, so the same call serves for a
                // failed load and for its clearing.
                canvas_->showFailure(failure, [this] { controller_->reload(); });
            }
            break;
        // These two show only on the bar, which is redrawn below after every change.
        case PreviewController::Property::Reloading:
        case PreviewController::Property::Auditing:
            break;
    }
    renderBar();
}

// Handles three cases: no address shows the empty view, an address with a canvas in place only
// changes that page's address, and an address without one builds a canvas and its page.
void PreviewView::renderContent() {
    const std::optional<std::string> url = controller_->liveURL();
    if (!url) {
        // These belong to the page that is about to go with its canvas.
        failedConnection_.disconnect();
        startedConnection_.disconnect();
        if (inspector_ != nullptr) {
            // Taking the inspector out of the split drops it, so the pointer is cleared along with
            // it. It needs a page beside it and cannot stay with the empty view.
            gtk_paned_set_end_child(split_.gobj(), nullptr);
            inspector_ = nullptr;
        }
        // The split still holds the canvas at this point and lets go of it when the empty view
        // takes its place below. If the empty view is already there, this pointer was null before.
        canvas_ = nullptr;
        if (empty_ == nullptr) {
            empty_ = Gtk::make_managed<EmptyStateView>(
                "eye.slash", "No live URL configured",
                "Set a homepage/live URL on the workspace to preview it here.", std::nullopt,
                std::function<void()>(), true);
            empty_->add_css_class("qv-preview-empty");
            empty_->set_vexpand(true);
            empty_->set_hexpand(true);
            // Replacing the page ends its web view.
            split_.set_start_child(*empty_);
        }
        return;
    }
    if (canvas_ != nullptr) {
        // The web view and the connections to its signals are kept, so they need no setting up
        // again.
        canvas_->webView().setUrl(*url);
        return;
    }
    // The old empty view stays in the split until the canvas replaces it below; only the pointer
    // is dropped here.
    empty_ = nullptr;
    // The page maker must return a page, as the result is used at once.
    canvas_ = Gtk::make_managed<PreviewCanvas>(*pages_(*url, controller_->reloadToken()),
                                               controller_->inspector());
    canvas_->setDevice(controller_->device());
    split_.set_start_child(*canvas_);
    failedConnection_ = canvas_->webView().signalLoadFailed().connect(
        [this](const std::string& message, const std::string& address) {
            controller_->pageLoadFailed(message, address);
        });
    startedConnection_ =
        canvas_->webView().signalLoadStarted().connect([this] { controller_->pageLoadStarted(); });
    // The inspector may have been switched on while there was no page to put it under, so it is
    // brought in now.
    renderInspector();
}

void PreviewView::renderInspector() {
    // The controller's wish alone is not enough: a page must be there too. The wish itself is left
    // as it is, so the inspector returns with the next page.
    const bool show = controller_->showInspector() && canvas_ != nullptr;
    if (!show) {
        if (inspector_ != nullptr) {
            gtk_paned_set_end_child(split_.gobj(), nullptr);
            inspector_ = nullptr;
        }
        // The minimum height protects the page only from the inspector's divider, so it is lifted
        // once the inspector is gone.
        if (canvas_ != nullptr) canvas_->set_size_request(-1, -1);
        return;
    }
    // An open panel is left alone, which keeps its tab and the height it was dragged to.
    if (inspector_ != nullptr) return;
    // A fresh panel each time: it opens on its console tab.
    inspector_ = Gtk::make_managed<InspectorPanel>(controller_->inspector());
    inspector_->set_size_request(-1, kMinimumInspectorHeight);
    canvas_->set_size_request(-1, kMinimumCanvasHeight);
    split_.set_end_child(*inspector_);
    // Each opening starts again from the ideal height; a height dragged earlier is not carried
    // over.
    inspectorHeight_ = kIdealInspectorHeight;
    // Before the split has a size this does nothing, and the max-position handler calls it again
    // once there is one.
    placeInspector();
}

void PreviewView::placeInspector() {
    if (inspector_ == nullptr) return;
    // The largest position leaves the inspector its minimum; the ideal one its height.
    const int max = split_.property_max_position().get_value();
    if (max <= 0 || split_.get_height() <= 0) return;
    // The position is measured from the top, so the wanted inspector height is taken from the
    // split's. With a split of 800 and 260 wanted the divider goes to 540, within the limits on
    // either side.
    split_.set_position(
        std::clamp(split_.get_height() - inspectorHeight_, kMinimumCanvasHeight, max));
}

AuditSheet* PreviewView::auditSheet() { return audit_.as<AuditSheet>(); }

void PreviewView::renderAudit() {
    if (!controller_->showAudit()) {
        if (audit_.get()) {
            // "Fix with AI" closes the sheet from inside its own button's handler.
            auditController_.reset();
            audit_.dismissLater();
        }
        return;
    }
    // New findings go into the sheet already open, so a second audit does not put a second sheet
    // over the first.
    if (audit_.get()) {
        auditController_->setFindings(controller_->auditIssues(), controller_->addressText());
        return;
    }
    // Must be set before present(), whose builder hands it to the sheet.
    auditController_ = controller_->makeAudit();
    Sheet* sheet =
        audit_.present(*this, [this] { return layout::make<AuditSheet>(auditController_); });
    sheet->signal_close_request().connect(
        [this] {
            // Closing by the button, Escape or the window frame: the sheet goes away.
            audit_.forget();
            // The sheet is forgotten before the controller hears of the closing. If closeAudit()
            // reports a change, renderAudit() then has no sheet to dismiss a second time.
            auditController_.reset();
            controller_->closeAudit();
            // False lets the window carry on with its own closing.
            return false;
        },
        false);
}

void PreviewView::renderBar() {
    if (bar_ == nullptr) return;
    PreviewControlBar& bar = *bar_;
    const std::optional<std::string> url = controller_->liveURL();
    // One class is removed as the other is added, so the lock carries exactly one of the two
    // however often this runs.
    bar.lock().remove_css_class(url ? "qv-lock-muted" : "qv-lock-live");
    bar.lock().add_css_class(url ? "qv-lock-live" : "qv-lock-muted");
    // The address is page-independent but user-typed: plain text.
    bar.address().set_text(url ? *url : "No live URL");
    a11y::setLabel(bar.pill(), "Preview address: " + (url ? *url : std::string("none")));
    bar.copyButton().set_sensitive(url.has_value());
    bar.openButton().set_sensitive(url.has_value());
    for (std::size_t i = 0; i < kAllPreviewDevices.size(); ++i) {
        if (kAllPreviewDevices[i] == controller_->device()) bar.devicePicker().setSelected(i);
    }

    const bool canRead = controller_->canReadPage();
    Gtk::Button& audit = bar.action(PreviewControlBar::Audit);
    // Stays enabled while an audit runs: a second click starts a second audit.
    audit.set_sensitive(canRead);
    // The button's child is replaced on each redraw, so this one test covers both the start and
    // the end of an audit.
    if (controller_->isAuditing()) {
        setBusy(audit);
    } else {
        setIcon(audit, "checkmark.shield");
    }
    bar.action(PreviewControlBar::Analyze).set_sensitive(canRead);

    Gtk::Button& reload = bar.action(PreviewControlBar::Reload);
    reload.set_sensitive(controller_->canReload());
    // Only when it changes: each new tooltip text makes GTK look for the tooltip under the
    // pointer again.
    const char* help = controller_->isReloading() ? "Reloading preview" : "Reload preview";
    if (reload.get_tooltip_text() != help) reload.set_tooltip_text(help);
    if (controller_->isReloading()) {
        setBusy(reload);
    } else {
        setIcon(reload, "arrow.clockwise");
    }

    Gtk::Button& inspector = bar.action(PreviewControlBar::Inspector);
    const bool shown = controller_->showInspector();
    setIcon(inspector, shown ? "wand.and.rays.inverse" : "wand.and.rays");
    if (shown) {
        inspector.add_css_class("qv-bar-button-on");
    } else {
        inspector.remove_css_class("qv-bar-button-on");
    }
}

void PreviewView::scheduleBadges() {
    // A pending tick already covers this line, as the counts are read only when it runs.
    if (badgeTick_ != 0) return;
    // Counted once per frame, however many lines arrived.
    badgeTick_ = gtk_widget_add_tick_callback(
        GTK_WIDGET(gobj()),
        [](GtkWidget*, GdkFrameClock*, gpointer self) -> gboolean {
            auto* view = static_cast<PreviewView*>(self);
            // Cleared before the counting, so that a line arriving meanwhile can ask for another
            // frame.
            view->badgeTick_ = 0;
            view->renderBadges();
            return G_SOURCE_REMOVE;
        },
        this, nullptr);
}

void PreviewView::renderBadges() {
    const std::shared_ptr<InspectorController>& inspector = controller_->inspector();
    if (bar_ == nullptr || !inspector) return;
    // Brings the counts up to date and so must come before they are read.
    inspector->countConsole();
    const int errors = inspector->consoleErrors();
    const int warnings = inspector->consoleWarnings();
    // Rebuilding the badges is skipped when neither count has moved, as when only plain lines
    // arrived.
    if (errors == shownErrors_ && warnings == shownWarnings_) return;
    shownErrors_ = errors;
    shownWarnings_ = warnings;
    Gtk::Box& row = bar_->badgeRow();
    while (Gtk::Widget* child = row.get_first_child()) row.remove(*child);
    // A count of zero gets no badge: 2 errors and 0 warnings give one badge, and 0 of each hides
    // the button.
    if (errors >= 1) {
        row.append(*Gtk::make_managed<Badge>(std::to_string(errors),
                                             std::string("xmark.octagon.fill"),
                                             Theme::adaptive(Theme::danger), std::nullopt));
    }
    if (warnings >= 1) {
        row.append(*Gtk::make_managed<Badge>(std::to_string(warnings),
                                             std::string("exclamationmark.triangle.fill"),
                                             Theme::adaptive(Theme::warning), std::nullopt));
    }
    // With neither, nothing takes the badges' place.
    bar_->badgesButton().set_visible(errors >= 1 || warnings >= 1);
}

void PreviewView::copyAddress() {
    const std::optional<std::string> url = controller_->liveURL();
    if (!url) return;
    get_clipboard()->set_text(*url);
}

void PreviewView::openInBrowser() {
    // Read again at the click, so the address opened is the current one and a missing one does
    // nothing.
    const std::optional<std::string> url = controller_->liveURL();
    if (!url) return;
    link_opener::open(*this, *url,
                      [this](const std::string& message) { controller_->reportFailure(message); });
}

Gtk::SizeRequestMode PreviewView::get_request_mode_vfunc() const {
    // Width and height are asked for independently, which is why measure_vfunc() ignores the size
    // given for the other direction.
    return Gtk::SizeRequestMode::CONSTANT_SIZE;
}

void PreviewView::measure_vfunc(Gtk::Orientation orientation, int, int& minimum, int& natural,
                                int& minimumBaseline, int& naturalBaseline) const {
    minimumBaseline = naturalBaseline = -1;
    minimum = natural = 0;
    if (bar_ == nullptr) return;
    int barMin = 0, barNat = 0, cardMin = 0, cardNat = 0, b1 = -1, b2 = -1;
    bar_->measure(orientation, -1, barMin, barNat, b1, b2);
    card_.measure(orientation, -1, cardMin, cardNat, b1, b2);
    // Bar and card lie one above the other, so the wider of them sets the width, while their
    // heights add up.
    if (orientation == Gtk::Orientation::HORIZONTAL) {
        const int inset = embedded_ ? 2 * 20 : 2 * 20;
        minimum = std::max(barMin, cardMin) + inset;
        natural = std::max(barNat, cardNat) + inset;
    } else {
        // The margins come to 16 + 12 + 20 = 48 when embedded and 28 in the plain form, whose card
        // reaches the bottom edge.
        const int extra = kBarTop + kBarBottom + (embedded_ ? kCardBottom : 0);
        minimum = barMin + cardMin + extra;
        natural = barNat + cardNat + extra;
    }
}

// The bar gets its natural height and the card what is left. Embedded at 1000 by 800, with a
// gutter of 20 and a bar 40 high, the bar is 960 wide, the card starts at 16 + 40 + 12 = 68 and is
// 800 - 68 - 20 = 712 high. In the plain form the card is 1000 wide and 732 high.
void PreviewView::size_allocate_vfunc(int width, int height, int) {
    if (bar_ == nullptr) return;
    gutter_ = screenGutter(width);
    const int inset = static_cast<int>(gutter_);
    int barMin = 0, barNat = 0, cardMin = 0, cardNat = 0, b1 = -1, b2 = -1;
    const int barWidth = std::max(0, width - 2 * inset);
    bar_->measure(Gtk::Orientation::VERTICAL, barWidth, barMin, barNat, b1, b2);
    bar_->size_allocate(Gdk::Rectangle(inset, kBarTop, barWidth, barNat), -1);
    const int top = kBarTop + barNat + kBarBottom;
    const int cardWidth = embedded_ ? barWidth : width;
    const int cardX = embedded_ ? inset : 0;
    const int cardHeight = std::max(0, height - top - (embedded_ ? kCardBottom : 0));
    card_.measure(Gtk::Orientation::VERTICAL, cardWidth, cardMin, cardNat, b1, b2);
    // GTK expects a child to get at least its minimum, so on a screen that is too low the card
    // keeps its minimum height and runs past the bottom.
    card_.size_allocate(Gdk::Rectangle(cardX, top, cardWidth, std::max(cardHeight, cardMin)), -1);
}

}  // namespace qv
