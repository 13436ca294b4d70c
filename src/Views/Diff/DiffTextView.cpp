/*
 * Turns chosen lines of a diff into tagged text in a text view, and maps places in that text back
 * to the lines. show() cuts each line into visual lines, joins them in one string and records the
 * tags as ranges of buffer places; fillSlice() then moves string and ranges into the buffer, first
 * directly and then from an idle callback. rows_ and lineRows_ hold the mapping in both directions
 * for tagging, lookup and copying. A change of width only raises a signal: the owner answers with
 * another show(), which drops what was still waiting to be filled in.
 */
#include "Views/Diff/DiffTextView.h"

#include <gdkmm/clipboard.h>
#include <glibmm/main.h>
#include <gtk/gtk.h>
#include <gtkmm/texttagtable.h>

#include <algorithm>

#include "Controllers/Diff/DiffWrap.h"
#include "DesignSystem/Components/Accessible.h"
#include "DesignSystem/Components/DrawingSupport.h"
#include "DesignSystem/Components/ThemeCssProvider.h"
#include "Platform/Core/Text.h"

namespace qv {

namespace {

// show() picks a syntax tag by the token kind's value minus one, while applyColors() colours the
// tags in this order. The two agree only as long as this list follows the enum's values from one
// up.
constexpr SyntaxHighlight::TokenKind kColoured[] = {
    SyntaxHighlight::TokenKind::Comment, SyntaxHighlight::TokenKind::String,
    SyntaxHighlight::TokenKind::Number, SyntaxHighlight::TokenKind::Keyword};

// The buffer breaks lines at "\r" and U+2029 as well as "\n"; within a diff line they would shift
// every later line away from its tags. Same byte length, so token offsets still hold.
bool needsOneLine(const std::string& text) {
    // Invalid UTF-8 counts as well, since a text buffer takes only valid UTF-8.
    return text.find('\r') != std::string::npos || text.find("\u2029") != std::string::npos ||
           !text::isValidUtf8(text);
}

// Repairing invalid UTF-8 can change the length, unlike the two replacements below. show()
// therefore compares sizes before it trusts any offset into the line.
std::string oneLine(const std::string& text) {
    std::string out = text::isValidUtf8(text) ? text : text::makeValidUtf8(text);
    for (std::size_t i = 0; i < out.size(); ++i) {
        if (out[i] == '\r') {
            out[i] = ' ';
        } else if (out.compare(i, 3, "\u2029") == 0) {
            // U+2029 is the bytes E2 80 A9 and U+2007 is E2 80 87, so changing the third byte is
            // enough.
            out[i + 2] = '\x87';  // U+2007, a figure space
        }
    }
    return out;
}

// What starts each visual line after a line's first: as wide as a marker, so its text stands
// under the text above.
const std::string kContinuation = "  ";
// Keeps a very narrow view from asking for zero or negative columns.
constexpr int kMinColumns = 8;

}  // namespace

// Makes each tag once for the life of the view; show() only refers to them. Colours are left to
// applyColors(), which reads every tag and so has to run after the last one is created.
DiffTextView::DiffTextView(const char* name) {
    a11y::setLabel(*this, name);
    set_editable(false);
    set_cursor_visible(false);
    set_monospace(true);
    // Lines are cut to the width before they are shown; wrapping only catches a character
    // drawn wider than the font's cell.
    set_wrap_mode(Gtk::WrapMode::WORD_CHAR);
    add_css_class("qv-diff-text");
    // This handler runs before GTK's own, and stopping the emission keeps the default copy from
    // overwriting the clipboard with the layout's breaks and indents.
    g_signal_connect(gobj(), "copy-clipboard", G_CALLBACK(+[](GtkTextView* view, gpointer self) {
                         static_cast<DiffTextView*>(self)->copyOriginal();
                         g_signal_stop_emission_by_name(view, "copy-clipboard");
                     }),
                     this);
    Glib::RefPtr<Gtk::TextBuffer> buffer = get_buffer();
    added_ = buffer->create_tag("added");
    removed_ = buffer->create_tag("removed");
    addedMarker_ = buffer->create_tag("added-marker");
    removedMarker_ = buffer->create_tag("removed-marker");
    addedMarker_->property_weight() = 700;
    removedMarker_->property_weight() = 700;
    // Changed words: a stronger tint and an underline, so the mark is not in colour alone.
    addedWords_ = buffer->create_tag("added-words");
    removedWords_ = buffer->create_tag("removed-words");
    for (const auto& words : {addedWords_, removedWords_}) {
        words->property_underline() = Pango::Underline::SINGLE;
    }
    // One unnamed tag for each entry of kColoured, in the same order, because syntax_ is indexed
    // by position.
    for (SyntaxHighlight::TokenKind kind : kColoured) {
        syntax_.push_back(buffer->create_tag());
        (void)kind;
    }
    applyColors();
    appearance_ = ThemeCssProvider::onAppearanceChanged([this] { applyColors(); });
}

// These three callbacks hold a bare pointer to the view, so none may stay connected once it is
// gone.
DiffTextView::~DiffTextView() {
    appearance_.disconnect();
    columnsIdle_.disconnect();
    filling_.disconnect();
}

// Changes only the tags' properties, so text already in the buffer takes the new colours without
// another show(). It runs once at construction and again at each change of appearance.
void DiffTextView::applyColors() {
    auto rgba = [](ThemeToken token, double opacity) {
        return drawing::rgba(drawing::resolve(Theme::adaptive(token)), opacity);
    };
    added_->property_paragraph_background_rgba() = rgba(Theme::success, 0.12);
    removed_->property_paragraph_background_rgba() = rgba(Theme::danger, 0.12);
    addedMarker_->property_foreground_rgba() = rgba(Theme::success, 1);
    removedMarker_->property_foreground_rgba() = rgba(Theme::danger, 1);
    addedWords_->property_background_rgba() = rgba(Theme::success, 0.32);
    removedWords_->property_background_rgba() = rgba(Theme::danger, 0.32);
    for (std::size_t i = 0; i < syntax_.size(); ++i) {
        syntax_[i]->property_foreground_rgba() =
            drawing::rgba(drawing::resolve(SyntaxHighlight::color(kColoured[i])));
    }
}

// Every marker is two cells wide but not two bytes: the minus sign U+2212 takes three, which makes
// the removed marker four bytes long. That is why each row stores its own markerBytes.
std::string DiffTextView::marker(DiffLine::Kind kind) {
    switch (kind) {
        case DiffLine::Kind::Added:
            return "+ ";
        case DiffLine::Kind::Removed:
            return "\u2212 ";
        case DiffLine::Kind::Context:
            return "  ";
    }
    return "  ";
}

std::vector<int> DiffTextView::unified(const ReviewedDiff& diff) {
    std::vector<int> out(diff.lines.size());
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = static_cast<int>(i);
    return out;
}

// One entry for each row pair, blanks included, so entry n here and entry n of rightColumn()
// belong side by side.
std::vector<int> DiffTextView::leftColumn(const ReviewedDiff& diff) {
    std::vector<int> out;
    out.reserve(diff.rows.size());
    for (const auto& [left, right] : diff.rows) out.push_back(left);
    return out;
}

std::vector<int> DiffTextView::rightColumn(const ReviewedDiff& diff) {
    std::vector<int> out;
    out.reserve(diff.rows.size());
    for (const auto& [left, right] : diff.rows) out.push_back(right);
    return out;
}

// Has to split exactly as show() does, with the same clean-up and the same columns, or the padding
// worked out from these numbers would not level the rows. A blank cell keeps the initial height of
// one.
std::vector<int> DiffTextView::heights(const ReviewedDiff& diff, const std::vector<int>& lines,
                                       int columns) {
    std::vector<int> out(lines.size(), 1);
    for (std::size_t row = 0; row < lines.size(); ++row) {
        if (lines[row] < 0) continue;
        const std::string& text = diff.lines[static_cast<std::size_t>(lines[row])].text;
        // A long line is read as it is unless it must change: a copy costs it most.
        const int n = needsOneLine(text)
                          ? static_cast<int>(diff_wrap::starts(oneLine(text), columns).size())
                          : static_cast<int>(diff_wrap::starts(text, columns).size());
        out[row] = n;
    }
    return out;
}

std::optional<int> DiffTextView::columnsAtWidth() const {
    // A width of one or less means the view has not been laid out yet.
    if (get_width() <= 1) return std::nullopt;
    Gdk::Rectangle visible;
    const_cast<DiffTextView*>(this)->get_visible_rect(visible);
    int width = visible.get_width() > 0 ? visible.get_width() : get_width();
    width -= get_left_margin() + get_right_margin();
    // Ten cells are measured together to keep the fraction of a cell's width that whole pixels
    // would lose.
    int tenCells = 0;
    int height = 0;
    const_cast<DiffTextView*>(this)
        ->create_pango_layout("0000000000")
        ->get_pixel_size(tenCells, height);
    if (tenCells <= 0) return std::nullopt;
    // The marker's two cells, and one to spare for rounding.
    return std::max(kMinColumns, width * 10 / tenCells - 3);
}

// The base class goes first so that the width measured afterwards is the new one. Before the first
// show() columns_ is 0, which no measured value equals, so the first real width raises the signal
// too.
void DiffTextView::size_allocate_vfunc(int width, int height, int baseline) {
    Gtk::TextView::size_allocate_vfunc(width, height, baseline);
    const std::optional<int> columns = columnsAtWidth();
    // One pending idle call is enough for a run of allocations, as listeners measure the width
    // anew when it comes.
    if (!columns || *columns == columns_ || columnsIdle_.connected()) return;
    // Laid out again after this allocation, never inside it.
    columnsIdle_ = Glib::signal_idle().connect([this] {
        columnsChanged_.emit();
        // Returning false removes the source, which lets a later allocation queue another.
        return false;
    });
}

// Works in two passes: the first builds the text and the line maps, the second turns kinds,
// changed words and tokens into tag ranges. Each index must be negative or valid in diff.lines,
// and `heights`, if given, needs an entry for each row. Neither the diff nor the vectors are
// referred to after the return.
void DiffTextView::show(const ReviewedDiff& diff, const std::vector<int>& lines, int columns,
                        const std::vector<int>* heights) {
    // An earlier fill must stop before the state it reads is replaced.
    filling_.disconnect();
    columns_ = columns;
    rows_.assign(lines.size(), Row{});
    ranges_.clear();
    open_.clear();
    nextRange_ = 0;
    lineRows_.clear();
    std::string text;
    // Lines as they stand, unless one must change (see oneLine), which is then kept in `fixed`.
    std::vector<std::string> fixed(lines.size());
    // Views into the diff or into `fixed`. `fixed` gets its full size beforehand because growing
    // it could move its strings and leave these views dangling.
    std::vector<std::string_view> shown(lines.size());
    std::size_t bytes = 0;
    for (int index : lines) {
        if (index >= 0) bytes += diff.lines[static_cast<std::size_t>(index)].text.size() + 3;
    }
    // An estimate that saves regrowing: a few bytes a line for marker and break, and an eighth
    // more for the breaks of long lines.
    text.reserve(bytes + bytes / 8);
    int bufferLine = 0;
    for (std::size_t row = 0; row < lines.size(); ++row) {
        Row& place = rows_[row];
        place.firstLine = bufferLine;
        const int index = lines[row];
        DiffLine::Kind kind = DiffLine::Kind::Context;
        if (index >= 0) {
            const DiffLine& diffLine = diff.lines[static_cast<std::size_t>(index)];
            if (needsOneLine(diffLine.text)) {
                fixed[row] = oneLine(diffLine.text);
                shown[row] = fixed[row];
            } else {
                shown[row] = diffLine.text;
            }
            kind = diffLine.kind;
        }
        const std::string mark = marker(kind);
        place.markerBytes = static_cast<int>(mark.size());
        place.starts = diff_wrap::starts(shown[row], columns);
        place.length = shown[row].size();
        // A line of 60 bytes with starts 0 and 40 gives the marker and bytes 0 to 39, then a
        // break, the indent and bytes 40 to 59. Both buffer lines are entered in lineRows_ under
        // this row.
        for (std::size_t k = 0; k < place.starts.size(); ++k) {
            if (k == 0) {
                text += mark;
            } else {
                text += '\n';
                text += kContinuation;
                ++bufferLine;
            }
            lineRows_.push_back(static_cast<int>(row));
            const std::size_t end =
                k + 1 < place.starts.size() ? place.starts[k + 1] : place.length;
            text.append(shown[row].substr(place.starts[k], end - place.starts[k]));
        }
        const int wanted = heights != nullptr ? (*heights)[row] : 0;
        // If that row of two visual lines has a wanted height of 3, one blank line follows,
        // entered as -1 so that copying passes over it.
        for (int extra = static_cast<int>(place.starts.size()); extra < wanted; ++extra) {
            text += '\n';
            text += kContinuation;
            ++bufferLine;
            lineRows_.push_back(-1);
        }
        // No break after the last row, so the buffer does not end in an empty line; fillSlice()
        // counts on this when it adds up lines.
        if (row + 1 < lines.size()) {
            text += '\n';
            ++bufferLine;
        }
    }
    // Ranges come out ordered by first line, since rows are visited downwards and spans within a
    // row run forwards. fillSlice() depends on that order.
    for (std::size_t row = 0; row < lines.size(); ++row) {
        const int index = lines[row];
        if (index < 0) continue;
        const auto at = static_cast<std::size_t>(index);
        const DiffLine& line = diff.lines[at];
        const Row& place = rows_[row];
        // If the repair changed the line's length, offsets from the diff no longer fit, so changed
        // words and syntax colours are left out while marker and tint stay.
        const bool sameBytes = shown[row].size() == line.text.size();
        const int lastLine = place.firstLine + static_cast<int>(place.starts.size()) - 1;
        const int lastPrefix =
            place.starts.size() == 1 ? place.markerBytes : static_cast<int>(kContinuation.size());
        // For 60 bytes with the last start at 40 and an indent of 2, the tint ends at byte 22 of
        // the last visual line. `starts` must hold at least one entry, even for empty text.
        const int lastEnd = lastPrefix + static_cast<int>(place.length - place.starts.back());
        auto marked = [&](const Glib::RefPtr<Gtk::TextTag>& tag) {
            ranges_.push_back(
                {tag->gobj(), place.firstLine, 0, place.firstLine, place.markerBytes});
        };
        auto tinted = [&](const Glib::RefPtr<Gtk::TextTag>& tag) {
            ranges_.push_back({tag->gobj(), place.firstLine, 0, lastLine, lastEnd});
        };
        // `changed` may have fewer entries than there are lines; a line without one simply gets no
        // word marks.
        const diff_wrap::Span* changed = at < diff.changed.size() && sameBytes && diff.changed[at]
                                             ? &*diff.changed[at]
                                             : nullptr;
        switch (line.kind) {
            case DiffLine::Kind::Added:
                marked(addedMarker_);
                // An empty added or removed line keeps its marker but not the tint.
                if (!line.text.empty()) tinted(added_);
                if (changed != nullptr) tagSpan(addedWords_, row, changed->begin, changed->end);
                break;
            case DiffLine::Kind::Removed:
                marked(removedMarker_);
                if (!line.text.empty()) tinted(removed_);
                if (changed != nullptr) tagSpan(removedWords_, row, changed->begin, changed->end);
                break;
            case DiffLine::Kind::Context: {
                if (!sameBytes) break;
                // Tokens carry no position of their own, so it is summed from their lengths, plain
                // and empty ones included.
                std::size_t offset = 0;
                for (const SyntaxHighlight::Token& token : diff.tokens[at]) {
                    const std::size_t length = token.text.size();
                    if (token.kind != SyntaxHighlight::TokenKind::Plain && length > 0) {
                        const std::size_t tag = static_cast<std::size_t>(token.kind) - 1;
                        tagSpan(syntax_[tag], row, offset, offset + length);
                    }
                    offset += length;
                }
                break;
            }
        }
    }
    fill_ = std::move(text);
    fillAt_ = 0;
    filledLines_ = 0;
    // Empties the buffer of the previous text along with its tags; fillSlice() appends from here.
    get_buffer()->set_text("");
    // The first slice at once, so the sheet opens with lines in it; the rest after the frames
    // that show them, at idle priority, below drawing and the view's own layout of what came.
    if (!filled()) fillSlice();
    if (!filled()) {
        filling_ = Glib::signal_idle().connect(
            [this] {
                fillSlice();
                // The source goes away by itself once everything is in.
                return !filled();
            },
            Glib::PRIORITY_DEFAULT_IDLE);
    }
}

// Moves one slice of fill_ to the end of the buffer and applies the tags that touch its lines.
// Tagging comes after the insertion because the ranges are given as places in the buffer.
void DiffTextView::fillSlice() {
    std::size_t end = fillBytes_ == 0 ? fill_.size() : std::min(fill_.size(), fillAt_ + fillBytes_);
    // Whole lines only, so every range's lines are in the buffer whole before it is tagged.
    if (end < fill_.size()) {
        // Searching from end - 1 keeps a cut that already follows a break: with a break at byte 9
        // an end of 10 stays, with the next one at 14 it becomes 15. Cutting after a break also
        // keeps a multi-byte character whole.
        const std::size_t br = fill_.find('\n', end - 1);
        end = br == std::string::npos ? fill_.size() : br + 1;
    }
    const auto breaks = std::count(fill_.begin() + static_cast<std::ptrdiff_t>(fillAt_),
                                   fill_.begin() + static_cast<std::ptrdiff_t>(end), '\n');
    Glib::RefPtr<Gtk::TextBuffer> buffer = get_buffer();
    GtkTextIter at;
    gtk_text_buffer_get_end_iter(buffer->gobj(), &at);
    gtk_text_buffer_insert(buffer->gobj(), &at, fill_.data() + fillAt_,
                           static_cast<int>(end - fillAt_));
    // Must move before the count below, which asks filled() whether this was the last slice.
    fillAt_ = end;
    const int from = filledLines_;
    // The last line has no break and is counted separately: three lines cut after the first give
    // 1, then 1 + 1 more, so 3.
    filledLines_ += static_cast<int>(breaks) + (filled() ? 1 : 0);
    const int to = filledLines_;

    auto lineEnd = [&](int line) {
        Gtk::TextIter it = buffer->get_iter_at_line(line);
        // forward_to_line_end() called at the end of a line would go on to the end of the next
        // one.
        if (!it.ends_line()) it.forward_to_line_end();
        return it;
    };
    while (nextRange_ < ranges_.size() && ranges_[nextRange_].fromLine < to) {
        open_.push_back(ranges_[nextRange_++]);
    }
    // A range begun in an earlier slice goes on from the break that ended it there; one that
    // goes on into a later slice stops before the break that ends this one.
    for (const TagRange& range : open_) {
        const Gtk::TextIter begin =
            range.fromLine >= from ? buffer->get_iter_at_line_index(range.fromLine, range.fromIndex)
                                   : lineEnd(from - 1);
        const Gtk::TextIter stop = range.toLine < to
                                       ? buffer->get_iter_at_line_index(range.toLine, range.toIndex)
                                       : lineEnd(to - 1);
        if (begin.compare(stop) < 0) {
            gtk_text_buffer_apply_tag(buffer->gobj(), range.tag, begin.gobj(), stop.gobj());
        }
    }
    std::erase_if(open_, [&](const TagRange& range) { return range.toLine < to; });
    // Gives the memory back once the text lives in the buffer. An empty fill_ with fillAt_ at 0
    // still counts as filled.
    if (filled()) {
        ranges_.clear();
        ranges_.shrink_to_fit();
        fill_.clear();
        fill_.shrink_to_fit();
        fillAt_ = 0;
    }
}

// Finds the last start not past the offset. With starts 0 and 40, offset 10 lies in the first
// visual line after the marker, and offset 40 opens the second one after its indent. Offsets past
// the text are held to its end; a row out of range throws. During a fill, only rows already in the
// buffer can be found.
Gtk::TextIter DiffTextView::iterAt(std::size_t row, std::size_t offset) const {
    const Row& place = rows_.at(row);
    offset = std::min(offset, place.length);
    const auto after = std::upper_bound(place.starts.begin(), place.starts.end(), offset);
    const auto k = static_cast<std::size_t>(after - place.starts.begin()) - 1;
    const int prefix = k == 0 ? place.markerBytes : static_cast<int>(kContinuation.size());
    return const_cast<DiffTextView*>(this)->get_buffer()->get_iter_at_line_index(
        place.firstLine + static_cast<int>(k), prefix + static_cast<int>(offset - place.starts[k]));
}

// Only records ranges; nothing is tagged until the lines arrive. With starts 0 and 40 and a
// two-byte marker, a span from 30 to 50 becomes bytes 32 to 42 of the first visual line and 2 to
// 12 of the second.
void DiffTextView::tagSpan(const Glib::RefPtr<Gtk::TextTag>& tag, std::size_t row,
                           std::size_t begin, std::size_t end) {
    const Row& place = rows_[row];
    end = std::min(end, place.length);
    if (begin >= end) return;
    // From the visual line the span starts in: a long line has many, and many spans.
    const auto first = std::upper_bound(place.starts.begin(), place.starts.end(), begin);
    // One stretch per visual line, so the added breaks and indents are never tinted.
    for (auto k = static_cast<std::size_t>(first - place.starts.begin()) - 1;
         k < place.starts.size(); ++k) {
        const std::size_t lineEnd =
            k + 1 < place.starts.size() ? place.starts[k + 1] : place.length;
        if (lineEnd <= begin) continue;
        const std::size_t from = std::max(begin, place.starts[k]);
        const std::size_t to = std::min(end, lineEnd);
        if (from >= to) break;
        const int prefix = k == 0 ? place.markerBytes : static_cast<int>(kContinuation.size());
        const int lineNumber = place.firstLine + static_cast<int>(k);
        ranges_.push_back({tag->gobj(), lineNumber,
                           prefix + static_cast<int>(from - place.starts[k]), lineNumber,
                           prefix + static_cast<int>(to - place.starts[k])});
    }
}

// Walks the buffer lines of the selection and uses lineRows_ to tell real text from padding.
// Buffer lines "+ abc" and "  def" of one row followed by "  gh" of the next come out as "+
// abcdef" and "  gh": markers stay, continuation indents go.
std::string DiffTextView::originalText(const Gtk::TextIter& start, const Gtk::TextIter& end) const {
    Glib::RefPtr<Gtk::TextBuffer> buffer = const_cast<DiffTextView*>(this)->get_buffer();
    std::string out;
    const int first = start.get_line();
    const int last = end.get_line();
    bool any = false;
    for (int line = first; line <= last; ++line) {
        const int row = line < static_cast<int>(lineRows_.size()) ? lineRows_[line] : -1;
        if (row < 0) continue;  // a blank line added for the layout
        const bool continued = line != rows_[static_cast<std::size_t>(row)].firstLine;
        Gtk::TextIter from = line == first ? start : buffer->get_iter_at_line(line);
        // A start inside the indent is moved behind it. On the last line that can put it past the
        // selection's end, which is why the two are compared before any text is taken.
        if (continued && from.get_line_index() < static_cast<int>(kContinuation.size())) {
            from = buffer->get_iter_at_line_index(line, static_cast<int>(kContinuation.size()));
        }
        Gtk::TextIter to = from;
        if (line == last) {
            to = end;
        } else if (!to.ends_line()) {
            to.forward_to_line_end();
        }
        // Rows are lines of their own; a line's visual lines join up again.
        if (any && !continued) out += '\n';
        if (from.compare(to) < 0) out += buffer->get_text(from, to).raw();
        any = true;
    }
    return out;
}

void DiffTextView::copyOriginal() {
    Gtk::TextIter start;
    Gtk::TextIter end;
    // Without a selection the clipboard keeps what it has.
    if (!get_buffer()->get_selection_bounds(start, end)) return;
    get_clipboard()->set_text(originalText(start, end));
}

}  // namespace qv
