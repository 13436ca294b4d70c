#pragma once

#include <string>

namespace qv {

// The element the user picked in the page.
struct InspectedElement {
    std::string tag;
    std::string elementID;
    std::string classes;
    std::string selector;
    std::string xpath;
    std::string styles;

    bool operator==(const InspectedElement&) const = default;
};

}  // namespace qv
