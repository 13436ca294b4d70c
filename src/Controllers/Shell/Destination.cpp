/*
 * Maps each destination to its title, short label and symbol name, and a title back to its
 * destination. title() is the base of the rest: the short label falls back to it and the reverse
 * lookup compares against it, so rewording a title also changes which stored texts are recognised.
 */
#include "Controllers/Shell/Destination.h"

namespace qv {

std::string_view title(Destination destination) {
    switch (destination) {
        case Destination::CommandCenter:
            return "Command Center";
        case Destination::Sites:
            return "Sites";
        case Destination::Agent:
            return "Agent";
        case Destination::Preview:
            return "Preview";
        case Destination::History:
            return "History";
    }
    // Reached only by a value outside the enum, since the switch covers every case.
    return "Command Center";
}

std::string_view shortTitle(Destination destination) {
    return destination == Destination::CommandCenter ? "Command" : title(destination);
}

std::string_view icon(Destination destination) {
    switch (destination) {
        case Destination::CommandCenter:
            return "square.grid.2x2";
        case Destination::Sites:
            return "folder";
        case Destination::Agent:
            return "bubble.left.and.text.bubble.right";
        case Destination::Preview:
            return "eye";
        case Destination::History:
            return "clock";
    }
    return "square.grid.2x2";
}

// Searching through title() keeps both directions in step; the short label "Command" finds
// nothing.
std::optional<Destination> destinationFromTitle(std::string_view text) {
    for (Destination d : kAllDestinations) {
        if (title(d) == text) return d;
    }
    return std::nullopt;
}

}  // namespace qv
