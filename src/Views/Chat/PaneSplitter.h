#pragma once

#include <glibmm/extraclassinit.h>
#include <gtkmm/widget.h>
#include <sigc++/signal.h>

#include <optional>

namespace qv {

// Gives the splitter's class the separator role, which GTK takes only at class creation.
class SeparatorRoleClassInit : public Glib::ExtraClassInit {
protected:
    SeparatorRoleClassInit();
};

// The divider between the chat and the preview: drag it, or move it with Left and Right when it
// has focus. It reports widths; the agent screen clamps and stores them.
class PaneSplitter : public SeparatorRoleClassInit, public Gtk::Widget {
public:
    PaneSplitter();

    // The chat width now in effect and the whole width, for its accessible value and drags.
    void setWidths(double chatWidth, double available);
    double chatWidth() const { return chatWidth_; }
    bool dragging() const { return dragStart_.has_value(); }

    // A new, unclamped chat width wanted by a drag or a key.
    sigc::signal<void(double)>& signalResize() { return resize_; }
    // A drag ended (the moment to persist the width).
    sigc::signal<void()>& signalResizeEnded() { return resizeEnded_; }
    // A key asked for one step: +1 wider chat, -1 narrower.
    sigc::signal<void(int)>& signalStep() { return step_; }

    // Keyboard adjustment: +1 for Right (wider chat), -1 for Left.
    void adjust(int direction);
    void beginDrag();
    void dragBy(double dx);
    void endDrag();

protected:
    void measure_vfunc(Gtk::Orientation orientation, int forSize, int& minimum, int& natural,
                       int& minimumBaseline, int& naturalBaseline) const override;
    void snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) override;

private:
    void updateAccessibleValue();

    double chatWidth_ = 0;
    double available_ = 0;
    std::optional<double> dragStart_;
    sigc::signal<void(double)> resize_;
    sigc::signal<void()> resizeEnded_;
    sigc::signal<void(int)> step_;
};

}  // namespace qv
