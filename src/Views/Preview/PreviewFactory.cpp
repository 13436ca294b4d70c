#include "Views/Preview/PreviewFactory.h"

#include <gtkmm/widget.h>

#include "Controllers/ScreenContext.h"
#include "DesignSystem/Components/StateViews.h"

namespace qv {

Gtk::Widget* makePreviewView(const ScreenContext&, bool) {
    return Gtk::make_managed<EmptyStateView>("globe", "Preview is coming next", std::nullopt,
                                             std::nullopt, nullptr, true);
}

}  // namespace qv
