/*
 * Writes the command table out as GtkBuilder XML and lets the builder make the shortcuts window
 * from it. The layout goes through three fixed groups and puts under each the commands that have a
 * key and that belong to that group, in table order.
 */
#include "Views/Shell/ShortcutsWindow.h"

#include <glib.h>
#include <gtkmm/builder.h>

#include <array>
#include <string>
#include <string_view>

#include "Controllers/Shell/Commands.h"
#include "Platform/Core/GObjectPtr.h"

namespace qv {

namespace {

using namespace commands;

// The group a command's key is listed under; anything not named here is general.
std::string_view groupOf(std::string_view name) {
    // The names returned here must match the array in layout() letter for letter: a command whose
    // group is not in that array would be left out of the window.
    if (name == kNewChat || name == kStop) return "Chat";
    if (name == kOpenInVSCode || name == kRefreshPreview || name == kDebugCurrentSite) {
        return "Site";
    }
    return "General";
}

std::string escaped(std::string_view text) {
    // Accelerators can look like <Control>n, and their angle brackets would break the XML if put
    // in as they are. The length is passed because a string_view need not end in a null byte.
    return gobj::takeString(g_markup_escape_text(text.data(), static_cast<gssize>(text.size())));
}

std::string layout() {
    std::string xml =
        "<interface><object class=\"GtkShortcutsWindow\" id=\"window\">"
        "<property name=\"modal\">true</property>"
        "<property name=\"title\">Keyboard Shortcuts</property>"
        "<child><object class=\"GtkShortcutsSection\">"
        "<property name=\"section-name\">shortcuts</property>";
    for (std::string_view group : std::array<std::string_view, 3>{"General", "Chat", "Site"}) {
        xml += "<child><object class=\"GtkShortcutsGroup\"><property name=\"title\">" +
               escaped(group) + "</property>";
        for (const CommandSpec& spec : all()) {
            if (spec.accel.empty() || groupOf(spec.name) != group) continue;
            xml +=
                "<child><object class=\"GtkShortcutsShortcut\">"
                "<property name=\"title\">" +
                escaped(spec.title) + "</property><property name=\"accelerator\">" +
                escaped(spec.accel) + "</property></object></child>";
        }
        xml += "</object></child>";
    }
    xml += "</object></child></object></interface>";
    return xml;
}

}  // namespace

Gtk::ShortcutsWindow* makeShortcutsWindow() {
    auto builder = Gtk::Builder::create_from_string(layout());
    // A toplevel from a builder belongs to whoever took it: the caller deletes it.
    return builder->get_widget<Gtk::ShortcutsWindow>("window");
}

}  // namespace qv
