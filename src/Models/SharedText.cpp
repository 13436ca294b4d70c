/*
 * Builds the shared buffer from a given text and supplies the one static string that empty texts
 * refer to.
 */
#include "Models/SharedText.h"

#include <ostream>
#include <utility>

namespace qv {

SharedText::SharedText(std::string text) {
    // The pointer stays null for an empty text, which is what empty() tests.
    if (!text.empty()) text_ = std::make_shared<const std::string>(std::move(text));
}

const std::string& SharedText::emptyText() {
    static const std::string empty;
    return empty;
}

std::ostream& operator<<(std::ostream& out, const SharedText& text) { return out << text.str(); }

}  // namespace qv
