#pragma once

#include <glib.h>

#include <chrono>

#include "Support/RunUntilDone.h"

namespace qv::test {

// Like spinUntil, for conditions no main-loop event announces (a file another process writes):
// a ticking timer wakes the loop so the condition is looked at every 20 ms.
template <class Condition>
bool pollUntil(Condition condition, std::chrono::milliseconds timeout = kWaitBound) {
    guint tick = g_timeout_add(
        20, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
    bool ok = spinUntil(condition, timeout);
    g_source_remove(tick);
    return ok;
}

}  // namespace qv::test
