/*
 * Builds a card around one widget by adding a style class and turning the padding into margins on
 * the content. The raised look is a second class, which is also the only record of that state.
 */
#include "DesignSystem/Components/CommandCard.h"

#include <algorithm>

namespace qv {

// The content's own margins are saved before any padding is added. setPadding() starts from them
// each time, so repeated calls do not add up: a margin of 4 with padding 16 gives 20, and a later
// padding of 8 gives 12.
CommandCard::CommandCard(Gtk::Widget& content, int padding)
    : marginTop_(content.get_margin_top()),
      marginBottom_(content.get_margin_bottom()),
      marginStart_(content.get_margin_start()),
      marginEnd_(content.get_margin_end()) {
    add_css_class("qv-card");
    setChild(&content);
    setPadding(padding);
}

void CommandCard::setPadding(int padding) {
    // A negative padding counts as 0, and the value is kept even when there is no child to apply
    // it to.
    padding_ = std::max(0, padding);
    if (!child_) return;
    child_->set_margin_top(marginTop_ + padding_);
    child_->set_margin_bottom(marginBottom_ + padding_);
    child_->set_margin_start(marginStart_ + padding_);
    child_->set_margin_end(marginEnd_ + padding_);
}

void CommandCard::setRaised(bool raised) {
    if (raised) {
        add_css_class("qv-raised");
    } else {
        remove_css_class("qv-raised");
    }
}

bool CommandCard::isRaised() const { return has_css_class("qv-raised"); }

void cardElevation(Gtk::Widget& widget, bool raised) {
    // A card already carries the resting shadow; the raised class switches it.
    if (!widget.has_css_class("qv-card")) widget.add_css_class("qv-elevation");
    if (raised) {
        widget.add_css_class("qv-raised");
    } else {
        widget.remove_css_class("qv-raised");
    }
}

}  // namespace qv
