#pragma once

#include <gtkmm/box.h>
#include <gtkmm/builder.h>
#include <gtkmm/button.h>
#include <gtkmm/overlay.h>
#include <gtkmm/stack.h>
#include <gtkmm/windowcontrols.h>
#include <gtkmm/windowhandle.h>

#include <memory>
#include <vector>

#include "Controllers/Onboarding/OnboardingController.h"

namespace qv {

// The introduction shown in place of the whole shell until it has been seen: one page at a time
// with a page indicator, "Skip", "Back" and the main button, which Return presses. Its top strip
// moves the window and carries the window's own buttons, since the top bar is not shown yet.
class OnboardingView : public Gtk::Overlay {
public:
    static constexpr const char* kLayout = "OnboardingView.ui";

    // Built by layout::make<OnboardingView>(controller).
    OnboardingView(BaseObjectType* cobject, const Glib::RefPtr<Gtk::Builder>& builder,
                   std::shared_ptr<OnboardingController> controller);
    ~OnboardingView() override;

    OnboardingController& controller() { return *controller_; }

    // For tests.
    Gtk::Button& skipButton() { return *skipButton_; }
    Gtk::Button& backButton() { return *backButton_; }
    Gtk::Button& mainButton() { return *mainButton_; }
    Gtk::Stack& pageStack() { return *pageStack_; }
    const std::vector<Gtk::Widget*>& indicatorDots() const { return dots_; }
    Gtk::WindowHandle& titleStrip() { return *titleStrip_; }
    Gtk::WindowControls& startControls() { return *startControls_; }
    Gtk::WindowControls& endControls() { return *endControls_; }

    // The keyboard's way to move the window (Alt+F7, as desktops bind it): asks the window
    // manager for a move driven by the arrow keys. False where this display cannot.
    bool moveWithKeyboard();

private:
    void render();
    void takeDefault();
    void dropDefault();

    // Shared with the button handlers, which may outlive this view by a moment: finishing the
    // introduction makes the window replace it.
    std::shared_ptr<OnboardingController> controller_;
    Gtk::Stack* symbolStack_;
    Gtk::Stack* pageStack_;
    Gtk::Box* indicator_;
    Gtk::Button* skipButton_;
    Gtk::Button* backButton_;
    Gtk::Button* mainButton_;
    Gtk::WindowHandle* titleStrip_;
    Gtk::WindowControls* startControls_;
    Gtk::WindowControls* endControls_;
    std::vector<Gtk::Widget*> dots_;
    sigc::connection pageConnection_;
};

}  // namespace qv
