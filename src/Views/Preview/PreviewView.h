#pragma once

#include <gtkmm/box.h>
#include <gtkmm/paned.h>
#include <gtkmm/widget.h>

#include <memory>

#include "Controllers/Preview/PreviewController.h"
#include "Views/Preview/PreviewPages.h"
#include "Views/Shared/WindowSlot.h"

namespace qv {

class AuditController;
class AuditSheet;
class EmptyStateView;
class InspectorPanel;
class PreviewCanvas;
class PreviewControlBar;

// The preview screen: the active site's live page at a preset, with its command row, the
// inspector under the page, the audit sheet and the hand-offs to the agent. The embedded form
// insets row and page by the screen's gutter and draws the page on a rounded card; the plain form
// shows the page edge to edge with the row above it.
class PreviewView : public Gtk::Widget {
public:
    // `pages` makes the web view each time a page comes on screen.
    PreviewView(std::shared_ptr<PreviewController> controller, bool embedded, PreviewPages pages);
    ~PreviewView() override;

    PreviewController& controller() { return *controller_; }
    PreviewControlBar& bar() { return *bar_; }
    // Each is null while it is not shown.
    PreviewCanvas* canvas() { return canvas_; }
    InspectorPanel* inspector() { return inspector_; }
    EmptyStateView* emptyState() { return empty_; }
    AuditSheet* auditSheet();

    double gutter() const { return gutter_; }
    // The console counts the badges show.
    int shownErrors() const { return shownErrors_; }
    int shownWarnings() const { return shownWarnings_; }

    static constexpr int kIdealInspectorHeight = 260;
    static constexpr int kMinimumInspectorHeight = 180;
    static constexpr int kMinimumCanvasHeight = 320;

protected:
    Gtk::SizeRequestMode get_request_mode_vfunc() const override;
    void measure_vfunc(Gtk::Orientation orientation, int forSize, int& minimum, int& natural,
                       int& minimumBaseline, int& naturalBaseline) const override;
    void size_allocate_vfunc(int width, int height, int baseline) override;

private:
    void changed(PreviewController::Property property);
    void renderBar();
    void renderContent();
    void renderInspector();
    void placeInspector();
    void renderAudit();
    void scheduleBadges();
    void renderBadges();
    void onMap();
    void onUnmap();
    void copyAddress();
    void openInBrowser();
    void release();

    std::shared_ptr<PreviewController> controller_;
    bool embedded_;
    PreviewPages pages_;
    PreviewControlBar* bar_ = nullptr;
    Gtk::Box card_;
    Gtk::Paned split_;
    PreviewCanvas* canvas_ = nullptr;
    InspectorPanel* inspector_ = nullptr;
    EmptyStateView* empty_ = nullptr;
    WindowSlot audit_;
    std::shared_ptr<AuditController> auditController_;
    int inspectorHeight_ = kIdealInspectorHeight;
    bool draggingDivider_ = false;
    double gutter_ = 20;

    int shownErrors_ = -1;
    int shownWarnings_ = -1;
    guint badgeTick_ = 0;

    sigc::connection controllerConnection_;
    sigc::connection logsConnection_;
    sigc::connection failedConnection_;
    sigc::connection startedConnection_;
    sigc::connection destroyed_;
    gulong maxPositionHandler_ = 0;
    gulong positionHandler_ = 0;
};

}  // namespace qv
