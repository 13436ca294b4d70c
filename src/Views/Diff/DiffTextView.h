#pragma once

#include <gtkmm/textview.h>
#include <sigc++/connection.h>

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "Controllers/Diff/ReviewController.h"

namespace qv {

// Diff lines in one read-only text view: one set_text for all lines, then tags by line for the
// marker, the tint of added and removed lines, the changed words of a line beside its partner
// and the syntax colours of context lines. No widget per line, so thousands of lines open at
// once. A line is laid out in visual lines of at most `columns` cells (DiffWrap), each its own
// paragraph: a long line never costs more than its pieces and the view never scrolls sideways.
// Copying gives the lines as they are, without the breaks added for the layout. A long diff
// goes into the buffer in slices between frames, each slice with its tags, so no turn of the
// main loop holds the whole of it.
class DiffTextView : public Gtk::TextView {
public:
    // `name`: what the view is called to assistive technologies.
    explicit DiffTextView(const char* name);
    ~DiffTextView() override;

    // `lines` are indexes into `diff.lines`; -1 is a blank cell (the other column's row).
    // `heights`, when given, is how many visual lines each row takes at least: blank ones are
    // added below a shorter row, so two columns keep their rows side by side. The first slice
    // is in the buffer on return, the rest follows between frames (see filled()).
    void show(const ReviewedDiff& diff, const std::vector<int>& lines, int columns,
              const std::vector<int>* heights = nullptr);
    // Whether the buffer holds everything show() was given, with its tags.
    bool filled() const { return fillAt_ >= fill_.size(); }
    // Bytes of text put into the buffer in one turn of the main loop, rounded up to whole
    // buffer lines.
    static constexpr std::size_t kFillBytes = 32 * 1024;
    // Fills the buffer `bytes` at a time from the next show() on; 0 fills it at once.
    void setFillSlice(std::size_t bytes) { fillBytes_ = bytes; }
    static std::vector<int> unified(const ReviewedDiff& diff);
    static std::vector<int> leftColumn(const ReviewedDiff& diff);
    static std::vector<int> rightColumn(const ReviewedDiff& diff);
    // How many visual lines each row of `lines` takes at `columns` cells.
    static std::vector<int> heights(const ReviewedDiff& diff, const std::vector<int>& lines,
                                    int columns);

    // "+ ", "\u2212 " or two spaces before each line.
    static std::string marker(DiffLine::Kind kind);

    // The cells a visual line holds at the view's present width, after the marker; nothing
    // before the view has a width.
    std::optional<int> columnsAtWidth() const;
    // The cells the lines were laid out at.
    int shownColumns() const { return columns_; }
    // Emitted after an allocation whose width holds another number of cells than shown.
    sigc::signal<void()>& signalColumnsChanged() { return columnsChanged_; }

    // The text between two places of the buffer as the lines hold it: the breaks and blank
    // lines added for the layout left out.
    std::string originalText(const Gtk::TextIter& start, const Gtk::TextIter& end) const;
    // Where byte `offset` of row `row`'s line text is in the buffer.
    Gtk::TextIter iterAt(std::size_t row, std::size_t offset) const;
    Glib::RefPtr<Gtk::TextTag> changedTag(DiffLine::Kind kind) const {
        return kind == DiffLine::Kind::Added ? addedWords_ : removedWords_;
    }

protected:
    void size_allocate_vfunc(int width, int height, int baseline) override;

private:
    // Where a row's visual lines are: its first buffer line and where each starts in its text.
    struct Row {
        int firstLine = 0;
        int markerBytes = 2;
        std::vector<std::size_t> starts{0};
        std::size_t length = 0;
    };

    // A tag over buffer places (line, byte index), applied as the lines it covers arrive.
    struct TagRange {
        GtkTextTag* tag = nullptr;  // one of the view's own, which outlive the range
        int fromLine = 0;
        int fromIndex = 0;
        int toLine = 0;
        int toIndex = 0;
    };

    void applyColors();
    void tagSpan(const Glib::RefPtr<Gtk::TextTag>& tag, std::size_t row, std::size_t begin,
                 std::size_t end);
    void copyOriginal();
    void fillSlice();

    Glib::RefPtr<Gtk::TextTag> added_;
    Glib::RefPtr<Gtk::TextTag> removed_;
    Glib::RefPtr<Gtk::TextTag> addedMarker_;
    Glib::RefPtr<Gtk::TextTag> removedMarker_;
    Glib::RefPtr<Gtk::TextTag> addedWords_;
    Glib::RefPtr<Gtk::TextTag> removedWords_;
    std::vector<Glib::RefPtr<Gtk::TextTag>> syntax_;
    sigc::connection appearance_;
    std::vector<Row> rows_;
    // For each buffer line: its row, or -1 for a blank line added below a shorter row.
    std::vector<int> lineRows_;
    int columns_ = 0;
    // The text and tags show() was given, and how far they are in the buffer: `fill_` up to
    // `fillAt_` (always after a line break, or the end), its first `filledLines_` lines whole.
    std::string fill_;
    std::size_t fillAt_ = 0;
    int filledLines_ = 0;
    std::vector<TagRange> ranges_;  // by first line
    std::size_t nextRange_ = 0;
    std::vector<TagRange> open_;  // begun, with lines still to come
    std::size_t fillBytes_ = kFillBytes;
    sigc::connection filling_;
    sigc::signal<void()> columnsChanged_;
    sigc::connection columnsIdle_;
};

}  // namespace qv
