#pragma once

#include <gtk/gtk.h>
#include <gtkmm.h>

#include <chrono>
#include <string>
#include <vector>

#include "Support/RunUntilDone.h"

namespace qv::test {

// A borderless window of a fixed size that shows one widget, so layouts can be checked at the
// widths where they change.
class SizedWindow {
public:
    SizedWindow(int width, int height) {
        window_.set_decorated(false);
        window_.set_default_size(width, height);
    }
    ~SizedWindow() {
        window_.unset_child();
        window_.destroy();
        spinFor(std::chrono::milliseconds(10));
    }

    // Shows the widget and waits until it has been given its size.
    void show(Gtk::Widget& widget) {
        window_.set_child(widget);
        window_.present();
        spinUntil([&] { return widget.get_width() > 0 && widget.get_mapped(); },
                  std::chrono::seconds(5));
        settle();
    }

    void resize(int width, int height) {
        window_.set_default_size(width, height);
        settle();
    }

    // Lets pending layout and drawing run.
    static void settle() {
        for (int i = 0; i < 5; ++i) {
            spinFor(std::chrono::milliseconds(20));
        }
    }

    Gtk::Window& window() { return window_; }

private:
    Gtk::Window window_;
};

inline int minimumWidth(const Gtk::Widget& widget) {
    int min = 0, nat = 0, b1 = -1, b2 = -1;
    widget.measure(Gtk::Orientation::HORIZONTAL, -1, min, nat, b1, b2);
    return min;
}

// Every label text below a widget that is drawn (mapped), in tree order.
inline void collectTexts(GtkWidget* widget, std::vector<std::string>& out, bool mappedOnly) {
    if (mappedOnly && !gtk_widget_get_mapped(widget)) return;
    if (GTK_IS_LABEL(widget)) out.emplace_back(gtk_label_get_text(GTK_LABEL(widget)));
    for (GtkWidget* child = gtk_widget_get_first_child(widget); child != nullptr;
         child = gtk_widget_get_next_sibling(child)) {
        collectTexts(child, out, mappedOnly);
    }
}

inline std::vector<std::string> shownTexts(Gtk::Widget& widget) {
    std::vector<std::string> out;
    collectTexts(widget.gobj(), out, true);
    return out;
}

inline bool showsText(Gtk::Widget& widget, const std::string& text) {
    for (const std::string& shown : shownTexts(widget)) {
        if (shown == text) return true;
    }
    return false;
}

}  // namespace qv::test

#include "DesignSystem/Components/ButtonStyles.h"
#include "DesignSystem/Components/ThemeCssProvider.h"

namespace qv::test {

// The token, component and preview rules the running application loads, so sizes are real.
inline void installPreviewStyles() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    ThemeCssProvider::install();
    installComponentStyles();
    auto provider = Gtk::CssProvider::create();
    provider->load_from_resource("/app/quorvane/Quorvane/css/preview.css");
    Gtk::StyleContext::add_provider_for_display(Gdk::Display::get_default(), provider,
                                                GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}

}  // namespace qv::test

namespace qv::test {

// Runs what pressing Escape in the window runs: the action of its Escape shortcut, if it has one.
inline bool pressEscape(Gtk::Window& window) {
    GListModel* controllers = gtk_widget_observe_controllers(GTK_WIDGET(window.gobj()));
    GtkShortcutTrigger* escape = gtk_keyval_trigger_new(GDK_KEY_Escape, GdkModifierType(0));
    bool pressed = false;
    for (guint i = 0; i < g_list_model_get_n_items(controllers) && !pressed; ++i) {
        auto* controller = static_cast<GObject*>(g_list_model_get_item(controllers, i));
        if (GTK_IS_SHORTCUT_CONTROLLER(controller)) {
            GListModel* shortcuts = G_LIST_MODEL(controller);
            for (guint j = 0; j < g_list_model_get_n_items(shortcuts) && !pressed; ++j) {
                auto* shortcut = static_cast<GtkShortcut*>(g_list_model_get_item(shortcuts, j));
                if (gtk_shortcut_trigger_equal(gtk_shortcut_get_trigger(shortcut), escape)) {
                    gtk_shortcut_action_activate(gtk_shortcut_get_action(shortcut),
                                                 GTK_SHORTCUT_ACTION_EXCLUSIVE,
                                                 GTK_WIDGET(window.gobj()), nullptr);
                    pressed = true;
                }
                g_object_unref(shortcut);
            }
        }
        g_object_unref(controller);
    }
    g_object_unref(escape);
    g_object_unref(controllers);
    return pressed;
}

}  // namespace qv::test

namespace qv::test {

// A click, at once: activate() would press the button and report the click only later.
inline void click(Gtk::Button& button) { g_signal_emit_by_name(button.gobj(), "clicked"); }

}  // namespace qv::test

namespace qv::test {

// Where a widget's border box lies in another widget's coordinates.
inline graphene_rect_t boundsIn(Gtk::Widget& widget, Gtk::Widget& target) {
    graphene_rect_t bounds{};
    if (!gtk_widget_compute_bounds(widget.gobj(), target.gobj(), &bounds)) return {};
    return bounds;
}

}  // namespace qv::test
