#pragma once

#include <gtkmm/widget.h>
#include <sigc++/connection.h>

namespace qv {

// Holds one child and fills itself with it. Widgets that hold one child derive from it for the
// parenting: GTK may finalize a widget before gtkmm deletes the object, so the child is let go
// when the widget is destroyed as well as in the destructor, and forgotten if it goes first.
class SingleChildBin : public Gtk::Widget {
public:
    SingleChildBin();
    ~SingleChildBin() override;

    void setChild(Gtk::Widget* child);
    Gtk::Widget* child() const { return child_; }

protected:
    Gtk::SizeRequestMode get_request_mode_vfunc() const override;
    void measure_vfunc(Gtk::Orientation orientation, int forSize, int& minimum, int& natural,
                       int& minimumBaseline, int& naturalBaseline) const override;
    void size_allocate_vfunc(int width, int height, int baseline) override;

    Gtk::Widget* child_ = nullptr;

private:
    sigc::connection destroyed_;
    sigc::connection childGone_;
};

}  // namespace qv
