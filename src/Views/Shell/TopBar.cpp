#include "Views/Shell/TopBar.h"

#include <gtkmm/image.h>

#include "DesignSystem/Components/LivingTabMark.h"
#include "DesignSystem/Components/SymbolIcon.h"
#include "DesignSystem/Components/Typography.h"
#include "Views/Shell/Accessible.h"

namespace qv {
namespace {

constexpr double kItemLabelPadding = 21 + 20;

size_t indexOf(Destination destination) { return static_cast<size_t>(destination); }

}  // namespace

TopBar::TopBar() {
    add_css_class("qv-top-bar");
    set_child(bar_);
    bar_.add_css_class("qv-top-bar-inner");
    bar_.set_hexpand(true);

    leftClip_.setChild(&left_);
    leftClip_.set_hexpand(true);
    left_.set_halign(Gtk::Align::START);
    left_.append(startControls_);
    buildBrand();
    bar_.set_start_widget(leftClip_);

    buildCentre();
    bar_.set_center_widget(centre_);

    right_.set_halign(Gtk::Align::END);
    right_.set_hexpand(true);
    right_.append(endControls_);
    bar_.set_end_widget(right_);

    layout_ = TopBarLayout::forWidth(1440, false);
    applyLayout();
    built_ = true;
}

TopBar::~TopBar() = default;

void TopBar::buildBrand() {
    brand_.add_css_class("qv-top-bar-brand");
    brand_.set_valign(Gtk::Align::CENTER);
    brand_.append(*Gtk::make_managed<LivingTabMark>(28, LivingTabMark::Style::Gradient, false));
    wordmark_.set_text("Quorvane");
    wordmark_.add_css_class("qv-top-bar-wordmark");
    Typography::apply(wordmark_, 14, FontWeight::Semibold);
    brand_.append(wordmark_);
    a11y::setLabel(brand_, "Quorvane");
    left_.append(brand_);
}

void TopBar::buildCentre() {
    centre_.set_valign(Gtk::Align::CENTER);
    row_.add_css_class("qv-top-bar-destinations");
    a11y::setLabel(row_, "Destinations");
    for (Destination d : kAllDestinations) {
        Gtk::Button& item = items_[indexOf(d)];
        item.add_css_class("qv-top-bar-item");
        item.add_css_class("flat");
        auto* content = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 6);
        content->set_halign(Gtk::Align::CENTER);
        content->append(*SymbolIcon::image(icon(d), 15));
        auto* label = Gtk::make_managed<Gtk::Label>();
        label->set_text(std::string(shortTitle(d)));
        Typography::apply(*label, 13, FontWeight::Medium);
        content->append(*label);
        item.set_child(*content);
        // The width of the semibold label, so that an item keeps its width when it turns active.
        const double width =
            Typography::width(std::string(shortTitle(d)), 13, FontWeight::Semibold) +
            kItemLabelPadding;
        item.set_size_request(static_cast<int>(width), 32);
        item.set_tooltip_text(std::string(title(d)));
        a11y::setLabel(item, std::string(title(d)));
        item.signal_clicked().connect([this, d] {
            if (d != destination_) select_.emit(d);
        });
        row_.append(item);
    }
    centre_.append(row_);

    selector_.add_css_class("qv-top-bar-selector");
    selector_.set_tooltip_text("Go to a destination");
    selectorLabel_.add_css_class("qv-top-bar-selector-label");
    centre_.append(selector_);
    setDestination(destination_);
}

Gtk::Button& TopBar::destinationButton(Destination destination) {
    return items_[indexOf(destination)];
}

void TopBar::setDestination(Destination destination) {
    destination_ = destination;
    for (Destination d : kAllDestinations) {
        Gtk::Button& item = items_[indexOf(d)];
        const bool active = d == destination;
        if (active) {
            item.add_css_class("selected");
        } else {
            item.remove_css_class("selected");
        }
        a11y::setSelected(item, active);
        a11y::setDescription(item, active ? "Current page" : "");
    }
    updateSelector();
}

void TopBar::updateSelector() {
    auto* content = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 6);
    content->append(*SymbolIcon::image(icon(destination_), 15));
    auto* label = Gtk::make_managed<Gtk::Label>();
    label->set_text(std::string(shortTitle(destination_)));
    Typography::apply(*label, 13, FontWeight::Medium);
    content->append(*label);
    content->append(*SymbolIcon::image("chevron.down", 10));
    selector_.set_child(*content);
    a11y::setLabel(selector_, "Destination: " + std::string(title(destination_)));
}

void TopBar::setLayout(const TopBarLayout& layout) {
    if (built_ && layout == layout_) return;
    layout_ = layout;
    applyLayout();
}

void TopBar::applyLayout() {
    set_size_request(-1, layout_.height);
    wordmark_.set_visible(layout_.wordmark);
    const bool row = layout_.centre == TopBarLayout::Centre::DestinationRow;
    row_.set_visible(row);
    selector_.set_visible(!row);
}

}  // namespace qv
