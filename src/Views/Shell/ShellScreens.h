#pragma once

#include <functional>
#include <string>

#include "Controllers/Shell/Destination.h"

namespace Gtk {
class Widget;
}  // namespace Gtk

namespace qv {

class Sheet;

// How the root view gets the screens and sheets it shows, handed in by whoever built its
// controller. Each call builds a fresh managed widget (or sheet); the root view places it.
struct ShellScreens {
    std::function<Gtk::Widget*()> onboarding;
    std::function<Gtk::Widget*(Destination)> destination;
    // `onSendToAgent` receives the prepared prompt when the user hands the brief to the agent.
    std::function<Sheet*(std::function<void(std::string)> onSendToAgent)> debugBrief;
    std::function<Sheet*()> conversations;
};

}  // namespace qv
