/*
 * Keeps two allowances: layout time, renewed by the clock, and bytes, renewed by an idle source.
 */
#include "DesignSystem/LayoutBudget.h"

#include <glib.h>

namespace qv {

void LayoutBudget::beginMeasure(std::int64_t now) {
    // The second test ends a steady run: measures at 0, 10, 20 and 30 ms start a new window at 30.
    if (now - last_ > kFrameUs || now - windowStart_ > 2 * kFrameUs) {
        windowStart_ = now;
        spent_ = 0;
    }
    last_ = now;
}

LayoutBudget::~LayoutBudget() {
    // The pending source holds a raw pointer to this object.
    if (turnEnd_ != 0) g_source_remove(turnEnd_);
}

void LayoutBudget::takeEager(std::size_t bytes) {
    eagerUsed_ += bytes;
    if (turnEnd_ != 0) return;
    // Runs once the present turn is over, before anything else the loop dispatches.
    turnEnd_ = g_idle_add_full(
        G_PRIORITY_HIGH,
        +[](gpointer self) -> gboolean {
            auto* budget = static_cast<LayoutBudget*>(self);
            budget->eagerUsed_ = 0;
            budget->turnEnd_ = 0;
            return G_SOURCE_REMOVE;
        },
        this, nullptr);
}

}  // namespace qv
