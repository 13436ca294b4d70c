#pragma once

#include <glibmm/refptr.h>
#include <sigc++/connection.h>

#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

typedef struct _GtkWindow GtkWindow;

namespace Gtk {
class NativeDialog;
class Widget;
class Window;
}  // namespace Gtk

namespace qv {

// Where a view (or the application) keeps the one window of a kind it has open: a sheet, an
// alert, the palette, a file picker, the settings window. A window owns itself and lives until it
// is closed or destroyed; the slot forgets it however it goes (closed, destroyed, gone with the
// window it stands over), destroys it when the slot itself goes, and runs what is tied to it only
// while it holds that very window.
class WindowSlot {
public:
    WindowSlot() = default;
    WindowSlot(const WindowSlot&) = delete;
    WindowSlot& operator=(const WindowSlot&) = delete;
    // Destroys the open window without running its onGone: whoever owns the slot is going.
    ~WindowSlot();

    // Brings the open window forward, or makes one (a null from make opens nothing) and presents
    // it modal over the window that holds `owner`, to go with that window. onGone runs once,
    // when the window is destroyed, however it goes; the slot has forgotten it by then.
    template <class Make>
    auto present(Gtk::Widget& owner, Make&& make, std::function<void()> onGone = {}) {
        return presentWith<std::remove_pointer_t<std::invoke_result_t<Make&>>>(
            rootOf(owner), true, make, std::move(onGone));
    }
    // As present, for a window of its own that stays when `over` (if any) closes: it is kept
    // over `over`, not modal.
    template <class Make>
    auto presentBeside(Gtk::Window* over, Make&& make, std::function<void()> onGone = {}) {
        return presentWith<std::remove_pointer_t<std::invoke_result_t<Make&>>>(over, false, make,
                                                                               std::move(onGone));
    }
    // Holds a window made in C (an alert), in place of the open one, which is destroyed first,
    // and presents it modal over the window that holds `owner`.
    void replace(Gtk::Widget& owner, GtkWindow* window, std::function<void()> onGone = {});
    // Shows a native file picker modal over the window that holds `owner`, unless one is open.
    // answered runs once with its response while the slot still holds it; the picker is let go
    // then, not kept hidden.
    void ask(Gtk::Widget& owner, const Glib::RefPtr<Gtk::NativeDialog>& picker,
             std::function<void(int response)> answered);

    // The open window; null while none is, and for a picker.
    Gtk::Window* get() const;
    GtkWindow* gobj() const { return window_; }
    template <typename T>
    T* as() const {
        return dynamic_cast<T*>(get());
    }
    bool empty() const { return window_ == nullptr && !picker_; }

    // `fn` made to do nothing once the window held now has gone, or the slot has.
    template <class Fn>
    auto tie(Fn fn) const {
        return [life = std::weak_ptr<const bool>(life_), fn = std::move(fn)](auto&&... args) {
            if (!life.expired()) fn(std::forward<decltype(args)>(args)...);
        };
    }

    // Closes the open window as its close button does.
    void close();
    // Destroys the open window now; its onGone runs.
    void destroyNow();
    // For a window closed from inside one of its own handlers: destroys it once that handler has
    // returned, before anything else runs. It is forgotten at once, and its onGone does not run.
    void dismissLater();
    // Lets the window go without touching it (it is closing itself); its onGone does not run.
    void forget();

private:
    template <class W, class Make>
    W* presentWith(Gtk::Window* over, bool modal, Make& make, std::function<void()> onGone) {
        if (Gtk::Window* open = get()) {
            raise(over);
            return dynamic_cast<W*>(open);
        }
        W* made = make();
        if (made) hold(rawWindow(*made), over, modal, std::move(onGone));
        return made;
    }
    static Gtk::Window* rootOf(Gtk::Widget& owner);
    static GtkWindow* rawWindow(Gtk::Window& window);
    void hold(GtkWindow* window, Gtk::Window* over, bool modal, std::function<void()> onGone);
    void raise(Gtk::Window* over);
    static void onDestroyed(WindowSlot* slot);

    GtkWindow* window_ = nullptr;
    unsigned long destroyed_ = 0;
    Glib::RefPtr<Gtk::NativeDialog> picker_;
    sigc::connection pickerAnswered_;
    std::function<void(int)> answered_;
    std::function<void()> onGone_;
    // Lives exactly as long as the slot holds the same window.
    std::shared_ptr<const bool> life_;
};

}  // namespace qv
