#include "Views/Preview/PreviewFactory.h"

#include "Views/Preview/PreviewView.h"

namespace qv {

Gtk::Widget* makePreviewView(const ScreenContext& context, bool embedded) {
    return Gtk::make_managed<PreviewView>(context, embedded);
}

}  // namespace qv
