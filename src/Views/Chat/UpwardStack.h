#pragma once

#include <gtkmm/widget.h>

#include "Views/Chat/OnScreenBox.h"

namespace qv {

// A column that grows upwards: each child appended is placed above the others, and only what the
// scrolled view shows is drawn. GTK restyles every sibling after a child added in front of them
// (and their descendants), so prepending to a long column costs a frame hundreds of
// milliseconds; appending restyles only the newcomer.
class UpwardStack : public Gtk::Widget {
public:
    explicit UpwardStack(int spacing);
    ~UpwardStack() override;

    void append(Gtk::Widget& child);
    void remove(Gtk::Widget& child);
    void clear();
    bool empty() const { return get_first_child() == nullptr; }

protected:
    Gtk::SizeRequestMode get_request_mode_vfunc() const override;
    void measure_vfunc(Gtk::Orientation orientation, int forSize, int& minimum, int& natural,
                       int& minimumBaseline, int& naturalBaseline) const override;
    void size_allocate_vfunc(int width, int height, int baseline) override;
    void snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) override;
    void on_map() override;
    void on_unmap() override;

private:
    int spacing_;
    OnScreenDrawing drawing_;
};

}  // namespace qv
