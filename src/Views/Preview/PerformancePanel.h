#pragma once

#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include <array>
#include <memory>

#include "Controllers/Preview/InspectorController.h"

namespace qv {

// The performance tab: load time, DOM ready and bytes transferred, each on a card; a dash while
// the page has not reported the figure.
class PerformancePanel : public Gtk::Box {
public:
    explicit PerformancePanel(std::shared_ptr<InspectorController> inspector);
    ~PerformancePanel() override;

    Glib::ustring valueText(std::size_t card) const { return values_[card]->get_text(); }

private:
    void render();

    std::shared_ptr<InspectorController> inspector_;
    std::array<Gtk::Label*, 3> values_{};
    sigc::connection connection_;
};

}  // namespace qv
