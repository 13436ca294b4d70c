/*
 * Shows reasoning text under a clickable header that folds it away. Text changes, streaming
 * changes and clicks are first passed to state_, which decides whether the body is expanded and
 * supplies the title, word count and accessible wording. render then copies that state to the
 * widgets, so it has to run after every state change. The text itself goes to body_ separately,
 * outside render.
 */
#include "Views/Chat/ReasoningDisclosure.h"

#include <gtk/gtk.h>

#include "DesignSystem/Components/Accessible.h"
#include "DesignSystem/Components/ReduceMotion.h"
#include "DesignSystem/Components/SymbolIcon.h"

namespace qv {

ReasoningDisclosure::ReasoningDisclosure(std::string_view text, bool streaming)
    : Gtk::Box(Gtk::Orientation::VERTICAL), state_(streaming), text_(text), body_(1680) {
    add_css_class("qv-reasoning");
    set_halign(Gtk::Align::FILL);

    brain_ = SymbolIcon::image("brain", 12);
    brain_->add_css_class("qv-tint-violet");
    title_.add_css_class("qv-reasoning-title");
    spinner_.add_css_class("qv-mini-spinner");
    spacer_.set_hexpand(true);
    // Keeps at least 8 pixels between the title side and the count when the header is narrow.
    spacer_.set_size_request(8, -1);
    count_.add_css_class("qv-reasoning-count");
    chevron_ = SymbolIcon::image("chevron.right", 10);
    chevron_->add_css_class("qv-disclosure-chevron");
    headerRow_.append(*brain_);
    headerRow_.append(title_);
    headerRow_.append(spinner_);
    headerRow_.append(spacer_);
    headerRow_.append(count_);
    headerRow_.append(*chevron_);
    header_.set_child(headerRow_);
    header_.add_css_class("flat");
    header_.add_css_class("qv-reasoning-header");
    header_.signal_clicked().connect(sigc::mem_fun(*this, &ReasoningDisclosure::onHeaderClicked));
    append(header_);

    body_.addLabelClass("qv-reasoning-text");
    body_.setText(text_);
    scroller_.set_child(body_);
    // No sideways scrolling, so the text has to fit the width. The height follows the text up to
    // the limit set in render, and then a vertical scrollbar appears.
    scroller_.set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
    scroller_.set_propagate_natural_height(true);
    scroller_.add_css_class("qv-reasoning-body");
    a11y::setLabel(scroller_, "Model reasoning");
    revealer_.set_child(scroller_);
    append(revealer_);
    render();
}

void ReasoningDisclosure::update(std::string_view text, bool streaming) {
    // Compared before text_ is overwritten; the result is needed again below.
    const bool textChanged = text != text_;
    if (textChanged) {
        text_ = std::string(text);
        body_.setText(text_);
    }
    // The streaming flag goes first, so textChanged runs against the new mode, also when the last
    // text and the end of streaming arrive together.
    state_.setStreaming(streaming);
    if (textChanged) {
        state_.textChanged();
    }
    render();
}

void ReasoningDisclosure::onHeaderClicked() {
    state_.headerClicked();
    render();
}

void ReasoningDisclosure::render() {
    const bool streaming = state_.streaming();
    const bool expanded = state_.expanded();
    const bool reduce = ReduceMotion::isOn();
    title_.set_text(state_.title());
    spinner_.set_visible(streaming);
    spinner_.set_spinning(streaming);
    count_.set_text(state_.wordCountText(text_));
    // Opacity rather than visibility keeps the count's space reserved, so the header doesn't shift
    // when it appears.
    count_.set_opacity(streaming && expanded ? 1 : 0);
    if (streaming && expanded && !reduce) {
        brain_->add_css_class("qv-pulsing");
    } else {
        brain_->remove_css_class("qv-pulsing");
    }
    if (expanded) {
        chevron_->add_css_class("qv-expanded");
    } else {
        chevron_->remove_css_class("qv-expanded");
    }
    if (streaming) {
        add_css_class("qv-streaming");
    } else {
        remove_css_class("qv-streaming");
    }
    scroller_.set_max_content_height(static_cast<int>(state_.bodyMaxHeight()));
    // Chosen before set_reveal_child, which starts the transition with the type then in force.
    // With reduced motion the body fades instead of sliding.
    revealer_.set_transition_type(reduce ? Gtk::RevealerTransitionType::CROSSFADE
                                         : Gtk::RevealerTransitionType::SLIDE_DOWN);
    revealer_.set_reveal_child(expanded);
    const std::string label = state_.accessibleLabel();
    const std::string value = state_.accessibleValue();
    a11y::setLabel(header_, label);
    a11y::setDescription(header_, value);
}

}  // namespace qv
