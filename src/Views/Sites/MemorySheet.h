#pragma once

#include <gtkmm/builder.h>
#include <gtkmm/button.h>
#include <gtkmm/textview.h>

#include <memory>

#include "Controllers/Sites/MemoryController.h"
#include "Views/Shared/Sheet.h"

namespace qv {

// Edits one site's agent memory. The editor starts from the memory the card showed; "Save"
// stores the text as typed on the site as stored at that moment, then closes.
class MemorySheet : public Sheet {
public:
    static constexpr const char* kLayout = "MemorySheet.ui";

    // Built by layout::make<MemorySheet>(controller).
    MemorySheet(BaseObjectType* cobject, const Glib::RefPtr<Gtk::Builder>& builder,
                std::shared_ptr<MemoryController> controller);

    std::string text() const;
    void setText(const std::string& text);
    Gtk::TextView& editor() { return editor_; }
    Gtk::Button& saveButton() { return save_; }
    Gtk::Button& cancelButton() { return cancel_; }

private:
    std::shared_ptr<MemoryController> controller_;
    Gtk::TextView& editor_;
    Gtk::Button& cancel_;
    Gtk::Button& save_;
};

}  // namespace qv
