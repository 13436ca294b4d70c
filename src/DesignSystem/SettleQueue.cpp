#include "DesignSystem/SettleQueue.h"

#include <glib.h>
#include <glibmm/main.h>
#include <sigc++/functors/mem_fun.h>

#include <algorithm>

namespace qv {

void SettleQueue::join(Settles& text) {
    if (waiting(text)) return;
    texts_.push_back(&text);
    // After the frame in progress is drawn: idle runs below the redraw priority.
    if (!idle_.connected()) {
        idle_ = Glib::signal_idle().connect(sigc::mem_fun(*this, &SettleQueue::settleTurn));
    }
}

void SettleQueue::leave(Settles& text) {
    std::erase(texts_, &text);
    if (texts_.empty()) idle_.disconnect();
}

bool SettleQueue::waiting(const Settles& text) const {
    return std::find(texts_.begin(), texts_.end(), &text) != texts_.end();
}

bool SettleQueue::settleTurn() {
    const std::int64_t deadline = g_get_monotonic_time() + turnUs_;
    std::vector<Settles*> texts = texts_;
    for (Settles* text : texts) {
        if (g_get_monotonic_time() >= deadline) break;
        // One settled before may have let this one go (or be gone).
        if (!waiting(*text)) continue;
        if (text->settleSome(deadline)) std::erase(texts_, text);
    }
    return !texts_.empty();
}

}  // namespace qv
