#include "Views/Shared/WindowSlot.h"

#include <glibmm/main.h>
#include <gtkmm/nativedialog.h>
#include <gtkmm/window.h>

#include <utility>

#include "Platform/Core/GObjectPtr.h"

namespace qv {

WindowSlot::~WindowSlot() {
    GtkWindow* window = window_;
    Glib::RefPtr<Gtk::NativeDialog> picker = picker_;
    forget();
    if (window) gtk_window_destroy(window);
    if (picker) picker->hide();
}

Gtk::Window* WindowSlot::rootOf(Gtk::Widget& owner) {
    return dynamic_cast<Gtk::Window*>(owner.get_root());
}

GtkWindow* WindowSlot::rawWindow(Gtk::Window& window) { return window.gobj(); }

Gtk::Window* WindowSlot::get() const { return window_ ? Glib::wrap(window_) : nullptr; }

void WindowSlot::replace(Gtk::Widget& owner, GtkWindow* window, std::function<void()> onGone) {
    destroyNow();
    if (window) hold(window, rootOf(owner), true, std::move(onGone));
}

void WindowSlot::hold(GtkWindow* window, Gtk::Window* over, bool modal,
                      std::function<void()> onGone) {
    window_ = window;
    onGone_ = std::move(onGone);
    life_ = std::make_shared<const bool>(true);
    if (over) gtk_window_set_transient_for(window, over->gobj());
    if (modal) gtk_window_set_modal(window, TRUE);
    // Placed over that window, it goes with it; a window of its own outlives it.
    gtk_window_set_destroy_with_parent(window, modal);
    destroyed_ =
        g_signal_connect_swapped(window, "destroy", G_CALLBACK(&WindowSlot::onDestroyed), this);
    gtk_window_present(window);
}

void WindowSlot::raise(Gtk::Window* over) {
    // A window of its own follows the window it was asked from this time.
    if (over && !gtk_window_get_modal(window_)) {
        gtk_window_set_transient_for(window_, over->gobj());
    }
    gtk_window_present(window_);
}

void WindowSlot::onDestroyed(WindowSlot* slot) {
    std::function<void()> onGone = std::move(slot->onGone_);
    slot->forget();
    if (onGone) onGone();
}

void WindowSlot::ask(Gtk::Widget& owner, const Glib::RefPtr<Gtk::NativeDialog>& picker,
                     std::function<void(int)> answered) {
    if (!empty() || !picker) return;
    picker_ = picker;
    answered_ = std::move(answered);
    life_ = std::make_shared<const bool>(true);
    if (Gtk::Window* over = rootOf(owner)) picker->set_transient_for(*over);
    picker->set_modal(true);
    pickerAnswered_ = picker->signal_response().connect([this](int response) {
        Glib::RefPtr<Gtk::NativeDialog> held = picker_;
        std::function<void(int)> answer = std::move(answered_);
        if (answer) answer(response);
        if (picker_ == held) forget();
        // Let go, not kept hidden: without a portal its dialog would stay among the windows
        // hidden, and GTK 4.8 crashes when a screen reader reaches a hidden last window.
        held->hide();
    });
    picker->show();
}

void WindowSlot::close() {
    if (window_) gtk_window_close(window_);
}

void WindowSlot::destroyNow() {
    if (!window_) return;
    // Forgotten first: a window that something else still holds a reference to (a signal on it
    // being emitted) is destroyed only once that reference goes, and the slot may hold another
    // window by then.
    GtkWindow* window = window_;
    std::function<void()> onGone = std::move(onGone_);
    forget();
    gtk_window_destroy(window);
    if (onGone) onGone();
}

void WindowSlot::dismissLater() {
    if (!window_) return;
    auto window = gobj::retain(window_);
    forget();
    // Not hidden first: GTK 4.8 answers a screen reader that asks for a window past the last
    // shown one with the last window in its list, and crashes when that window is hidden. A
    // window destroyed some other way before the idle runs is left as it is.
    Glib::signal_idle().connect_once([window] { gtk_window_destroy(window.get()); },
                                     Glib::PRIORITY_HIGH);
}

void WindowSlot::forget() {
    if (window_ && destroyed_ != 0) g_signal_handler_disconnect(window_, destroyed_);
    destroyed_ = 0;
    window_ = nullptr;
    pickerAnswered_.disconnect();
    picker_.reset();
    answered_ = nullptr;
    onGone_ = nullptr;
    life_.reset();
}

}  // namespace qv
