#pragma once

#include <string>
#include <string_view>

namespace qv {

enum class UpdateError {
    ExtractFailed,
    DownloadFailed,
};

// `extractMessage` is the unpacker's own explanation; it is only used for ExtractFailed.
std::string userMessage(UpdateError error, std::string_view extractMessage = {});

}  // namespace qv
