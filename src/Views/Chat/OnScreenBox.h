#pragma once

#include <gtkmm/box.h>
#include <sigc++/connection.h>

namespace qv {

// A box inside a scrolled view that draws only the children the view shows. A long transcript
// holds far more text than fits on screen, and drawing text is what a frame spends most on;
// children scrolled out of sight are left out of the frame and drawn again once they come back.
class OnScreenBox : public Gtk::Box {
public:
    explicit OnScreenBox(Gtk::Orientation orientation = Gtk::Orientation::VERTICAL,
                         int spacing = 0);
    ~OnScreenBox() override;

protected:
    void snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) override;
    void on_map() override;
    void on_unmap() override;

private:
    GtkWidget* viewport() const;

    sigc::connection scrolled_;
    sigc::connection resized_;
};

}  // namespace qv
