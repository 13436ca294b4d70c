#pragma once

#include <optional>
#include <string>

#include "Platform/Core/Uuid.h"

namespace qv {

// One entry of a GitHub account picker; `id` is absent for the default account.
struct AccountOption {
    std::optional<Uuid> id;
    std::string name;

    bool operator==(const AccountOption&) const = default;
};

}  // namespace qv
