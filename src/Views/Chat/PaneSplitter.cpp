/*
 * Turns drags and arrow keys on a focusable strip into signals, without changing its own width
 * value. A drag emits the width at its start plus the pointer offset, then an end signal; a key
 * emits only a direction. The owner is expected to answer through setWidths, which stores the
 * width in effect and refreshes what assistive technology reads. Drawing is a plain background
 * with a rounded grip in the middle.
 */
#include "Views/Chat/PaneSplitter.h"

#include <gdk/gdkkeysyms.h>
#include <gdkmm/cursor.h>
#include <gtk/gtk.h>
#include <gtkmm/eventcontrollerkey.h>
#include <gtkmm/gesturedrag.h>
#include <sigc++/adaptors/track_obj.h>

#include "Controllers/Chat/SplitLayout.h"
#include "DesignSystem/Components/Accessible.h"
#include "DesignSystem/Components/DrawingSupport.h"
#include "DesignSystem/Theme.h"

namespace qv {

// The callback runs while GTK sets up the class, before any instance exists. For that, this base
// has to be constructed ahead of Gtk::Widget, and the class needs its own type name, as given to
// ObjectBase below.
SeparatorRoleClassInit::SeparatorRoleClassInit()
    : Glib::ExtraClassInit(+[](void* klass, void*) {
          gtk_widget_class_set_accessible_role(GTK_WIDGET_CLASS(klass),
                                               GTK_ACCESSIBLE_ROLE_SEPARATOR);
      }) {}

PaneSplitter::PaneSplitter()
    : Glib::ObjectBase("QvPaneSplitter"), SeparatorRoleClassInit(), Gtk::Widget() {
    set_focusable(true);
    set_can_focus(true);
    set_cursor(Gdk::Cursor::create("col-resize"));
    add_css_class("qv-pane-splitter");
    a11y::setLabel(*this, "Resize Agent and Preview panes");

    auto drag = Gtk::GestureDrag::create();
    drag->signal_drag_begin().connect(
        sigc::track_obj([this](double, double) { beginDrag(); }, *this));
    drag->signal_drag_update().connect(
        sigc::track_obj([this](double dx, double) { dragBy(dx); }, *this));
    drag->signal_drag_end().connect(sigc::track_obj(
        [this](double dx, double) {
            // The last offset is applied while the start width is still held, so the end signal
            // follows the final resize.
            dragBy(dx);
            endDrag();
        },
        *this));
    add_controller(drag);

    auto keys = Gtk::EventControllerKey::create();
    // Returning true stops the key from travelling further; other keys return false and pass on.
    // The closing false connects this handler ahead of the default one.
    keys->signal_key_pressed().connect(
        sigc::track_obj(
            [this](guint keyval, guint, Gdk::ModifierType) {
                if (keyval == GDK_KEY_Right || keyval == GDK_KEY_KP_Right) {
                    adjust(1);
                    return true;
                }
                if (keyval == GDK_KEY_Left || keyval == GDK_KEY_KP_Left) {
                    adjust(-1);
                    return true;
                }
                return false;
            },
            *this),
        false);
    add_controller(keys);
    updateAccessibleValue();
}

void PaneSplitter::setWidths(double chatWidth, double available) {
    if (chatWidth == chatWidth_ && available == available_) return;
    chatWidth_ = chatWidth;
    available_ = available;
    updateAccessibleValue();
}

void PaneSplitter::updateAccessibleValue() {
    // GTK 4.8 gives a custom widget no accessible Value; the description carries it too.
    const std::string text = SplitMetrics::valueText(chatWidth_);
    // When the space can't hold both minimums, the subtraction falls below the minimum chat width;
    // max then makes both ends of the range equal instead of inverting it.
    const double upper =
        std::max(SplitMetrics::kMinimumChat,
                 available_ - SplitMetrics::kMinimumPreview - SplitMetrics::kSplitterWidth);
    a11y::setRange(*this, SplitMetrics::kMinimumChat, upper, chatWidth_, text);
    a11y::setDescription(*this, text);
}

void PaneSplitter::adjust(int direction) { step_.emit(direction); }

void PaneSplitter::beginDrag() {
    // A click on the divider also gives it the keys.
    grab_focus();
    // Kept for the whole drag, because setWidths may change chatWidth_ meanwhile. From a start of
    // 400, offsets of 10 and then 25 ask for 410 and 425, not 435.
    if (!dragStart_) dragStart_ = chatWidth_;
}

void PaneSplitter::dragBy(double dx) {
    // Lets a drag update work without a prior beginDrag, starting from the width now in effect.
    if (!dragStart_) dragStart_ = chatWidth_;
    resize_.emit(*dragStart_ + dx);
}

void PaneSplitter::endDrag() {
    // Cleared before emitting, so handlers already see dragging() as false.
    dragStart_.reset();
    resizeEnded_.emit();
}

void PaneSplitter::measure_vfunc(Gtk::Orientation orientation, int, int& minimum, int& natural,
                                 int& minimumBaseline, int& naturalBaseline) const {
    // -1 tells GTK that the widget has no baseline.
    minimumBaseline = naturalBaseline = -1;
    if (orientation == Gtk::Orientation::HORIZONTAL) {
        minimum = natural = static_cast<int>(SplitMetrics::kSplitterWidth);
    } else {
        minimum = natural = static_cast<int>(SplitMetrics::kGripHeight);
    }
}

void PaneSplitter::snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) {
    const double width = get_width();
    const double height = get_height();
    GtkSnapshot* s = snapshot->gobj();
    drawing::fillRounded(s, Rect{0, 0, width, height}, 0,
                         drawing::resolve(Theme::adaptive(Theme::secondarySurface)));
    const double gripWidth = SplitMetrics::kGripWidth;
    const double gripHeight = SplitMetrics::kGripHeight;
    // Centres the grip: 4 wide in a 12-wide strip, it starts at x 4. A radius of half its width
    // rounds the ends fully.
    drawing::fillRounded(
        s, Rect{(width - gripWidth) / 2, (height - gripHeight) / 2, gripWidth, gripHeight},
        gripWidth / 2, drawing::resolve(Theme::adaptive(Theme::borderStrong)));
}

}  // namespace qv
