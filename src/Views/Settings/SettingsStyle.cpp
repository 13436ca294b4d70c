/*
 * Shared styling helpers for the settings widgets: tint classes derived from theme tokens, field
 * chrome tied to keyboard focus, and a class that mirrors the reduced-motion setting.
 */
#include "Views/Settings/SettingsStyle.h"

#include "DesignSystem/Components/Accessible.h"
#include "DesignSystem/Components/ButtonStyles.h"
#include "DesignSystem/Components/ReduceMotion.h"

#include <gtk/gtk.h>
#include <gtkmm/eventcontrollerfocus.h>

#include <vector>

namespace qv::settings_style {

namespace {
constexpr std::string_view kTintPrefix = "qv-tint-";
}

std::string tintClass(ThemeToken token) {
    // Underscores become hyphens: a cssName of "text_muted" would give "qv-tint-text-muted".
    std::string name(Theme::entry(token).cssName);
    for (char& c : name) {
        if (c == '_') c = '-';
    }
    return std::string(kTintPrefix) + name;
}

void setTint(Gtk::Widget& widget, ThemeToken token) {
    // get_css_classes() returns a copy, so removing classes from the widget does not disturb the
    // loop.
    for (const Glib::ustring& cls : widget.get_css_classes()) {
        if (cls.raw().starts_with(kTintPrefix)) widget.remove_css_class(cls);
    }
    widget.add_css_class(tintClass(token));
}

void fieldChromeFollowingFocus(Gtk::Widget& field) {
    fieldChrome(field, false);
    auto focus = Gtk::EventControllerFocus::create();
    focus->signal_enter().connect([&field] { fieldChrome(field, true); });
    focus->signal_leave().connect([&field] { fieldChrome(field, false); });
    // The widget holds the controller, so the handlers that refer to `field` belong to the field
    // itself.
    field.add_controller(focus);
}

void followReduceMotion(Gtk::Widget& container) {
    auto update = [&container] {
        if (ReduceMotion::isOn()) {
            container.add_css_class("qv-reduce-motion");
        } else {
            container.remove_css_class("qv-reduce-motion");
        }
    };
    // Applies the present setting at once; the subscription below handles later changes, and
    // track_obj drops it when the container is destroyed.
    update();
    ReduceMotion::onChanged(sigc::track_obj(update, container));
}

void setAccessibleSelected(Gtk::Widget& widget, bool selected) {
    a11y::setSelected(widget, selected);
}

}  // namespace qv::settings_style
