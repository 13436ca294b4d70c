#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "Platform/Core/Async.h"

namespace qv {

class Preferences;

// The message field's text, kept in the preferences between runs. Every write rewrites the
// preferences file, so typing is written once it pauses. Main thread only.
class ComposerDraft {
public:
    static constexpr const char* kKey = "agent.composerDraft";

    // Without preferences the draft is kept only in memory.
    ComposerDraft(std::shared_ptr<Preferences> preferences, std::chrono::milliseconds saveDelay);
    ComposerDraft(const ComposerDraft&) = delete;
    ComposerDraft& operator=(const ComposerDraft&) = delete;

    // The draft the preferences kept.
    void load();
    const std::string& text() const { return text_; }
    // Whether the text changed; a change is written after the delay.
    bool set(std::string text);
    // Writes a change still waiting for its delay.
    void flush();

private:
    void save();

    std::shared_ptr<Preferences> preferences_;
    std::chrono::milliseconds saveDelay_;
    std::string text_;
    bool dirty_ = false;
    TimeoutSource save_;
};

}  // namespace qv
