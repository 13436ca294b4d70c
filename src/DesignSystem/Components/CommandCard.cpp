#include "DesignSystem/Components/CommandCard.h"

#include <gtkmm/binlayout.h>

#include <algorithm>

namespace qv {

CommandCard::CommandCard(Gtk::Widget& content, int padding)
    : content_(&content),
      marginTop_(content.get_margin_top()),
      marginBottom_(content.get_margin_bottom()),
      marginStart_(content.get_margin_start()),
      marginEnd_(content.get_margin_end()) {
    set_layout_manager(Gtk::BinLayout::create());
    add_css_class("qv-card");
    content_->set_parent(*this);
    setPadding(padding);
    // GTK finalizes a widget it destroys before gtkmm deletes this object, so the child must go
    // when the widget is destroyed, not only in the destructor.
    destroyed_ = signal_destroy().connect([this] { releaseContent(); });
}

CommandCard::~CommandCard() {
    destroyed_.disconnect();
    releaseContent();
}

void CommandCard::releaseContent() {
    if (content_) content_->unparent();
    content_ = nullptr;
}

void CommandCard::setPadding(int padding) {
    padding_ = std::max(0, padding);
    if (!content_) return;
    content_->set_margin_top(marginTop_ + padding_);
    content_->set_margin_bottom(marginBottom_ + padding_);
    content_->set_margin_start(marginStart_ + padding_);
    content_->set_margin_end(marginEnd_ + padding_);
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
