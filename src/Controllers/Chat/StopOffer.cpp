/*
 * Forwards a changed offer to the window, passing null to withdraw it.
 */
#include "Controllers/Chat/StopOffer.h"

namespace qv {

void StopOffer::update(bool offers, const std::function<void()>& stop) {
    if (offers == offers_) return;
    offers_ = offers;
    hooks_.offerStopRun(offers ? stop : nullptr);
}

}  // namespace qv
