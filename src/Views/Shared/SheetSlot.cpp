#include "Views/Shared/SheetSlot.h"

#include <glibmm/main.h>

#include <utility>

#include "Views/Shared/Sheet.h"

namespace qv {

SheetSlot::~SheetSlot() {
    Sheet* sheet = sheet_;
    forget();
    if (sheet) sheet->destroy();
}

Sheet* SheetSlot::present(Gtk::Widget& owner, const std::function<Sheet*()>& make,
                          std::function<void()> onGone) {
    if (sheet_) {
        sheet_->present();
        return sheet_;
    }
    Sheet* sheet = make();
    if (!sheet) return nullptr;
    sheet_ = sheet;
    onGone_ = std::move(onGone);
    sheet->attachTo(owner);
    // Closing destroys the window and its managed wrapper; the slot forgets it then.
    destroyed_ = sheet->signal_destroy().connect(sigc::mem_fun(*this, &SheetSlot::gone));
    sheet->present();
    return sheet;
}

void SheetSlot::gone() {
    std::function<void()> onGone = std::move(onGone_);
    forget();
    if (onGone) onGone();
}

void SheetSlot::close() {
    if (sheet_) sheet_->close();
}

void SheetSlot::destroyNow() {
    if (sheet_) sheet_->destroy();
}

void SheetSlot::dismissLater() {
    Sheet* sheet = sheet_;
    if (!sheet) return;
    forget();
    // Not hidden first: GTK 4.8 answers a screen reader that asks for a window past the last
    // shown one with the last window in its list, and crashes when that window is hidden.
    // Tracked, so a sheet destroyed some other way before the idle runs is left alone.
    Glib::signal_idle().connect_once(sigc::track_obj([sheet] { sheet->destroy(); }, *sheet),
                                     Glib::PRIORITY_HIGH);
}

void SheetSlot::forget() {
    destroyed_.disconnect();
    onGone_ = nullptr;
    sheet_ = nullptr;
}

}  // namespace qv
