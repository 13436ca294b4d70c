#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/spinner.h>

#include <optional>
#include <string>

namespace qv {

// The command row's action: a prominent (accent) or resting button with an optional symbol,
// which a spinner replaces while loading. Loading does not disable it.
class ToolbarButton : public Gtk::Button {
public:
    ToolbarButton(const std::string& title, std::optional<std::string> systemImage, bool prominent);

    void setLoading(bool loading);
    bool loading() const { return loading_; }

private:
    bool loading_ = false;
    Gtk::Box content_{Gtk::Orientation::HORIZONTAL, 6};
    Gtk::Widget* image_ = nullptr;
    Gtk::Spinner spinner_;
    Gtk::Label label_;
};

}  // namespace qv
