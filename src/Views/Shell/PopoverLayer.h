#pragma once

#include <gtkmm/gestureclick.h>
#include <gtkmm/widget.h>
#include <sigc++/signal.h>

#include <optional>

#include "Controllers/Shell/TopBarPopoverKind.h"
#include "DesignSystem/Components/Animation.h"

namespace qv {

class TransformBin;

// Lies over the whole shell and draws the one open top-bar popover under its trigger. Closed,
// it is hidden (so nothing of a closed popover stays in the accessibility tree) and takes no
// clicks; open, a click anywhere outside the popover (the top bar included) asks to close.
class PopoverLayer : public Gtk::Widget {
public:
    PopoverLayer();
    ~PopoverLayer() override;

    // Shows `panel` (managed) for `kind` under `trigger`, replacing any open popover.
    void open(TopBarPopoverKind kind, Gtk::Widget& panel, Gtk::Widget& trigger);
    // Hides the popover; `animated` fades it out first.
    void close(bool animated = true);

    std::optional<TopBarPopoverKind> openKind() const { return kind_; }
    Gtk::Widget* panel() const { return panel_; }
    // Where the open panel sits, in layer coordinates.
    double panelX() const { return x_; }
    double panelY() const { return y_; }

    // A click outside the popover.
    sigc::signal<void()>& signalDismiss() { return dismiss_; }

protected:
    Gtk::SizeRequestMode get_request_mode_vfunc() const override;
    void measure_vfunc(Gtk::Orientation orientation, int forSize, int& minimum, int& natural,
                       int& minimumBaseline, int& naturalBaseline) const override;
    void size_allocate_vfunc(int width, int height, int baseline) override;

private:
    void place();
    void removePanel();

    std::optional<TopBarPopoverKind> kind_;
    TransformBin* bin_ = nullptr;
    Gtk::Widget* panel_ = nullptr;
    Gtk::Widget* trigger_ = nullptr;
    double x_ = 0;
    double y_ = 0;
    Glib::RefPtr<Gtk::GestureClick> click_;
    Animation transition_;
    sigc::signal<void()> dismiss_;
    sigc::connection destroyed_;
};

}  // namespace qv
