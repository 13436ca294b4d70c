#pragma once

#include <gtkmm/enums.h>
#include <gtkmm/label.h>
#include <pangomm/layout.h>

#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

namespace qv {

// How a label built in code looks; its type comes from its classes (a text style of
// DesignSystem/TextStyles, or a class of the screen's CSS). What is left unset keeps GTK's own
// default (centred, one line, left-justified, as wide as its text), so a style says only what
// differs.
struct LabelStyle {
    std::vector<const char*> classes;
    std::optional<Pango::WrapMode> wrap;
    std::optional<float> xalign;
    std::optional<Gtk::Justification> justify;
    std::optional<Pango::EllipsizeMode> ellipsize;
    // With wrap and ellipsize: the most lines shown.
    std::optional<int> lines;
    bool singleLine = false;
    std::optional<int> widthChars;
    std::optional<int> maxWidthChars;
    bool hexpand = false;
};

// A managed label showing `text` as plain text, never as markup.
Gtk::Label& label(const std::string& text, const LabelStyle& style);

// A managed label for running text: left-aligned and wrapping, with the given style classes.
// WORD_CHAR suits text that may hold one long unbroken word (hashes, paths).
Gtk::Label& textLabel(const std::string& text, std::initializer_list<const char*> classes,
                      Pango::WrapMode wrap = Pango::WrapMode::WORD);

}  // namespace qv
