#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/centerbox.h>
#include <gtkmm/label.h>
#include <gtkmm/windowcontrols.h>
#include <gtkmm/windowhandle.h>
#include <sigc++/signal.h>

#include <array>

#include "Controllers/Shell/Destination.h"
#include "Controllers/Shell/TopBarLayout.h"
#include "Views/Shell/ShellBins.h"

namespace qv {

// The bar across the top of the shell. It draws and lays out its controls; the state they show
// (destination, open popover, preview flag, run state) belongs to the root view, which sets it
// here and listens to the bar's signals. Empty parts of the bar drag the window.
class TopBar : public Gtk::WindowHandle {
public:
    TopBar();
    ~TopBar() override;

    // Re-applies only when the layout differs from the current one.
    void setLayout(const TopBarLayout& layout);
    const TopBarLayout& layout() const { return layout_; }

    void setDestination(Destination destination);

    sigc::signal<void(Destination)>& signalSelect() { return select_; }

    Gtk::Button& destinationButton(Destination destination);
    Gtk::Button& destinationSelector() { return selector_; }

private:
    void buildBrand();
    void buildCentre();
    void applyLayout();
    void updateSelector();

    TopBarLayout layout_;
    Destination destination_ = Destination::CommandCenter;
    bool built_ = false;

    Gtk::CenterBox bar_;
    // Declared before the bin that holds it, so that it outlives the bin's destructor.
    Gtk::Box left_{Gtk::Orientation::HORIZONTAL, 10};
    ClipBin leftClip_;
    Gtk::WindowControls startControls_{Gtk::PackType::START};
    Gtk::Box brand_{Gtk::Orientation::HORIZONTAL, 8};
    Gtk::Label wordmark_;
    Gtk::Box centre_{Gtk::Orientation::HORIZONTAL, 0};
    Gtk::Box row_{Gtk::Orientation::HORIZONTAL, 2};
    std::array<Gtk::Button, 5> items_;
    Gtk::Button selector_;
    Gtk::Label selectorLabel_;
    Gtk::Box right_{Gtk::Orientation::HORIZONTAL, 8};
    Gtk::WindowControls endControls_{Gtk::PackType::END};

    sigc::signal<void(Destination)> select_;
};

}  // namespace qv
