#pragma once

#include <glib-object.h>
#include <gtkmm/window.h>

#include <type_traits>

namespace qv::test {

// Holds a managed widget that has no parent (one from layout::make, say) for a test's scope:
// a window is destroyed at the end unless it closed itself before, any other widget let go.
template <typename W>
class Owned {
public:
    explicit Owned(W* widget) : widget_(widget) {
        if constexpr (std::is_base_of_v<Gtk::Window, W>) {
            g_object_weak_ref(G_OBJECT(widget_->gobj()), &Owned::forget, this);
        } else {
            g_object_ref_sink(widget_->gobj());
        }
    }
    ~Owned() {
        if (!widget_) return;
        if constexpr (std::is_base_of_v<Gtk::Window, W>) {
            g_object_weak_unref(G_OBJECT(widget_->gobj()), &Owned::forget, this);
            widget_->destroy();
        } else {
            g_object_unref(widget_->gobj());
        }
    }
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;

    W* operator->() const { return widget_; }
    W& operator*() const { return *widget_; }
    W* get() const { return widget_; }

private:
    static void forget(gpointer self, GObject*) { static_cast<Owned*>(self)->widget_ = nullptr; }

    W* widget_;
};

}  // namespace qv::test
