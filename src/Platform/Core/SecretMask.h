#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace qv::secret_mask {

// Replaces every echo of `secret` in `text` with "***". Keys shorter than 4 bytes are left
// alone: they would garble ordinary words.
std::string mask(std::string text, std::string_view secret);

// A text that may carry `secret`, shortened: masked whole first, then `cut` keeps what it keeps
// (a prefix). When that is not all of the text's source (the cut took something, or the text
// was only ever the start of something longer: `partial`), a piece of the key left at its end is
// masked too (down to 4 bytes, as short as a key that is masked at all), so no part of a key
// outlives the cut.
std::string maskThenCut(std::string text, std::string_view secret,
                        const std::function<std::string(std::string)>& cut, bool partial = false);

}  // namespace qv::secret_mask
