#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qv {

std::string base64Encode(std::string_view bytes);
// Standard alphabet with padding; any other character or bad padding makes it nullopt.
std::optional<std::string> base64Decode(std::string_view text);

}  // namespace qv
