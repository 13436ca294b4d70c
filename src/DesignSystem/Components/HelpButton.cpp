/*
 * Builds the popover once, in the constructor, from the topic, and afterwards only shows and hides
 * it. A click opens it, and its closed signal resets the showing flag, however it was dismissed.
 * The popover is attached to the button by hand, so it must also be detached by hand before the
 * button goes.
 */
#include "DesignSystem/Components/HelpButton.h"

#include "DesignSystem/Components/Accessible.h"
#include "DesignSystem/Components/ButtonStyles.h"
#include "DesignSystem/Components/Labels.h"
#include "DesignSystem/Components/LinkOpener.h"
#include "DesignSystem/Components/SymbolIcon.h"
#include "DesignSystem/Components/TintedSymbol.h"

namespace qv {

namespace {
constexpr int kPopoverWidth = 330;
constexpr int kPopoverPadding = 16;

LabelStyle helpText(const char* style, const char* type) {
    return {.classes = {style, type}, .xalign = 0};
}
}  // namespace

HelpButton::HelpButton(HelpTopic topic) : topic_(std::move(topic)) {
    set_child(*SymbolIcon::image("questionmark", 11));
    IconButtonStyle{20, 11}.apply(*this);
    set_tooltip_text(topic_.title);
    const std::string accessible = "Help: " + topic_.title;
    a11y::setLabel(*this, accessible);
    buildPopover();
    // A managed button is destroyed by GTK, which checks for children before our destructor runs.
    destroyed_ = signal_destroy().connect(sigc::mem_fun(*this, &HelpButton::releasePopover));
    signal_clicked().connect(sigc::mem_fun(*this, &HelpButton::onPressed));
}

HelpButton::~HelpButton() {
    // Deleting the button emits "destroy" from the base destructor, after the popover is gone.
    destroyed_.disconnect();
    releasePopover();
}

// Reached from both the destroy signal and the destructor; the parent check makes the second call
// do nothing.
void HelpButton::releasePopover() {
    if (popover_.get_parent() == this) popover_.unparent();
}

void HelpButton::buildPopover() {
    // The popover is a member hung on the button beside its icon child, so replacing or removing
    // that child would not detach it.
    popover_.set_parent(*this);
    popover_.set_position(Gtk::PositionType::BOTTOM);
    popover_.set_autohide(true);
    popover_.add_css_class("qv-help-popover");
    popover_.signal_closed().connect([this] { showing_ = false; });

    // The width left inside the padding on both sides: 330 - 2 * 16 = 298. The height is left to
    // the content.
    content_.set_size_request(kPopoverWidth - 2 * kPopoverPadding, -1);
    content_.set_halign(Gtk::Align::START);

    content_.append(label(topic_.title, helpText("qv-help-title", "qv-type-heading")));
    auto& message = label(topic_.message, helpText("qv-help-message", "qv-type-detail"));
    message.add_css_class("qv-text-secondary");
    message.set_wrap(true);
    message.set_wrap_mode(Pango::WrapMode::WORD_CHAR);
    message.set_max_width_chars(1);  // wrap to the popover's width rather than widen it
    message.set_hexpand(true);
    content_.append(message);

    // Without links no box is added, as even an empty one would take up the content's spacing.
    if (!topic_.links.empty()) {
        auto* links = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 6);
        links->set_margin_top(2);
        for (const auto& link : topic_.links) {
            auto* row = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 4);
            auto& text = label(link.label, helpText("qv-help-link", "qv-type-control-small"));
            row->append(text);
            row->append(*Gtk::make_managed<TintedSymbol>("arrow.up.right", 10,
                                                         Theme::adaptive(Theme::accent)));
            auto* button = Gtk::make_managed<Gtk::Button>();
            button->set_child(*row);
            button->add_css_class("flat");
            button->add_css_class("qv-help-link");
            // Keeps the button as wide as its text, so the empty space beside it does not react to
            // clicks.
            button->set_halign(Gtk::Align::START);
            button->set_tooltip_text(link.url);
            const std::string url = link.url;
            // An address that is not http or https still shows, but greyed out and not clickable.
            button->set_sensitive(link_opener::isWebAddress(url));
            // The handler holds its own copy of the address, so it does not depend on the loop's
            // variables.
            button->signal_clicked().connect([this, url] {
                // A failure is only logged: the popover has no place for it.
                link_opener::open(*this, url);
                popover_.popdown();
            });
            links->append(*button);
        }
        content_.append(*links);
    }
    popover_.set_child(content_);
}

void HelpButton::onPressed() {
    // A press only ever opens; closing belongs to the popover's own dismissal.
    showing_ = true;
    popover_.popup();
}

}  // namespace qv
