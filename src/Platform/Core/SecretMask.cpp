#include "Platform/Core/SecretMask.h"

#include <algorithm>

namespace qv::secret_mask {

namespace {

constexpr std::size_t kShortestMasked = 4;

// The longest start of `secret` (short of the whole) that `text` ends with, masked. A piece
// shorter than a maskable key is left: it tells no more than the key's well-known prefix
// ("sk-"), and masking it would garble texts that merely end like one.
std::string maskPieceAtEnd(std::string text, std::string_view secret) {
    for (std::size_t length = std::min(secret.size() - 1, text.size()); length >= kShortestMasked;
         --length) {
        if (std::string_view(text).substr(text.size() - length) == secret.substr(0, length)) {
            text.replace(text.size() - length, length, "***");
            break;
        }
    }
    return text;
}

}  // namespace

std::string mask(std::string text, std::string_view secret) {
    if (secret.size() < kShortestMasked) return text;
    for (std::size_t at = text.find(secret); at != std::string::npos;
         at = text.find(secret, at + 3)) {
        text.replace(at, secret.size(), "***");
    }
    return text;
}

std::string maskThenCut(std::string text, std::string_view secret,
                        const std::function<std::string(std::string)>& cut, bool partial) {
    std::string masked = mask(std::move(text), secret);
    const std::size_t before = masked.size();
    std::string kept = cut(std::move(masked));
    if (secret.size() < kShortestMasked || (!partial && kept.size() >= before)) return kept;
    return maskPieceAtEnd(std::move(kept), secret);
}

}  // namespace qv::secret_mask
