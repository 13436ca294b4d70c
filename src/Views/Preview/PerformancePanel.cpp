/*
 * Builds one card per entry of a fixed table, then rewrites the cards' value labels whenever the
 * inspector signals new performance figures. The table, the label array and the array of figures
 * share one index order, so position alone ties a figure to its title and unit.
 */
#include "Views/Preview/PerformancePanel.h"

#include <gtkmm/image.h>

#include "Controllers/Preview/InspectorFormat.h"
#include "DesignSystem/Components/CommandCard.h"
#include "DesignSystem/Components/Labels.h"
#include "DesignSystem/Components/SymbolIcon.h"

namespace qv {
namespace {

struct Metric {
    const char* title;
    const char* symbol;
    const char* tintClass;
    const char* unit;
};

// The order must match the figures listed in render(): entry 0 is paired with loadTimeMs, entry 1
// with domReadyMs and entry 2 with transferKB.
constexpr std::array<Metric, 3> kMetrics{{
    {"Load Time", "clock.fill", "qv-metric-accent", "ms"},
    {"DOM Ready", "doc.fill", "qv-metric-deep", "ms"},
    {"Transferred", "arrow.down.circle.fill", "qv-metric-success", "KB"},
}};

}  // namespace

PerformancePanel::PerformancePanel(std::shared_ptr<InspectorController> inspector)
    : Gtk::Box(Gtk::Orientation::HORIZONTAL, 12), inspector_(std::move(inspector)) {
    add_css_class("qv-performance-panel");
    set_margin(16);
    set_halign(Gtk::Align::START);
    set_valign(Gtk::Align::START);
    for (std::size_t i = 0; i < kMetrics.size(); ++i) {
        auto* column = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 6);
        auto* titleRow = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 6);
        auto* symbol = SymbolIcon::image(kMetrics[i].symbol, 12);
        symbol->add_css_class(kMetrics[i].tintClass);
        titleRow->append(*symbol);
        titleRow->append(
            label(kMetrics[i].title, {.classes = {"qv-preview-caption", "qv-text-secondary"}}));
        auto& value = label({}, {.classes = {"qv-metric-value"}, .xalign = 0});
        column->append(*titleRow);
        column->append(value);
        auto* card = Gtk::make_managed<CommandCard>(*column, 16);
        card->set_size_request(150, -1);
        append(*card);
        // The card owns the label through its column; this borrowed pointer lets render() reach it
        // later.
        values_[i] = &value;
    }
    connection_ =
        inspector_->signalPerformance().connect(sigc::mem_fun(*this, &PerformancePanel::render));
    // The signal reports later changes only, so figures already held by the inspector are drawn
    // here.
    render();
}

PerformancePanel::~PerformancePanel() { connection_.disconnect(); }

void PerformancePanel::render() {
    const PerformanceMetrics& figures = inspector_->performance();
    const std::array<std::optional<std::int64_t>, 3> values{figures.loadTimeMs, figures.domReadyMs,
                                                            figures.transferKB};
    for (std::size_t i = 0; i < values.size(); ++i) {
        values_[i]->set_text(inspector_format::metricText(values[i], kMetrics[i].unit));
    }
}

}  // namespace qv
