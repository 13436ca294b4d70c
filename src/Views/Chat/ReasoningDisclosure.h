#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/revealer.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/spinner.h>

#include <string>
#include <string_view>

#include "Controllers/Chat/ReasoningDisclosureState.h"
#include "DesignSystem/Components/LongText.h"

namespace qv {

// The collapsible block of a model's reasoning above an answer: "Thinking…" with a growing word
// count while it streams, "Reasoning" once complete.
class ReasoningDisclosure : public Gtk::Box {
public:
    // `text` is already trimmed and not empty.
    ReasoningDisclosure(std::string_view text, bool streaming);

    void update(std::string_view text, bool streaming);

    const ReasoningDisclosureState& state() const { return state_; }
    Gtk::Button& header() { return header_; }
    Glib::ustring title() const { return title_.get_text(); }
    Glib::ustring wordCount() const { return count_.get_text(); }
    bool bodyShown() const { return revealer_.get_reveal_child(); }

private:
    void onHeaderClicked();
    void render();

    ReasoningDisclosureState state_;
    std::string text_;
    Gtk::Button header_;
    Gtk::Box headerRow_{Gtk::Orientation::HORIZONTAL, 6};
    Gtk::Image* brain_;
    Gtk::Label title_;
    Gtk::Spinner spinner_;
    Gtk::Box spacer_;
    Gtk::Label count_;
    Gtk::Image* chevron_;
    Gtk::Revealer revealer_;
    Gtk::ScrolledWindow scroller_;
    LongText body_;
};

}  // namespace qv
