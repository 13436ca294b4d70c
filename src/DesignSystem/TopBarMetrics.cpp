#include "DesignSystem/TopBarMetrics.h"

namespace qv {

TopBarMetrics::Density TopBarMetrics::density() const {
    // Comparisons with NaN are false, so an unmeasured width falls through to Minimal.
    if (width >= spaciousWidth) return Density::Spacious;
    if (width >= standardWidth) return Density::Standard;
    if (width >= reducedWidth) return Density::Reduced;
    if (width >= tightWidth) return Density::Tight;
    return Density::Minimal;
}

double TopBarMetrics::height() const { return width >= tightWidth ? 68 : 58; }

bool TopBarMetrics::showsWordmark() const { return width >= spaciousWidth; }

std::optional<TopBarMetrics::Density> TopBarMetrics::densityFromRaw(int raw) {
    if (raw < 0 || raw > 4) return std::nullopt;
    return static_cast<Density>(raw);
}

}  // namespace qv
