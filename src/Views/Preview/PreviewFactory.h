#pragma once

#include <gtkmm/widget.h>

#include "Controllers/ScreenContext.h"

namespace qv {

// The preview screen, as the root view's "Preview" destination and the agent workspace's pane
// both show it. The widget is managed: its parent owns it.
Gtk::Widget* makePreviewView(const ScreenContext& context, bool embedded);

}  // namespace qv
