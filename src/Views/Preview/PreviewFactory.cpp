#include "Views/Preview/PreviewFactory.h"

#include "Views/Shell/ScreenFactories.h"

namespace qv {

Gtk::Widget* makePreviewView(const ScreenContext&, bool) {
    return makeComingNextView("Preview", "eye");
}

}  // namespace qv
