#include "Providers/LLMToolCall.h"

#include <glib.h>

namespace qv {

std::string newToolCallID() {
    char* text = g_uuid_string_random();
    std::string id(text);
    g_free(text);
    for (char& c : id) c = g_ascii_toupper(c);
    return id;
}

}  // namespace qv
