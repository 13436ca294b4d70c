#pragma once

#include <gtkmm/box.h>
#include <gtkmm/overlay.h>
#include <gtkmm/window.h>

#include <functional>
#include <memory>

#include "Controllers/Shell/RootController.h"
#include "Views/Shell/ShellBins.h"
#include "Views/Shell/TopBar.h"

namespace qv {

// The main window's content: the onboarding pages until onboarding is complete, then the shell
// (top bar above the shown destination's screen). It owns what is window-wide rather than
// screen-specific: the sheets, and the navigation every screen gets through its context. Only
// the shown destination's screen exists; switching builds the next one afresh.
class RootView : public Gtk::Box {
public:
    enum class Sheet { DebugBrief, Conversations };

    explicit RootView(ScreenContext context);
    ~RootView() override;

    RootController& controller() { return controller_; }
    const ScreenContext& context() const { return controller_.context(); }

    bool showsOnboarding() const { return controller_.showsOnboarding(); }
    // The onboarding page or the shown destination's screen.
    Gtk::Widget* screen() const { return screen_; }
    // Null while onboarding shows.
    TopBar* topBar() const { return topBar_; }
    // The open sheet of that kind, or null.
    Gtk::Window* sheet(Sheet kind) const;

private:
    void showGate();
    void buildShell();
    void showDestination();
    void onShellResized(int width, int height);
    void presentSheet(Sheet kind, const std::function<Gtk::Window*()>& make);
    void closeSheets();

    RootController controller_;
    Gtk::Widget* screen_ = nullptr;

    // Managed: removing the shell from the view destroys all of it.
    Gtk::Overlay* shell_ = nullptr;
    SizeWatchBin* shellWatch_ = nullptr;
    TopBar* topBar_ = nullptr;
    SingleChildBin* workspace_ = nullptr;

    Gtk::Window* debugSheet_ = nullptr;
    Gtk::Window* conversationsSheet_ = nullptr;
    std::vector<sigc::connection> connections_;
};

}  // namespace qv
