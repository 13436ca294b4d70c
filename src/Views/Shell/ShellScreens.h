#pragma once

#include <functional>
#include <string>

#include "Controllers/Shell/Destination.h"

namespace Gtk {
class Widget;
class Window;
}  // namespace Gtk

namespace qv {

// How the root view gets the screens and sheets it shows, handed in by whoever built its
// controller. Each call builds a fresh managed widget (or window); the root view places it.
struct ShellScreens {
    std::function<Gtk::Widget*()> onboarding;
    std::function<Gtk::Widget*(Destination)> destination;
    // `onSendToAgent` receives the prepared prompt when the user hands the brief to the agent.
    std::function<Gtk::Window*(std::function<void(std::string)> onSendToAgent)> debugBrief;
    std::function<Gtk::Window*()> conversations;
};

}  // namespace qv
