#pragma once

namespace Gtk {
class Widget;
}

namespace qv {

struct ScreenContext;

// The preview screen, for the Preview destination and for the agent workspace's preview pane.
// A fresh managed widget on each call.
Gtk::Widget* makePreviewView(const ScreenContext& context, bool embedded);

}  // namespace qv
