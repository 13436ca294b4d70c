#pragma once

#include <gtkmm.h>

#include <memory>
#include <optional>
#include <string>

#include "DesignSystem/Components/HelpButton.h"

namespace qv {

// A field label with an optional help button beside it.
class FieldHeader : public Gtk::Box {
public:
    FieldHeader(std::string label, std::optional<HelpTopic> help);
    ~FieldHeader() override;

    Glib::ustring label() const { return label_.get_text(); }
    void setLabel(const std::string& label) { label_.set_text(label); }
    HelpButton* help() { return help_.get(); }

private:
    Gtk::Label label_;
    std::unique_ptr<HelpButton> help_;
};

// A labelled form field: header above, the field, and an optional footnote below.
class FormRow : public Gtk::Box {
public:
    // The field is owned by the caller (or managed by GTK) and stays the caller's to read.
    FormRow(std::string label, std::optional<HelpTopic> help, std::optional<std::string> footnote,
            Gtk::Widget& field);
    ~FormRow() override;

    FieldHeader& header() { return header_; }
    bool hasFootnote() const { return footnote_ != nullptr; }
    Glib::ustring footnote() const { return footnote_ ? footnote_->get_text() : Glib::ustring(); }
    // Shows, changes or removes the footnote under the field.
    void setFootnote(const std::optional<std::string>& footnote);

private:
    FieldHeader header_;
    Gtk::Label* footnote_ = nullptr;
};

}  // namespace qv
