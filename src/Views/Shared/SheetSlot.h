#pragma once

#include <sigc++/connection.h>

#include <functional>

namespace Gtk {
class Widget;
}

namespace qv {

class Sheet;

// Where a view keeps the one sheet it has open. A sheet's window owns itself (it lives until it is
// closed or destroyed), so the slot holds only a pointer and lets go of it when the window goes.
class SheetSlot {
public:
    SheetSlot() = default;
    SheetSlot(const SheetSlot&) = delete;
    SheetSlot& operator=(const SheetSlot&) = delete;
    // Destroys the open sheet without running its onGone: the view that owns the slot is going.
    ~SheetSlot();

    // Brings the open sheet forward, or makes one (a null from make opens nothing), attaches it
    // to the window that holds `owner` and presents it. onGone runs once, when that sheet is
    // destroyed, however it goes; the slot has forgotten it by then.
    Sheet* present(Gtk::Widget& owner, const std::function<Sheet*()>& make,
                   std::function<void()> onGone = {});

    Sheet* get() const { return sheet_; }
    template <typename T>
    T* as() const {
        return dynamic_cast<T*>(sheet_);
    }

    // Closes the open sheet as its close button does.
    void close();
    // Destroys the open sheet now; its onGone runs.
    void destroyNow();
    // For a sheet closed from inside one of its own handlers: destroys it once that handler has
    // returned, before anything else runs. It is forgotten at once, and its onGone does not run.
    void dismissLater();
    // Lets the sheet go without touching it (it is closing itself); its onGone does not run.
    void forget();

private:
    void gone();

    Sheet* sheet_ = nullptr;
    std::function<void()> onGone_;
    sigc::connection destroyed_;
};

}  // namespace qv
