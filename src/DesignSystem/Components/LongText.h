#pragma once

#include <gtkmm/widget.h>
#include <sigc++/connection.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "DesignSystem/Components/WrapLabel.h"
#include "DesignSystem/PieceHeights.h"
#include "DesignSystem/PieceSelection.h"
#include "DesignSystem/SettleQueue.h"

namespace qv {

// Selectable outside text of any length, shown verbatim. The text is cut into pieces of bounded
// size (see TextPieces), each a wrapping label of its own, so laying it out costs what is on
// screen and what changed, never the square of a line's length. Heights are kept per piece and
// width; a measure lays out new pieces for a few milliseconds only and estimates the rest, which
// are laid out between frames. A piece scrolled out of view is not drawn. Every piece is a
// label, so assistive tools read the text.
class LongText : public Gtk::Widget, private SettleQueue::Settles {
public:
    // One piece of the text, its own label.
    struct Piece {
        std::string shown;
        std::size_t bytes = 0;  // of the text, the break that ends it included
        // Exists once the piece has been laid out.
        std::unique_ptr<WrapLabel> label;
        PieceHeights heights;
        int y = 0;  // place at the last allocation, down from the top
        int allocated = 0;
        bool placed = false;                  // laid out at the width given and allocated there
        std::pair<int, int> highlight{0, 0};  // bytes of `shown` a selection across pieces tints
    };

    explicit LongText(double maxWidth = std::numeric_limits<double>::infinity());
    ~LongText() override;

    // Invalid UTF-8 is shown with replacement characters.
    void setText(std::string_view text);
    const std::string& text() const { return text_; }
    void setMaxWidth(double maxWidth);
    // Style classes for every piece's label, present and future.
    void addLabelClass(const std::string& cssClass);

    std::size_t pieceCount() const { return pieces_.size(); }
    const Piece& piece(std::size_t index) const { return pieces_[index]; }
    // Whether every piece is laid out and placed at the width the text was last given.
    bool settled() const;
    // How many times any piece's label was measured: a piece is measured once per text and width.
    std::uint64_t measureCount() const { return measures_; }

    using Place = PieceSelection::Place;
    // The place under a point of this widget; above the text its start, below it its end.
    std::optional<Place> placeAt(double x, double y) const;
    // Selects from `anchor` to `focus`, either way round, as a drag between them does: the
    // pieces between are selected whole. A drag inside one piece is its label's own.
    // A piece's `highlight` says which bytes of its text the selection tints.
    void selectAcross(Place anchor, Place focus);
    // Takes the key focus for a selection across pieces and leaves the view where it is: a
    // scrolling ancestor would bring the text's top into view, pages above the pointer.
    void takeSelectionFocus();
    // What a selection made across pieces holds, byte for byte as given (the line breaks
    // between pieces included); "" when there is none. Copying from any piece copies it.
    std::string selectedText() const;

protected:
    Gtk::SizeRequestMode get_request_mode_vfunc() const override;
    void measure_vfunc(Gtk::Orientation orientation, int forSize, int& minimum, int& natural,
                       int& minimumBaseline, int& naturalBaseline) const override;
    void size_allocate_vfunc(int width, int height, int baseline) override;
    void snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) override;
    void on_map() override;
    void on_unmap() override;

private:
    void ensureLabel(Piece& piece);
    void showSelection(std::size_t index);
    void showSelection(PieceSelection::Span span);
    void clearSelection();
    bool copySelection();
    std::size_t pieceStart(std::size_t index) const;
    void measurePiece(Piece& piece, int width) const;
    int estimateHeight(Piece& piece, int width) const;
    int heightAt(Piece& piece, int width) const;
    int naturalWidth() const;
    // Lays out pieces until `deadline`; whether all are.
    bool settleSome(std::int64_t deadline) override;
    void clear();

    std::string text_;
    double maxWidth_;
    std::vector<std::string> classes_;
    mutable std::vector<Piece> pieces_;
    mutable std::uint64_t measures_ = 0;
    mutable double lineHeight_ = 0;
    mutable double charWidth_ = 0;
    int allocatedWidth_ = -1;
    PieceSelection selection_;
    std::optional<Place> pressed_;
    double pressX_ = 0;
    double pressY_ = 0;
    sigc::connection scrolled_;
    sigc::connection destroyed_;
};

}  // namespace qv
