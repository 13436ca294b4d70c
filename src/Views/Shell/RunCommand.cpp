/*
 * Connects command invocations to GTK actions, either by running one from a widget or by binding
 * it to an actionable widget. Both ways look the name up in the command table and convert the
 * argument through argumentOf.
 */
#include "Views/Shell/RunCommand.h"

#include <gtk/gtk.h>

#include <string>
#include <variant>

namespace qv {

Glib::VariantBase argumentOf(const commands::Invocation& invocation) {
    if (const auto* text = std::get_if<std::string>(&invocation.argument)) {
        return Glib::Variant<Glib::ustring>::create(*text);
    }
    if (const auto* flag = std::get_if<bool>(&invocation.argument)) {
        return Glib::Variant<bool>::create(*flag);
    }
    return {};
}

void runCommand(Gtk::Widget& anchor, const commands::Invocation& invocation) {
    const commands::CommandSpec* spec = commands::find(invocation.name);
    if (!spec) return;
    const Glib::VariantBase argument = argumentOf(invocation);
    // The named local keeps its reference to the variant during the call; for a command without an
    // argument this passes null.
    gtk_widget_activate_action_variant(anchor.gobj(), commands::detailedName(*spec).c_str(),
                                       const_cast<GVariant*>(argument.gobj()));
}

void nameCommand(Gtk::Actionable& widget, const commands::Invocation& invocation) {
    const commands::CommandSpec* spec = commands::find(invocation.name);
    if (!spec) return;
    widget.set_action_name(commands::detailedName(*spec));
    widget.set_action_target_value(argumentOf(invocation));
}

}  // namespace qv
