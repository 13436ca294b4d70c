#pragma once

#include <string>

namespace qv {

// The style rules of the shared components: button styles, focus ring, field chrome and the text
// styles the component views use. Colours are the token names of the theme CSS ("@qv_accent"),
// which switches with the appearance, so these rules are the same in light and dark.
class ComponentCss {
public:
    ComponentCss() = delete;

    static std::string build();
};

}  // namespace qv
