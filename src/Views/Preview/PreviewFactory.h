#pragma once

#include <memory>

#include "Views/Preview/PreviewPages.h"

namespace Gtk {
class Widget;
}

namespace qv {

class PreviewController;

// The preview screen, for the Preview destination and for the agent screen's preview pane.
// A fresh managed widget on each call; `pages` makes its web views.
Gtk::Widget* makePreviewView(std::shared_ptr<PreviewController> controller, bool embedded,
                             PreviewPages pages);

}  // namespace qv
