/*
 * Gives buttons and text fields their look through style classes backed by one shared stylesheet.
 * Each button style first clears the classes of the others, then adds its own, sets up its content
 * and follows the reduced motion setting. A style can therefore be applied again, or swapped for
 * another, on the same button. Text fields go through fieldChrome(), which also sets their font
 * and focus ring.
 */
#include "DesignSystem/Components/ButtonStyles.h"

#include <cmath>

#include "DesignSystem/Components/DrawingSupport.h"
#include "DesignSystem/Components/Typography.h"

namespace qv {
namespace {

// Each class that a style's apply() puts on the button itself has to be listed here, or it would
// survive a switch to another style. The reduced motion class is left out because
// followReduceMotion() adds and removes it.
constexpr const char* kStyleClasses[] = {"qv-primary-button", "qv-icon-button",
                                         "qv-destructive-text-button", "qv-prominent",
                                         "qv-compact"};

void resetStyle(Gtk::Button& button) {
    // The button styles all pass through here, so the stylesheet is requested before their classes
    // are used.
    installComponentStyles();
    for (const char* cls : kStyleClasses) button.remove_css_class(cls);
}

// A text label is set in the app font; a button with other content keeps its own. A style can
// be applied again with another size, so the other size's class goes.
void appFont(Gtk::Button& button, const char* textStyle) {
    // The cast gives null for a button without a child as well as for one with another kind of
    // child.
    if (auto* label = dynamic_cast<Gtk::Label*>(button.get_child())) {
        label->set_use_markup(false);
        for (const char* other : {"qv-type-subheading", "qv-type-heading"}) {
            label->remove_css_class(other);
        }
        label->add_css_class(textStyle);
    }
}

// Press scaling is a CSS transform; under reduced motion a class turns it off. The connection
// lives as long as the button.
void followReduceMotion(Gtk::Button& button) {
    auto update = [&button] {
        if (drawing::reduceMotion()) {
            button.add_css_class("qv-reduce-motion");
        } else {
            button.remove_css_class("qv-reduce-motion");
        }
    };
    // Runs before the check below, so applying a style again still brings the class up to date.
    update();
    // The mark on the button keeps a second apply() from connecting another handler to the same
    // setting.
    if (button.get_data("qv-follows-motion")) return;
    button.set_data("qv-follows-motion", reinterpret_cast<void*>(1));
    if (auto settings = Gtk::Settings::get_default()) {
        // Tracking the button disconnects the handler when the button is destroyed; the lambda
        // holds a bare reference to it.
        settings->property_gtk_enable_animations().signal_changed().connect(
            sigc::track_obj(update, button));
    }
}

}  // namespace

void PrimaryButtonStyle::apply(Gtk::Button& button) const {
    resetStyle(button);
    button.add_css_class("qv-primary-button");
    if (prominent) button.add_css_class("qv-prominent");
    if (compact) button.add_css_class("qv-compact");
    appFont(button, compact ? "qv-type-subheading" : "qv-type-heading");
    followReduceMotion(button);
}

void IconButtonStyle::apply(Gtk::Button& button) const {
    resetStyle(button);
    button.add_css_class("qv-icon-button");
    // A size request is only a minimum. The centred alignment below keeps a larger allocation from
    // stretching the button out of its square.
    const int side = static_cast<int>(std::round(size));
    button.set_size_request(side, side);
    button.set_halign(Gtk::Align::CENTER);
    button.set_valign(Gtk::Align::CENTER);
    // The glyph size applies only to a Gtk::Image set directly as the child, so the image must be
    // in place before the style is applied.
    if (auto* image = dynamic_cast<Gtk::Image*>(button.get_child())) {
        image->set_pixel_size(static_cast<int>(std::round(glyphSize)));
    }
    followReduceMotion(button);
}

void DestructiveTextButtonStyle::apply(Gtk::Button& button) const {
    resetStyle(button);
    button.add_css_class("qv-destructive-text-button");
    appFont(button, "qv-type-subheading");
    followReduceMotion(button);
}

void FocusRing::setFocused(Gtk::Widget& widget, bool focused) {
    if (focused) {
        widget.add_css_class("qv-focused");
    } else {
        widget.remove_css_class("qv-focused");
    }
}

bool FocusRing::isFocused(const Gtk::Widget& widget) { return widget.has_css_class("qv-focused"); }

void fieldChrome(Gtk::Widget& field, bool focused) {
    installComponentStyles();
    field.add_css_class("qv-field");
    if (auto* entry = dynamic_cast<Gtk::Entry*>(&field)) entry->set_has_frame(false);
    if (auto* password = dynamic_cast<Gtk::PasswordEntry*>(&field)) {
        password->set_show_peek_icon(false);
    }
    // Every single-line field edits through a text widget of its own; the font goes there.
    if (GTK_IS_EDITABLE(field.gobj())) {
        // The delegate is the inner widget that does the editing. It can be null or of another
        // type, and the font is then left as it is.
        GtkEditable* delegate = gtk_editable_get_delegate(GTK_EDITABLE(field.gobj()));
        if (delegate != nullptr && GTK_IS_TEXT(delegate)) {
            Pango::AttrList attributes;
            auto font =
                Pango::Attribute::create_attr_font_desc(Typography::font(13, FontWeight::Regular));
            attributes.insert(font);
            gtk_text_set_attributes(GTK_TEXT(delegate), attributes.gobj());
        }
    }
    FocusRing::setFocused(field, focused);
}

void installComponentStyles() {
    static Glib::RefPtr<Gtk::CssProvider> provider;
    auto display = Gdk::Display::get_default();
    // Without a display the provider stays empty, so a later call can still install the
    // stylesheet.
    if (provider || !display) return;
    provider = Gtk::CssProvider::create();
    provider->load_from_resource("/app/quorvane/Quorvane/design/components.css");
    // Application priority places these rules above the theme's and below the user's own
    // stylesheet.
    Gtk::StyleContext::add_provider_for_display(display, provider,
                                                GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}

}  // namespace qv
