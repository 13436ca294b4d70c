#pragma once

namespace Gtk {
class Widget;
}

namespace qv {

struct ScreenContext;

// The live preview pane, as the agent workspace and the preview destination both show it.
// Returns a managed widget.
Gtk::Widget* makePreviewView(const ScreenContext& context, bool embedded);

}  // namespace qv
