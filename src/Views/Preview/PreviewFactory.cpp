/*
 * Builds the preview screen as a managed widget, so the container it is put in owns it.
 */
#include "Views/Preview/PreviewFactory.h"

#include "Views/Preview/PreviewView.h"

namespace qv {

Gtk::Widget* makePreviewView(std::shared_ptr<PreviewController> controller, bool embedded,
                             PreviewPages pages) {
    return Gtk::make_managed<PreviewView>(std::move(controller), embedded, std::move(pages));
}

}  // namespace qv
