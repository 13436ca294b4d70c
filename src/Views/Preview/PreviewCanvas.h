#pragma once

#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/overlay.h>
#include <gtkmm/scrolledwindow.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Controllers/Preview/PreviewDevice.h"

namespace qv {

class DeviceFrame;
class ErrorStateView;
class InspectorController;
class PreviewPage;

// The live page of the preview at a preset, with the picking banner over it and, when the page
// cannot be shown, the error panel in its place.
class PreviewCanvas : public Gtk::Overlay {
public:
    // Shows `page`, a fresh managed web view, and the picking banner while `inspector` picks.
    PreviewCanvas(PreviewPage& page, std::shared_ptr<InspectorController> inspector);
    ~PreviewCanvas() override;

    PreviewPage& webView() { return *web_; }
    DeviceFrame& frame() { return *frame_; }

    void setDevice(PreviewDevice device);
    PreviewDevice device() const { return device_; }

    // The panel that replaces the page after a failed load, with the error text, the address and
    // `retry` behind "Reload"; none removes it.
    void showFailure(const std::optional<std::pair<std::string, std::string>>& failure,
                     std::function<void()> retry);
    bool showsFailure() const { return error_ != nullptr; }
    ErrorStateView* failureView() { return error_; }

    bool showsBanner() const { return banner_.get_visible(); }

private:
    void inspectModeChanged();

    std::shared_ptr<InspectorController> inspector_;
    PreviewDevice device_ = PreviewDevice::Desktop;
    Gtk::ScrolledWindow scroller_;
    PreviewPage* web_ = nullptr;
    DeviceFrame* frame_ = nullptr;
    Gtk::Box banner_;
    Gtk::Label bannerText_;
    ErrorStateView* error_ = nullptr;
    sigc::connection modeConnection_;
};

}  // namespace qv
