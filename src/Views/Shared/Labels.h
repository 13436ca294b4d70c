#pragma once

#include <gtkmm/label.h>

#include <initializer_list>
#include <string>

namespace qv {

// A managed label for running text: left-aligned and wrapping, with the given style classes.
// WORD_CHAR suits text that may hold one long unbroken word (hashes, paths).
Gtk::Label& textLabel(const std::string& text, std::initializer_list<const char*> classes,
                      Pango::WrapMode wrap = Pango::WrapMode::WORD);

}  // namespace qv
