#pragma once

#include <string_view>

namespace qv {

// The kind of file a staged change touches, derived from its path.
enum class ChangeCategory {
    Content,
    Design,
    Structure,
    Assets,
    Other,
};

// The text the diff review shows ("Content", "Design/CSS", ...).
std::string_view label(ChangeCategory category);

}  // namespace qv
