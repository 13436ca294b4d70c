#pragma once

#include "Providers/LLMStreamActivity.h"

#include <functional>
#include <string>

namespace qv {

// Progress of one streamed reply. `onText` and `onReasoning` always receive the whole text
// accumulated so far; they run synchronously from the reading loop and must return quickly.
// An unset callback is simply not called.
struct LLMStreamCallbacks {
    std::function<void(LLMStreamActivity)> onActivity;
    std::function<void(const std::string&)> onText;
    std::function<void(const std::string&)> onReasoning;

    void activity(LLMStreamActivity value) const {
        if (onActivity) onActivity(value);
    }
    void text(const std::string& whole) const {
        if (onText) onText(whole);
    }
    void reasoning(const std::string& whole) const {
        if (onReasoning) onReasoning(whole);
    }
};

}  // namespace qv
