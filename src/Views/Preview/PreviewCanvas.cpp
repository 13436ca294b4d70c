/*
 * Stacks three layers: the page inside a device frame and a scroller, a click-through banner shown
 * while inspect mode is on, and an error panel that exists only after a failed load. The banner is
 * built once and toggled by the inspector's signal, while the error panel is made afresh for each
 * failure.
 */
#include "Views/Preview/PreviewCanvas.h"

#include "Controllers/Preview/InspectorController.h"
#include "DesignSystem/Components/Decorative.h"
#include "DesignSystem/Components/StateViews.h"
#include "Views/Preview/DeviceFrame.h"
#include "Web/WebEngine.h"

namespace qv {

PreviewCanvas::PreviewCanvas(PreviewPage& page, std::shared_ptr<InspectorController> inspector)
    : inspector_(std::move(inspector)), banner_(Gtk::Orientation::HORIZONTAL, 0) {
    a11y::layoutOnly(*this);
    add_css_class("qv-preview-canvas");
    web_ = &page;
    web_->add_css_class("qv-preview-page");
    // The callback holds the page by reference, so the frame must not call it once the page is
    // gone.
    frame_ = Gtk::make_managed<DeviceFrame>(*web_, [&page](double zoom) { page.setZoom(zoom); });
    scroller_.set_child(*frame_);
    scroller_.set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::NEVER);
    scroller_.set_hexpand(true);
    scroller_.set_vexpand(true);
    set_child(scroller_);

    bannerText_.set_text("Inspect mode \u2014 click any element on the page");
    bannerText_.add_css_class("qv-inspect-banner-text");
    banner_.append(bannerText_);
    banner_.add_css_class("qv-inspect-banner");
    banner_.set_halign(Gtk::Align::CENTER);
    banner_.set_valign(Gtk::Align::START);
    banner_.set_margin_top(8);
    // Clicks go through to the page.
    banner_.set_can_target(false);
    add_overlay(banner_);

    modeConnection_ = inspector_->signalInspectMode().connect(
        sigc::mem_fun(*this, &PreviewCanvas::inspectModeChanged));
    inspectModeChanged();
}

PreviewCanvas::~PreviewCanvas() { modeConnection_.disconnect(); }

void PreviewCanvas::setDevice(PreviewDevice device) {
    device_ = device;
    const std::optional<int> width = pageWidth(device);
    frame_->setPageWidth(width);
    // A preset with a fixed width can be larger than the room, so scrollbars appear when needed;
    // without a width the page follows the room and never scrolls here.
    if (width) {
        scroller_.set_policy(Gtk::PolicyType::AUTOMATIC, Gtk::PolicyType::AUTOMATIC);
        scroller_.set_overlay_scrolling(false);
        scroller_.add_css_class("qv-preview-device-scroller");
    } else {
        scroller_.set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::NEVER);
        scroller_.remove_css_class("qv-preview-device-scroller");
    }
}

void PreviewCanvas::showFailure(const std::optional<std::pair<std::string, std::string>>& failure,
                                std::function<void()> retry) {
    // Dropping the old panel first keeps at most one on show, and a second failure replaces the
    // first one's text and retry.
    if (error_ != nullptr) {
        remove_overlay(*error_);
        error_ = nullptr;
    }
    if (!failure) return;
    // The error text and the address come from WebKit and the page: plain text.
    error_ = Gtk::make_managed<ErrorStateView>("Preview couldn't load",
                                               failure->first + "\n" + failure->second, "Reload",
                                               std::move(retry));
    error_->add_css_class("qv-preview-failure");
    error_->set_halign(Gtk::Align::FILL);
    error_->set_valign(Gtk::Align::FILL);
    // Overlays added later are drawn on top, so the panel covers the banner as well as the page.
    add_overlay(*error_);
}

void PreviewCanvas::inspectModeChanged() { banner_.set_visible(inspector_->inspectMode()); }

}  // namespace qv
