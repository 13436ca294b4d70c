#pragma once

#include <glibmm/variant.h>
#include <gtkmm/actionable.h>
#include <gtkmm/widget.h>

#include <functional>

#include "Controllers/Shell/Commands.h"

namespace qv {

// Runs a command's action as the menu and the keys do, from the "win" or "app" group `anchor`
// sees; nothing for a name the table lacks or a group out of its sight.
void runCommand(Gtk::Widget& anchor, const commands::Invocation& invocation);

// Names the command a widget runs: GTK runs it on activation and, for a stateful command, shows
// the widget checked while the state equals its argument (or is true, without one).
void nameCommand(Gtk::Actionable& widget, const commands::Invocation& invocation);

// The argument as the action takes it; null for none.
Glib::VariantBase argumentOf(const commands::Invocation& invocation);

// What a palette entry or a popover row calls to run its command.
using CommandRunner = std::function<void(const commands::Invocation&)>;

}  // namespace qv
