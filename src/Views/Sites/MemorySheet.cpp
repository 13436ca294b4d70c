/*
 * Fills the editor once from the controller's site, and on Save hands the controller whatever the
 * editor then holds before closing the sheet.
 */
#include "Views/Sites/MemorySheet.h"

#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include "Controllers/Sites/SiteCardRules.h"
#include "DesignSystem/Components/ButtonStyles.h"
#include "DesignSystem/Components/IconTile.h"
#include "DesignSystem/SiteAccent.h"
#include "Views/Shared/Layout.h"

namespace qv {

MemorySheet::MemorySheet(BaseObjectType* cobject, const Glib::RefPtr<Gtk::Builder>& builder,
                         std::shared_ptr<MemoryController> controller)
    : Sheet(cobject),
      controller_(std::move(controller)),
      editor_(layout::part<Gtk::TextView>(builder, "editor")),
      cancel_(layout::part<Gtk::Button>(builder, "cancel")),
      save_(layout::part<Gtk::Button>(builder, "save")) {
    const SiteWorkspace& site = controller_->site();
    layout::part<Gtk::Box>(builder, "header")
        .prepend(*Gtk::make_managed<IconTile>("brain.head.profile", SiteAccent::accentColor(site),
                                              std::nullopt, 34, false));
    layout::part<Gtk::Label>(builder, "siteName").set_text(site_card_rules::shownName(site.name));
    editor_.get_buffer()->set_text(site.memory.str());

    PrimaryButtonStyle{true, false}.apply(save_);
    save_.signal_clicked().connect([this] {
        // Runs before close(), while the editor is still there to be read.
        controller_->save(text());
        close();
    });
}

// Nothing is trimmed, so blank lines and trailing spaces reach save() as typed.
std::string MemorySheet::text() const { return editor_.get_buffer()->get_text(); }

// Replaces the whole text, but only in the editor: the controller gets it when Save is clicked.
void MemorySheet::setText(const std::string& text) { editor_.get_buffer()->set_text(text); }

}  // namespace qv
