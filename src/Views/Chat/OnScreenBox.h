#pragma once

#include <gtkmm/box.h>
#include <gtkmm/snapshot.h>
#include <sigc++/connection.h>

namespace qv {

// Draws only the children of a widget inside a scrolled view that the view shows. A long
// transcript holds far more text than fits on screen, and drawing text is what a frame spends
// most on; children scrolled out of sight are left out of the frame and drawn again once they
// come back.
class OnScreenDrawing {
public:
    ~OnScreenDrawing();
    // From the owner's map and unmap: what is on screen changes with the scroll position and the
    // view's size, not with the owner.
    void attach(Gtk::Widget& owner);
    void detach();
    void snapshot(Gtk::Widget& owner, const Glib::RefPtr<Gtk::Snapshot>& snapshot) const;

private:
    sigc::connection scrolled_;
    sigc::connection resized_;
};

// A box that draws only the children its scrolled view shows.
class OnScreenBox : public Gtk::Box {
public:
    explicit OnScreenBox(Gtk::Orientation orientation = Gtk::Orientation::VERTICAL,
                         int spacing = 0);

protected:
    void snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) override;
    void on_map() override;
    void on_unmap() override;

private:
    OnScreenDrawing drawing_;
};

}  // namespace qv
