#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

// One line of a line diff, without its line break.
struct DiffLine {
    enum class Kind { Context, Added, Removed };

    Kind kind = Kind::Context;
    std::string text;

    bool operator==(const DiffLine&) const = default;
};

// A row of the two-column layout; a missing side holds nothing.
struct SideBySideRow {
    std::optional<DiffLine> left;
    std::optional<DiffLine> right;

    bool operator==(const SideBySideRow&) const = default;
};

// Line diffs of a staged change. Pure functions, safe on any thread.
struct DiffEngine {
    DiffEngine() = delete;

    // Above this many line pairs the changed stretch is shown as all removed, then all added.
    static constexpr std::size_t kMaxPairs = 3'999'999;

    // The lines common to both ends are context; the longest common subsequence aligns the
    // rest when it has at most kMaxPairs line pairs. Lines equal as Unicode text (canonically
    // equivalent forms) are equal. Within a changed stretch removed lines come first.
    static std::vector<DiffLine> diff(std::string_view oldText, std::string_view newText);
    // Pairs the removed and added lines of each stretch between context lines by position.
    static std::vector<SideBySideRow> sideBySideRows(const std::vector<DiffLine>& lines);
    // Lines at every "\n", empty ones kept: "" is one empty line, a final "\n" ends in one.
    static std::vector<std::string_view> splitLines(std::string_view text);
};

}  // namespace qv
