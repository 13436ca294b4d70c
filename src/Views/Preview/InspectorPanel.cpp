/*
 * Builds a header with a tab picker, an inspect switch and a clear button above a stack of three
 * pages that share one controller. Picking a tab goes through one method that keeps the picker,
 * the stack and the stored tab in step. The switch is bound both ways by hand: user changes go to
 * the controller, and its signal comes back to set the switch, with a flag to stop the echo.
 */
#include "Views/Preview/InspectorPanel.h"

#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/separator.h>

#include "DesignSystem/Components/Accessible.h"
#include "DesignSystem/Components/ButtonStyles.h"
#include "DesignSystem/Components/Labels.h"
#include "DesignSystem/Components/SymbolIcon.h"
#include "Views/Preview/ConsolePanel.h"
#include "Views/Preview/NetworkPanel.h"
#include "Views/Preview/PerformancePanel.h"
#include "Views/Preview/SegmentedPicker.h"

namespace qv {
namespace {

// The order must match the Tab enum and the picker's segments, because setTab uses the enum value
// as the index into all of them.
constexpr const char* kPageNames[] = {"console", "network", "performance"};

}  // namespace

InspectorPanel::InspectorPanel(std::shared_ptr<InspectorController> inspector)
    : Gtk::Box(Gtk::Orientation::VERTICAL, 0), inspector_(std::move(inspector)) {
    add_css_class("qv-inspector-panel");

    auto* header = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 12);
    header->add_css_class("qv-inspector-header");
    tabs_ = Gtk::make_managed<SegmentedPicker>(
        std::vector<SegmentedPicker::Segment>{{"Console", "terminal.fill"},
                                              {"Network", "antenna.radiowaves.left.and.right"},
                                              {"Performance", "gauge.with.needle.fill"}},
        360);
    a11y::setLabel(*tabs_, "Inspector tab");
    tabs_->set_valign(Gtk::Align::CENTER);
    tabs_->set_hexpand(false);
    header->append(*tabs_);
    // An empty box that takes the spare width, which pushes the inspect switch and the clear
    // button to the trailing end.
    auto* space = Gtk::make_managed<Gtk::Box>();
    space->set_hexpand(true);
    header->append(*space);

    auto* inspect = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 6);
    inspect->set_valign(Gtk::Align::CENTER);
    inspect->append(*SymbolIcon::image("cursorarrow.rays", 14));
    inspect->append(label("Inspect", {}));
    switch_.set_valign(Gtk::Align::CENTER);
    a11y::setLabel(switch_, "Inspect");
    inspect->append(switch_);
    header->append(*inspect);

    clear_.set_child(*SymbolIcon::image("trash", 15));
    clear_.set_size_request(30, 30);
    clear_.set_valign(Gtk::Align::CENTER);
    clear_.set_tooltip_text("Clear");
    a11y::setLabel(clear_, "Clear");
    IconButtonStyle{30, 15}.apply(clear_);
    header->append(clear_);
    append(*header);
    append(*Gtk::make_managed<Gtk::Separator>(Gtk::Orientation::HORIZONTAL));

    console_ = Gtk::make_managed<ConsolePanel>(inspector_);
    network_ = Gtk::make_managed<NetworkPanel>(inspector_);
    performance_ = Gtk::make_managed<PerformancePanel>(inspector_);
    pages_.add(*console_, kPageNames[0]);
    pages_.add(*network_, kPageNames[1]);
    // Three cards of at least 150 points would make the narrowest pane wider: they scroll.
    auto* performanceScroller = Gtk::make_managed<Gtk::ScrolledWindow>();
    performanceScroller->set_policy(Gtk::PolicyType::AUTOMATIC, Gtk::PolicyType::AUTOMATIC);
    performanceScroller->set_child(*performance_);
    pages_.add(*performanceScroller, kPageNames[2]);
    pages_.set_vexpand(true);
    append(pages_);

    // The segment index is cast straight to Tab, so segment 1 becomes Tab::Network.
    tabs_->signalSelected().connect([this](std::size_t index) { setTab(static_cast<Tab>(index)); });
    switch_.property_active().signal_changed().connect([this] {
        // Set while inspectModeChanged writes the switch, so a value that came from the controller
        // isn't sent back to it as if the user had chosen it.
        if (updating_) return;
        inspector_->setInspectMode(switch_.get_active());
    });
    // The button touches no page itself; it clears through the controller that the pages share.
    clear_.signal_clicked().connect([this] { inspector_->clear(); });
    modeConnection_ = inspector_->signalInspectMode().connect(
        sigc::mem_fun(*this, &InspectorPanel::inspectModeChanged));
    // The signal reports later changes only, so the switch is set once here from the current mode.
    // The next call does the same for the tab, making the picker and the stack agree from the
    // start.
    inspectModeChanged();
    setTab(Tab::Console);
}

// The controller is shared and may outlive the panel, so its signal must not keep a handler that
// points here.
InspectorPanel::~InspectorPanel() { modeConnection_.disconnect(); }

void InspectorPanel::setTab(Tab tab) {
    tab_ = tab;
    const auto index = static_cast<std::size_t>(tab);
    tabs_->setSelected(index);
    pages_.set_visible_child(kPageNames[index]);
}

void InspectorPanel::inspectModeChanged() {
    // Setting the switch emits the property change synchronously, so the flag needs to cover just
    // this one call.
    updating_ = true;
    switch_.set_active(inspector_->inspectMode());
    updating_ = false;
}

}  // namespace qv
