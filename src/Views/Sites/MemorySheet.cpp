#include "Views/Sites/MemorySheet.h"

#include <gtk/gtk.h>
#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>

#include "DesignSystem/Components/Accessible.h"
#include "DesignSystem/Components/ButtonStyles.h"
#include "DesignSystem/Components/IconTile.h"
#include "DesignSystem/SiteAccent.h"
#include "Views/Shared/Labels.h"

namespace qv {

MemorySheet::MemorySheet(std::shared_ptr<MemoryController> controller)
    : SheetWindow("Agent memory", 520, 460), controller_(std::move(controller)) {
    const SiteWorkspace& site = controller_->site();
    add_css_class("qv-memory-sheet");

    auto* header = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 12);
    header->set_margin(16);
    header->append(*Gtk::make_managed<IconTile>("brain.head.profile", SiteAccent::accentColor(site),
                                                std::nullopt, 34, false));
    auto* titles = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 2);
    titles->set_valign(Gtk::Align::CENTER);
    titles->append(textLabel("Agent memory", {"qv-title3"}));
    titles->append(textLabel(site.name, {"qv-caption", "qv-text-secondary"}));
    header->append(*titles);

    auto* body = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 8);
    body->set_margin(16);
    body->set_vexpand(true);
    body->append(textLabel(
        "The agent reads this at the start of every conversation for this site. Use it for "
        "durable facts: where forms post, files to never touch, tone, conventions.",
        {"qv-caption", "qv-text-secondary"}));
    editor_.get_buffer()->set_text(site.memory);
    editor_.set_wrap_mode(Gtk::WrapMode::WORD_CHAR);
    editor_.set_top_margin(6);
    editor_.set_bottom_margin(6);
    editor_.set_left_margin(6);
    editor_.set_right_margin(6);
    editor_.add_css_class("qv-memory-editor");
    a11y::setLabel(editor_, "Agent memory");
    auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
    scroller->set_child(editor_);
    scroller->set_min_content_height(220);
    scroller->set_vexpand(true);
    scroller->add_css_class("qv-memory-editor-frame");
    body->append(*scroller);

    cancel_.set_label("Cancel");
    cancel_.set_has_frame(false);
    cancel_.signal_clicked().connect([this] { close(); });
    save_.set_label("Save");
    PrimaryButtonStyle{true, false}.apply(save_);
    save_.signal_clicked().connect([this] {
        controller_->save(text());
        close();
    });
    auto& footer = footerRow(cancel_, {&save_});
    footer.set_margin(16);
    setParts(*header, {body}, footer);
}

std::string MemorySheet::text() const { return editor_.get_buffer()->get_text(); }

void MemorySheet::setText(const std::string& text) { editor_.get_buffer()->set_text(text); }

}  // namespace qv
