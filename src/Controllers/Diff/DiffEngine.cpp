/*
 * Builds the line diff of two texts and arranges it for a two-column view. diff splits both texts,
 * gives each distinct line a number, sets aside the equal lines at both ends and aligns the
 * stretch between them with a longest common subsequence table, unless that table would be too
 * large. sideBySideRows then needs only the order of the resulting list, where a context line
 * closes the removed and added lines gathered before it.
 */
#include "Controllers/Diff/DiffEngine.h"

#include "Platform/Core/GObjectPtr.h"

#include <glib.h>

#include <cstdint>
#include <string>
#include <unordered_map>

namespace qv {

namespace {

bool isAscii(std::string_view text) {
    for (unsigned char c : text) {
        if (c >= 0x80) return false;
    }
    return true;
}

// Maps each distinct line (as Unicode text) to a small number, so the table compares numbers.
// Lines are normalized once here rather than on every comparison.
class LineIds {
public:
    int id(std::string_view line) {
        std::string key;
        // ASCII text is already in normal form, so it needs no GLib call.
        if (isAscii(line)) {
            key.assign(line);
        } else if (gobj::CharPtr normal{g_utf8_normalize(
                       line.data(), static_cast<gssize>(line.size()), G_NORMALIZE_NFC)}) {
            key = normal.get();
        } else {
            // Not UTF-8: only the same bytes are equal.
            key.assign("\xFF");
            // The byte 0xFF never occurs in valid UTF-8, so such a key cannot equal that of a
            // normalized line.
            key.append(line);
        }
        // A known line keeps its number; a new one gets the table's size before the insertion, so
        // numbers run 0, 1, 2 and so on.
        auto [it, added] = ids_.try_emplace(std::move(key), static_cast<int>(ids_.size()));
        return it->second;
    }

private:
    std::unordered_map<std::string, int> ids_;
};

DiffLine line(DiffLine::Kind kind, std::string_view text) {
    return DiffLine{kind, std::string(text)};
}

}  // namespace

// The views point into the text, which must outlive them.
std::vector<std::string_view> DiffEngine::splitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) {
            lines.push_back(text.substr(start));
            return lines;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
}

std::vector<DiffLine> DiffEngine::diff(std::string_view oldText, std::string_view newText) {
    const std::vector<std::string_view> oldLines = splitLines(oldText);
    const std::vector<std::string_view> newLines = splitLines(newText);
    // One table serves both texts, so equal numbers mean equal lines across them.
    LineIds ids;
    std::vector<int> a;
    std::vector<int> b;
    a.reserve(oldLines.size());
    b.reserve(newLines.size());
    for (std::string_view l : oldLines) a.push_back(ids.id(l));
    for (std::string_view l : newLines) b.push_back(ids.id(l));

    // Lines common to both ends are context whatever lies between them.
    std::size_t prefix = 0;
    while (prefix < a.size() && prefix < b.size() && a[prefix] == b[prefix]) ++prefix;
    // The suffix may use only what the prefix left, or a line would count twice: with old lines x,
    // x and new line x, the prefix takes one and the other is removed.
    std::size_t suffix = 0;
    while (suffix < a.size() - prefix && suffix < b.size() - prefix &&
           a[a.size() - 1 - suffix] == b[b.size() - 1 - suffix]) {
        ++suffix;
    }

    std::vector<DiffLine> out;
    out.reserve(oldLines.size() + newLines.size());
    for (std::size_t i = 0; i < prefix; ++i)
        out.push_back(line(DiffLine::Kind::Context, oldLines[i]));

    const std::size_t n = a.size() - prefix - suffix;
    const std::size_t m = b.size() - prefix - suffix;
    auto oldAt = [&](std::size_t i) { return oldLines[prefix + i]; };
    auto newAt = [&](std::size_t j) { return newLines[prefix + j]; };
    auto sameAt = [&](std::size_t i, std::size_t j) { return a[prefix + i] == b[prefix + j]; };

    // Dividing gives the same answer as comparing n * m with the bound, but cannot overflow. With
    // 2,000 lines on each side, 3,999,999 / 2,000 is 1,999, so the table is skipped.
    if (n > 0 && m > 0 && n > kMaxPairs / m) {
        for (std::size_t i = 0; i < n; ++i) out.push_back(line(DiffLine::Kind::Removed, oldAt(i)));
        for (std::size_t j = 0; j < m; ++j) out.push_back(line(DiffLine::Kind::Added, newAt(j)));
    } else if (n > 0 && m > 0) {
        // Within the bound the shorter side has at most 1,999 lines, so every count fits in 16
        // bits: 8 MB for the largest table.
        const std::size_t width = m + 1;
        // The extra row and column stay 0: nothing is left to match past the end of either side.
        std::vector<std::uint16_t> table((n + 1) * width, 0);
        auto cell = [&](std::size_t i, std::size_t j) -> std::uint16_t& {
            return table[i * width + j];
        };
        // Each cell holds the longest match between the old lines from i on and the new lines from
        // j on. It reads the cells below and to the right, so filling must run backwards.
        for (std::size_t i = n; i-- > 0;) {
            for (std::size_t j = m; j-- > 0;) {
                cell(i, j) = sameAt(i, j) ? static_cast<std::uint16_t>(cell(i + 1, j + 1) + 1)
                                          : std::max(cell(i + 1, j), cell(i, j + 1));
            }
        }
        std::size_t i = 0;
        std::size_t j = 0;
        // Walks forward through the table, taking equal lines as context and otherwise dropping
        // the line whose loss keeps the longer match.
        while (i < n) {
            if (j >= m) {
                for (; i < n; ++i) out.push_back(line(DiffLine::Kind::Removed, oldAt(i)));
                break;
            }
            if (sameAt(i, j)) {
                // Equal lines may differ in bytes when their Unicode forms differ; context shows
                // the old text's form.
                out.push_back(line(DiffLine::Kind::Context, oldAt(i)));
                ++i;
                ++j;
            } else if (cell(i + 1, j) >= cell(i, j + 1)) {
                // A tie lands here, which puts removed lines first: old "a" against new "b" has 0
                // on both sides, so "a" is removed before "b" is added.
                out.push_back(line(DiffLine::Kind::Removed, oldAt(i)));
                ++i;
            } else {
                out.push_back(line(DiffLine::Kind::Added, newAt(j)));
                ++j;
            }
        }
        for (; j < m; ++j) out.push_back(line(DiffLine::Kind::Added, newAt(j)));
    } else {
        // At least one side is empty here, so at most one of these loops adds lines.
        for (std::size_t i = 0; i < n; ++i) out.push_back(line(DiffLine::Kind::Removed, oldAt(i)));
        for (std::size_t j = 0; j < m; ++j) out.push_back(line(DiffLine::Kind::Added, newAt(j)));
    }

    for (std::size_t k = 0; k < suffix; ++k) {
        out.push_back(line(DiffLine::Kind::Context, oldLines[oldLines.size() - suffix + k]));
    }
    return out;
}

std::vector<SideBySideRow> DiffEngine::sideBySideRows(const std::vector<DiffLine>& lines) {
    std::vector<SideBySideRow> rows;
    std::vector<const DiffLine*> left;
    std::vector<const DiffLine*> right;
    // Pairs by position and leaves the shorter side empty: three removed lines and one added give
    // three rows, the last two without a right side.
    auto flush = [&] {
        const std::size_t count = std::max(left.size(), right.size());
        for (std::size_t k = 0; k < count; ++k) {
            SideBySideRow row;
            if (k < left.size()) row.left = *left[k];
            if (k < right.size()) row.right = *right[k];
            rows.push_back(std::move(row));
        }
        left.clear();
        right.clear();
    };
    for (const DiffLine& l : lines) {
        switch (l.kind) {
            case DiffLine::Kind::Removed:
                left.push_back(&l);
                break;
            case DiffLine::Kind::Added:
                right.push_back(&l);
                break;
            case DiffLine::Kind::Context:
                // The gathered lines come before this context line, so their rows must be written
                // first.
                flush();
                rows.push_back(SideBySideRow{l, l});
                break;
        }
    }
    // The last stretch may have no context line after it to close it.
    flush();
    return rows;
}

}  // namespace qv
