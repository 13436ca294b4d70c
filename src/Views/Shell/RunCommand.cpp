#include "Views/Shell/RunCommand.h"

#include <gtk/gtk.h>

#include <string>
#include <variant>

namespace qv {

void runCommand(Gtk::Widget& anchor, const commands::Invocation& invocation) {
    const commands::CommandSpec* spec = commands::find(invocation.name);
    if (!spec) return;
    GVariant* argument = nullptr;
    if (const auto* text = std::get_if<std::string>(&invocation.argument)) {
        argument = g_variant_new_string(text->c_str());
    } else if (const auto* flag = std::get_if<bool>(&invocation.argument)) {
        argument = g_variant_new_boolean(*flag);
    }
    // Takes the floating argument.
    gtk_widget_activate_action_variant(anchor.gobj(), commands::detailedName(*spec).c_str(),
                                       argument);
}

}  // namespace qv
