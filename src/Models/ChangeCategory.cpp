/*
 * Maps a change category to its display wording, which for two cases differs from the enumerator's
 * name.
 */
#include "Models/ChangeCategory.h"

namespace qv {

std::string_view label(ChangeCategory category) {
    switch (category) {
        case ChangeCategory::Content:
            return "Content";
        case ChangeCategory::Design:
            return "Design/CSS";
        case ChangeCategory::Structure:
            return "Structural";
        case ChangeCategory::Assets:
            return "Assets";
        case ChangeCategory::Other:
            return "Other";
    }
    // Reached for values outside the enumerators.
    return {};
}

}  // namespace qv
