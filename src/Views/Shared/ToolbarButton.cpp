/*
 * Builds a button around one row of spinner, optional symbol and label, and shows loading by
 * switching the visibility of spinner and symbol, so the row is never rebuilt.
 */
#include "Views/Shared/ToolbarButton.h"

#include <gtkmm/image.h>

#include "DesignSystem/Components/Accessible.h"
#include "DesignSystem/Components/SymbolIcon.h"
#include "Views/Shell/TopBarChrome.h"

namespace qv {

ToolbarButton::ToolbarButton(const std::string& title, std::optional<std::string> systemImage,
                             bool prominent) {
    top_bar_chrome::style(*this, 10, prominent ? TopBarEmphasis::Accent : TopBarEmphasis::Resting);
    add_css_class("qv-toolbar-action");
    set_valign(Gtk::Align::CENTER);
    spinner_.set_size_request(16, 16);
    spinner_.set_visible(false);
    content_.append(spinner_);
    if (systemImage) {
        image_ = SymbolIcon::image(*systemImage, 16);
        content_.append(*image_);
    }
    label_.set_text(title);
    label_.add_css_class("qv-type-control");
    content_.append(label_);
    set_child(content_);
    a11y::setLabel(*this, title);
}

void ToolbarButton::setLoading(bool loading) {
    loading_ = loading;
    spinner_.set_visible(loading);
    spinner_.set_spinning(loading);
    // A button made without a symbol keeps image_ null, and the spinner then just appears in front
    // of the label.
    if (image_) image_->set_visible(!loading);
}

}  // namespace qv
