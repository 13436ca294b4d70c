// The fast parser of large stored documents must accept exactly what the reference parser
// accepts and build the same value.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "Models/FastJsonParser.h"
#include "Platform/Core/JsonTape.h"

namespace {

int depthOf(const qv::Json& value) {
    int deepest = 0;
    if (value.is_structured()) {
        for (const auto& child : value) {
            int d = depthOf(child);
            if (d > deepest) deepest = d;
        }
        return deepest + 1;
    }
    return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    auto fast = qv::parseJsonFast(text);
    // The reference parser stops at a NUL byte; the fast one refuses a NUL inside or outside a
    // string.
    if (text.find('\0') != std::string_view::npos) {
        if (fast) std::abort();
        return 0;
    }
    auto reference = qv::parseJson(text);
    if (fast.has_value() != reference.has_value()) {
        // The other intended difference: nesting beyond what any record uses.
        if (reference && depthOf(*reference) > qv::JsonTape::kMaxDepth) return 0;
        std::abort();
    }
    if (fast && qv::dumpJson(*fast) != qv::dumpJson(*reference)) std::abort();
    qv::Json elements = qv::Json::array();
    const bool all = qv::forEachArrayElement(text, [&](qv::Json&& element) {
        elements.push_back(std::move(element));
        return true;
    });
    if (all != (fast && fast->is_array())) std::abort();
    if (all && qv::dumpJson(elements) != qv::dumpJson(*fast)) std::abort();
    return 0;
}
