/*
 * Converts between raw bytes and padded Base64 text through GLib, with the decoder checking its
 * input first because g_base64_decode skips characters outside the alphabet instead of failing.
 */
#include "Platform/Core/Base64.h"

#include <glib.h>

namespace qv {

std::string base64Encode(std::string_view bytes) {
    gchar* text = g_base64_encode(reinterpret_cast<const guchar*>(bytes.data()), bytes.size());
    std::string out(text);
    g_free(text);
    return out;
}

std::optional<std::string> base64Decode(std::string_view text) {
    if (text.size() % 4 != 0) return std::nullopt;
    size_t padding = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        bool alphabet = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                        c == '+' || c == '/';
        if (c == '=') {
            ++padding;
            continue;
        }
        // After the first '=' only more '=' may follow: "QQ==" passes, while "Q=Q=" fails at its
        // second Q.
        if (!alphabet || padding > 0) return std::nullopt;
    }
    if (padding > 2) return std::nullopt;
    if (text.empty()) return std::string();
    gsize size = 0;
    guchar* data = g_base64_decode(std::string(text).c_str(), &size);
    std::string out(reinterpret_cast<char*>(data), size);
    g_free(data);
    return out;
}

}  // namespace qv
