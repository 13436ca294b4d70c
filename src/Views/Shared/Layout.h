#pragma once

#include <glib-object.h>
#include <gtkmm/builder.h>
#include <gtkmm/window.h>

#include <string>
#include <type_traits>
#include <utility>

namespace qv::layout {

// The builder of one layout file under resources/ui, by its file name ("MemorySheet.ui").
Glib::RefPtr<Gtk::Builder> load(const char* file);

[[noreturn]] void failMissing(const char* id);

// A widget of class W whose widget tree is the object "root" of W's layout file (W::kLayout),
// built with W(cobject, builder, args...). It is owned as one from Gtk::make_managed would be: a
// window lives until it is closed or deleted, any other widget until its parent lets it go.
template <typename W, typename... Args>
W* make(Args&&... args) {
    Glib::RefPtr<Gtk::Builder> builder = load(W::kLayout);
    W* widget = Gtk::Builder::get_widget_derived<W>(builder, "root", std::forward<Args>(args)...);
    if constexpr (!std::is_base_of_v<Gtk::Window, W>) {
        // The builder holds the only reference and lets it go with itself; hand it on floating,
        // as a new widget is, for the parent to sink.
        g_object_ref(widget->gobj());
        g_object_force_floating(G_OBJECT(widget->gobj()));
    }
    return Gtk::manage(widget);
}

// The object `id` of a layout, as T; aborts when the layout lacks it, which is a fault of the
// layout file, not of the user.
template <typename T>
T& part(const Glib::RefPtr<Gtk::Builder>& builder, const char* id) {
    T* found = builder->get_widget<T>(id);
    if (!found) failMissing(id);
    return *found;
}

}  // namespace qv::layout
