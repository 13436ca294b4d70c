/*
 * Pins two rules of PendingChange with tables of examples: the category a path falls into, and the
 * number of lines counted as added and removed between two texts. Each row runs under a trace that
 * names its input, and a failed row doesn't stop the rest.
 */
#include "Models/PendingChange.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

TEST(PendingChangeTest, CategoryTestsApplyInOrder) {
    struct Case {
        const char* path;
        ChangeCategory expected;
    };
    // Several paths fit more than one category, so the order of the tests decides.
    // "assets/site.css" is Design and "assets/data.json" is Content before the assets folder is
    // considered. Case is ignored, but index.html counts as Structure only at the root.
    const Case cases[] = {
        {"assets/site.css", ChangeCategory::Design},
        {"assets/data.json", ChangeCategory::Content},
        {"js/data/products.js", ChangeCategory::Content},
        {"locales/i18n/de.yml", ChangeCategory::Content},
        {"index.html", ChangeCategory::Structure},
        {"INDEX.HTML", ChangeCategory::Structure},
        {"blog/index.html", ChangeCategory::Other},
        {"js/pages/home.js", ChangeCategory::Structure},
        {"src/js/router.js", ChangeCategory::Structure},
        {"assets/readme.txt", ChangeCategory::Assets},
        {"img/logo.SVG", ChangeCategory::Assets},
        {"photo.jpeg", ChangeCategory::Assets},
        {"README.md", ChangeCategory::Other},
        {"", ChangeCategory::Other},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        PendingChange change;
        change.path = c.path;
        EXPECT_EQ(change.category(), c.expected);
    }
    EXPECT_EQ(label(ChangeCategory::Design), "Design/CSS");
    EXPECT_EQ(label(ChangeCategory::Structure), "Structural");
}

TEST(PendingChangeTest, DiffCountsComparesLineSets) {
    struct Case {
        const char* oldText;
        const char* newText;
        int added;
        int removed;
    };
    // A line counts when its text is absent from the other side, wherever it stands. In "x\nx\ny"
    // against "z" both x lines count, giving 3 removed, while a repeated "a" that the old text
    // already has adds nothing. An empty text is one empty line, hence the 1 removed in the second
    // row.
    const Case cases[] = {
        {"a\nb", "a\nb", 0, 0},
        {"", "one\ntwo", 2, 1},
        {"a\nb", "b\na", 0, 0},
        {"a\nb", "a\nb\na\nc", 1, 0},
        {"a\nb\n", "a\nb", 0, 1},
        {"x\nx\ny", "z", 1, 3},
        {"a\r\nb\r\nc", "a\r\nB\r\nc", 1, 1},
        {"a\r\nb", "a\nb", 0, 0},
        {"a\rb", "a\rc", 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.oldText) + " -> " + c.newText);
        // The parentheses keep the macro from splitting the braced value at its comma.
        EXPECT_EQ(PendingChange::diffCounts(c.oldText, c.newText),
                  (PendingChange::DiffCounts{c.added, c.removed}));
    }
}

}  // namespace
}  // namespace qv
