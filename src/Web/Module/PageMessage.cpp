/*
 * Turns a value that a page posted into JSON text at a bounded cost. boundedJson sorts the value
 * by type, fetches the copying function of the value's own context, runs it, and writes out only
 * what that function returns. A string goes out as it stands, while an object passes through JSC's
 * JSON writer. The function is compiled on the first message of a context and stored on that
 * context, so later messages pay only for the call.
 */
#include "Web/Module/PageMessage.h"

#include <glib-object.h>

namespace qv::page_message {

namespace {

constexpr const char* kCopyKey = "qv-page-message-copy";

// Strings are cut with slice, which shares the original's characters, so the copy costs what it
// keeps, never what the page sent.
std::string copyScript() {
    // clang-format off
    return "(function (message) {"
           "  if (typeof message === 'string')"
           "    return message.length <= " + std::to_string(kMessageCharacters) + " ?"
           "      message : undefined;"
           "  let budget = " + std::to_string(kTotalCharacters) + ";"
           "  const copy = (v, depth) => {"
           "    if (typeof v === 'string') {"
           "      const n = Math.max(0, Math.min(v.length, " + std::to_string(kStringCharacters) +
           ", budget));"
           "      budget -= n;"
           "      return n < v.length ? v.slice(0, n) : v;"
           "    }"
           "    if (typeof v === 'number' || typeof v === 'boolean' || v === null) return v;"
           "    if (typeof v !== 'object' || depth >= " + std::to_string(kDepth) + ") return undefined;"
           "    if (Array.isArray(v)) {"
           "      const out = [];"
           "      const n = Math.min(v.length, " + std::to_string(kEntries) + ");"
           "      for (let i = 0; i < n; i++) out.push(copy(v[i], depth + 1));"
           "      return out;"
           "    }"
           "    const out = {};"
           "    let entries = 0;"
           "    for (const key in v) {"
           "      if (!Object.prototype.hasOwnProperty.call(v, key)) continue;"
           "      if (++entries > " + std::to_string(kEntries) + ") break;"
           "      if (key.length > 256) continue;"
           "      out[key] = copy(v[key], depth + 1);"
           "    }"
           "    return out;"
           "  };"
           "  return copy(message, 0);"
           "})";
    // clang-format on
}

// The copying function of a context, made once and kept with it.
JSCValue* copyFunction(JSCContext* context) {
    // The pointer is borrowed from the context, so callers must not unref it.
    auto* function = static_cast<JSCValue*>(g_object_get_data(G_OBJECT(context), kCopyKey));
    if (function != nullptr) return function;
    const std::string script = copyScript();
    function = jsc_context_evaluate(context, script.c_str(), static_cast<gssize>(script.size()));
    // A failed compile stores nothing, so the next message tries again.
    if (function == nullptr || !jsc_value_is_function(function)) {
        if (function != nullptr) g_object_unref(function);
        jsc_context_clear_exception(context);
        return nullptr;
    }
    // The reference that evaluate returned passes to the context here, which is why the success
    // path has no unref.
    g_object_set_data_full(G_OBJECT(context), kCopyKey, function, g_object_unref);
    return function;
}

}  // namespace

std::optional<std::string> boundedJson(JSCValue* value) {
    if (value == nullptr) return std::nullopt;
    const bool text = jsc_value_is_string(value);
    // Only objects can be dictionaries; anything else is dropped before it is written out.
    if (!text && (!jsc_value_is_object(value) || jsc_value_is_array(value))) return std::nullopt;
    JSCContext* context = jsc_value_get_context(value);
    JSCValue* function = copyFunction(context);
    if (function == nullptr) return std::nullopt;
    // G_TYPE_NONE ends the argument list. With kDepth at 3, {a:{b:{c:{}}}} comes back as
    // {a:{b:{}}}, because the innermost object sits at depth 3 and turns undefined.
    JSCValue* copy = jsc_value_function_call(function, JSC_TYPE_VALUE, value, G_TYPE_NONE);
    std::optional<std::string> out;
    // A string of 524353 characters, one past the limit, comes back undefined, fails this test and
    // leaves the result empty.
    if (copy != nullptr && text && jsc_value_is_string(copy)) {
        if (gchar* json = jsc_value_to_string(copy)) {
            out = json;
            g_free(json);
        }
    } else if (copy != nullptr && !text && jsc_value_is_object(copy)) {
        if (gchar* json = jsc_value_to_json(copy, 0)) {
            out = json;
            g_free(json);
        }
    }
    if (copy != nullptr) g_object_unref(copy);
    // A throw during the copy or the JSON step would otherwise stay pending in the context that
    // the next message shares.
    if (!out) jsc_context_clear_exception(context);
    return out;
}

}  // namespace qv::page_message
