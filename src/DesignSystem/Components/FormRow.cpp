/*
 * Builds a form row as a vertical box: header, then the caller's field, then a footnote that can
 * come and go. The header adds its help button only when it is given a topic.
 */
#include "DesignSystem/Components/FormRow.h"

#include "DesignSystem/Components/ButtonStyles.h"
#include "DesignSystem/Components/Labels.h"

namespace qv {

FieldHeader::FieldHeader(std::string label, std::optional<HelpTopic> help)
    : Gtk::Box(Gtk::Orientation::HORIZONTAL, 5) {
    installComponentStyles();
    label_.set_use_markup(false);
    label_.set_text(label);
    label_.set_xalign(0);
    label_.add_css_class("qv-field-label");
    label_.add_css_class("qv-text-secondary");
    label_.add_css_class("qv-type-label");
    append(label_);
    if (help) {
        help_ = std::make_unique<HelpButton>(std::move(*help));
        append(*help_);
    }
}

FieldHeader::~FieldHeader() = default;

FormRow::FormRow(std::string label, std::optional<HelpTopic> help,
                 std::optional<std::string> footnote, Gtk::Widget& field)
    : Gtk::Box(Gtk::Orientation::VERTICAL, 5), header_(std::move(label), std::move(help)) {
    set_hexpand(true);
    header_.set_halign(Gtk::Align::START);
    append(header_);
    append(field);
    // Comes last because setFootnote appends, which puts the footnote below the field.
    setFootnote(footnote);
}

FormRow::~FormRow() = default;

void FormRow::setFootnote(const std::optional<std::string>& footnote) {
    if (!footnote) {
        // The row owns the label: taken out, it is gone.
        if (footnote_) remove(*footnote_);
        footnote_ = nullptr;
        return;
    }
    // Reuses the label, so changing the text keeps the widget and its place. An empty string still
    // counts as a footnote; only nullopt removes it.
    if (footnote_) {
        footnote_->set_text(*footnote);
        return;
    }
    // A plain pointer, as the label is managed and belongs to the box once appended.
    footnote_ = &textLabel(*footnote, {"qv-footnote", "qv-text-tertiary", "qv-type-footnote"},
                           Pango::WrapMode::WORD_CHAR);
    append(*footnote_);
}

}  // namespace qv
