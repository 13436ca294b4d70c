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
    void snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) override;

private:
    OnScreenDrawing drawing_;
};

}  // namespace qv
