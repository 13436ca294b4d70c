/*
 * Holds the draft in memory and writes it late: set marks it dirty and arms the timer, and save,
 * reached from the timer or from flush, clears the mark.
 */
#include "Controllers/Chat/ComposerDraft.h"

#include <utility>

#include "Platform/Core/Preferences.h"

namespace qv {

ComposerDraft::ComposerDraft(std::shared_ptr<Preferences> preferences,
                             std::chrono::milliseconds saveDelay)
    : preferences_(std::move(preferences)), saveDelay_(saveDelay) {}

void ComposerDraft::load() {
    // Loading leaves dirty_ unset, so text just read is not written back.
    if (preferences_) text_ = preferences_->string(kKey).value_or("");
}

bool ComposerDraft::set(std::string text) {
    if (text == text_) return false;
    text_ = std::move(text);
    dirty_ = true;
    // The source is a member, so it never fires after the draft is gone.
    save_ = TimeoutSource(saveDelay_, [this] { save(); });
    return true;
}

void ComposerDraft::flush() {
    save_.cancel();
    save();
}

void ComposerDraft::save() {
    // Makes a flush after the timer's write a no-op.
    if (!dirty_) return;
    dirty_ = false;
    if (preferences_) preferences_->setString(kKey, text_);
}

}  // namespace qv
