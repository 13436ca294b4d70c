#include "DesignSystem/Components/LongText.h"

#include <gdkmm/clipboard.h>
#include <glibmm/main.h>
#include <gtk/gtk.h>
#include <gtkmm/adjustment.h>
#include <gtkmm/gesturedrag.h>
#include <gtkmm/shortcut.h>
#include <gtkmm/shortcutaction.h>
#include <gtkmm/shortcutcontroller.h>
#include <gtkmm/shortcuttrigger.h>
#include <gtkmm/snapshot.h>
#include <pangomm/context.h>
#include <sigc++/adaptors/track_obj.h>

#include <algorithm>
#include <cmath>

#include "DesignSystem/Components/Decorative.h"
#include "DesignSystem/Components/ThemeColors.h"
#include "DesignSystem/LayoutBudget.h"
#include "DesignSystem/TextPieces.h"
#include "Platform/Core/Text.h"

namespace qv {

namespace {

constexpr int kUnbounded = std::numeric_limits<int>::max() / 4;
// The natural width of long text with no cap of its own: its container decides.
constexpr int kLongNatural = 720;
// How strongly a selection across pieces tints the text it covers, as GTK's own selection does.
constexpr double kHighlightAlpha = 0.3;

// Time the measures of one frame may spend laying out pieces, all long texts together, before
// they estimate the rest.
constexpr std::int64_t kMeasureBudgetUs = 4000;
// Time one idle turn spends laying out pieces still estimated, all long texts together.
constexpr std::int64_t kIdleBudgetUs = 6000;
// Bytes of new pieces given labels at once, all long texts together in one turn of the main
// loop; the rest get theirs between frames.
constexpr std::size_t kEagerBytes = 48 * 1024;

// One for every long text, since a frame lays out many of them.
LayoutBudget& budget() {
    static LayoutBudget shared({.measureUs = kMeasureBudgetUs, .eagerBytes = kEagerBytes});
    return shared;
}

SettleQueue& settling() {
    static SettleQueue shared(kIdleBudgetUs);
    return shared;
}

}  // namespace

LongText::LongText(double maxWidth) : maxWidth_(maxWidth) {
    a11y::layoutOnly(*this);
    add_css_class("qv-long-text");
    destroyed_ = signal_destroy().connect([this] { clear(); });
    pieces_.emplace_back();
    ensureLabel(pieces_.back());

    // Each piece is a label that selects only its own text. A drag that leaves the piece it
    // began in is taken over here, before the labels see it, and selects across pieces.
    auto drag = Gtk::GestureDrag::create();
    drag->set_button(GDK_BUTTON_PRIMARY);
    drag->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
    drag->signal_drag_begin().connect([this](double x, double y) {
        clearSelection();
        pressed_ = placeAt(x, y);
        pressX_ = x;
        pressY_ = y;
    });
    drag->signal_drag_update().connect([this, gesture = drag.get()](double dx, double dy) {
        if (!pressed_) return;
        const std::optional<Place> at = placeAt(pressX_ + dx, pressY_ + dy);
        if (!at || (!selection_.active() && at->piece == pressed_->piece)) return;
        if (!selection_.active()) {
            // Claiming the drag stops the pressed label's own selecting; its part of the
            // selection is shown as the other pieces' are.
            gesture->set_state(Gtk::EventSequenceState::CLAIMED);
            if (WrapLabel* label = pieces_[pressed_->piece].label.get()) label->select_region(0, 0);
            // The text takes the key focus from the pressed label, whose caret would otherwise
            // show at its start, and copies what is selected on Ctrl+C.
            takeSelectionFocus();
        }
        selectAcross(*pressed_, *at);
    });
    drag->signal_drag_end().connect([this](double, double) {
        pressed_.reset();
        // As a label's own selection does, a finished one becomes the primary selection.
        if (selection_.active()) get_primary_clipboard()->set_text(selectedText());
    });
    add_controller(drag);
    auto keys = Gtk::ShortcutController::create();
    keys->add_shortcut(Gtk::Shortcut::create(
        Gtk::ShortcutTrigger::parse_string("<Control>c"),
        Gtk::CallbackAction::create(
            [this](Gtk::Widget&, const Glib::VariantBase&) { return copySelection(); })));
    add_controller(keys);
}

LongText::~LongText() {
    destroyed_.disconnect();
    clear();
}

void LongText::clear() {
    settling().leave(*this);
    scrolled_.disconnect();
    for (Piece& piece : pieces_) {
        if (piece.label && piece.label->get_parent() == this) piece.label->unparent();
        piece.label.reset();
    }
    pieces_.clear();
}

void LongText::ensureLabel(Piece& piece) {
    if (piece.label) return;
    piece.label = std::make_unique<WrapLabel>(maxWidth_);
    for (const std::string& cssClass : classes_) piece.label->add_css_class(cssClass);
    piece.label->set_text(piece.shown);
    // Labels stay in piece order among the children, so focus and reading follow the text.
    Gtk::Widget* before = nullptr;
    for (const Piece& other : pieces_) {
        if (&other == &piece) break;
        if (other.label) before = other.label.get();
    }
    gtk_widget_insert_after(GTK_WIDGET(piece.label->gobj()), GTK_WIDGET(gobj()),
                            before ? GTK_WIDGET(before->gobj()) : nullptr);
    piece.heights.forgetLaidOut();
    // Copy (its key and its menu) from any piece copies a selection made across pieces.
    g_signal_connect(piece.label->gobj(), "copy-clipboard",
                     G_CALLBACK(+[](GtkLabel* label, LongText* self) {
                         if (self->copySelection()) {
                             g_signal_stop_emission_by_name(label, "copy-clipboard");
                         }
                     }),
                     this);
    if (selection_.active()) showSelection(static_cast<std::size_t>(&piece - pieces_.data()));
}

std::size_t LongText::pieceStart(std::size_t index) const {
    std::size_t start = 0;
    for (std::size_t i = 0; i < index && i < pieces_.size(); ++i) start += pieces_[i].bytes;
    return start;
}

std::optional<LongText::Place> LongText::placeAt(double x, double y) const {
    if (pieces_.empty()) return std::nullopt;
    if (y < 0) return Place{0, 0};
    auto it = std::partition_point(pieces_.begin(), pieces_.end(),
                                   [&](const Piece& p) { return p.y + p.allocated <= y; });
    if (it == pieces_.end()) {
        const Piece& last = pieces_.back();
        return Place{pieces_.size() - 1,
                     static_cast<int>(
                         g_utf8_strlen(last.shown.data(), static_cast<gssize>(last.shown.size())))};
    }
    const std::size_t index = static_cast<std::size_t>(it - pieces_.begin());
    // A piece not laid out yet has no places of its own: its start stands for it.
    if (!it->placed) return Place{index, 0};
    GtkLabel* label = GTK_LABEL(it->label->gobj());
    int offsetX = 0, offsetY = 0;
    gtk_label_get_layout_offsets(label, &offsetX, &offsetY);
    int byte = 0, trailing = 0;
    pango_layout_xy_to_index(
        gtk_label_get_layout(label), static_cast<int>((x - offsetX) * PANGO_SCALE),
        static_cast<int>((y - it->y - offsetY) * PANGO_SCALE), &byte, &trailing);
    const char* shown = it->shown.data();
    const int offset = static_cast<int>(g_utf8_pointer_to_offset(shown, shown + byte)) + trailing;
    return Place{index, offset};
}

void LongText::takeSelectionFocus() {
    set_focusable(true);
    // A viewport scrolls its focused child into view; the text is taller than the view, so it
    // would jump to the text's top while the pointer still drags.
    GtkWidget* found = gtk_widget_get_ancestor(GTK_WIDGET(gobj()), GTK_TYPE_VIEWPORT);
    GtkViewport* viewport = found ? GTK_VIEWPORT(found) : nullptr;
    const bool follows = viewport && gtk_viewport_get_scroll_to_focus(viewport);
    if (follows) gtk_viewport_set_scroll_to_focus(viewport, FALSE);
    grab_focus();
    if (follows) gtk_viewport_set_scroll_to_focus(viewport, TRUE);
}

void LongText::selectAcross(Place anchor, Place focus) {
    if (pieces_.empty()) return;
    showSelection(selection_.select(anchor, focus, pieces_.size()));
}

void LongText::showSelection(PieceSelection::Span span) {
    for (std::size_t i = span.first; i <= span.last && i < pieces_.size(); ++i) showSelection(i);
}

void LongText::showSelection(std::size_t index) {
    Piece& piece = pieces_[index];
    if (!piece.label) return;
    const std::pair<int, int> bytes = selection_.bytesIn(index, piece.shown);
    if (bytes == piece.highlight) return;
    piece.highlight = bytes;
    // A label keeps its own selection only while it holds the primary selection, so one across
    // pieces is shown as a highlight of each piece's part of it.
    PangoAttrList* attributes = pango_attr_list_new();
    if (bytes.second > bytes.first) {
        const Gdk::RGBA accent = themeRgba(Theme::accent);
        auto channel = [](double v) { return static_cast<guint16>(std::lround(v * 65535)); };
        for (PangoAttribute* attribute :
             {pango_attr_background_new(channel(accent.get_red()), channel(accent.get_green()),
                                        channel(accent.get_blue())),
              pango_attr_background_alpha_new(channel(kHighlightAlpha))}) {
            attribute->start_index = static_cast<guint>(bytes.first);
            attribute->end_index = static_cast<guint>(bytes.second);
            pango_attr_list_insert(attributes, attribute);
        }
    }
    gtk_label_set_attributes(GTK_LABEL(piece.label->gobj()), attributes);
    pango_attr_list_unref(attributes);
}

void LongText::clearSelection() {
    const std::optional<PieceSelection::Span> span = selection_.clear();
    if (!span) return;
    set_focusable(false);
    showSelection(*span);
}

std::string LongText::selectedText() const {
    if (!selection_.active() || pieces_.empty()) return {};
    auto byteAt = [&](const Place& place) {
        const std::size_t index = std::min(place.piece, pieces_.size() - 1);
        return pieceStart(index) + PieceSelection::byteAt(pieces_[index].shown, place.offset);
    };
    const auto [top, bottom] = selection_.ordered();
    std::size_t a = byteAt(top);
    std::size_t b = byteAt(bottom);
    if (a > b) std::swap(a, b);
    return text_.substr(a, b - a);
}

bool LongText::copySelection() {
    if (!selection_.active()) return false;
    get_clipboard()->set_text(selectedText());
    return true;
}

void LongText::setText(std::string_view incoming) {
    std::string text =
        text::isValidUtf8(incoming) ? std::string(incoming) : text::makeValidUtf8(incoming);
    if (text == text_ && !pieces_.empty()) return;
    // Text streamed onto the end is cut again only from the last piece or two.
    std::size_t kept = 0;
    std::size_t from = 0;
    if (!text_.empty() && text.starts_with(text_)) {
        std::vector<std::size_t> sizes;
        sizes.reserve(pieces_.size());
        for (const Piece& piece : pieces_) sizes.push_back(piece.bytes);
        kept = std::min(TextPieces::sharedPieces(sizes, text_.size()), pieces_.size());
        for (std::size_t i = 0; i < kept; ++i) from += pieces_[i].bytes;
    }
    const std::vector<std::string_view> cut = TextPieces::cut(std::string_view(text).substr(from));
    // Pieces whose text is unchanged keep their label and heights.
    LayoutBudget& eager = budget();
    for (std::size_t j = 0; j < cut.size(); ++j) {
        const std::size_t i = kept + j;
        const std::string_view shown = TextPieces::shown(cut[j]);
        if (i >= pieces_.size()) pieces_.emplace_back();
        Piece& piece = pieces_[i];
        piece.bytes = cut[j].size();
        if (piece.shown != shown) {
            piece.shown = std::string(shown);
            piece.heights.forget();
            if (piece.label) piece.label->set_text(piece.shown);
        }
        const bool last = j + 1 == cut.size();
        if (!piece.label && (eager.eagerLeft() || last)) {
            ensureLabel(piece);
            eager.takeEager(cut[j].size());
        }
    }
    while (pieces_.size() > kept + cut.size()) {
        if (pieces_.back().label) pieces_.back().label->unparent();
        pieces_.pop_back();
    }
    // Places in the old text mean nothing in the new one; text streamed onto the end keeps them.
    if (!text.starts_with(text_)) clearSelection();
    text_ = std::move(text);
    if (selection_.active()) {
        for (std::size_t i = kept; i < pieces_.size(); ++i) showSelection(i);
    }
    queue_resize();
    settling().join(*this);
}

void LongText::setMaxWidth(double maxWidth) {
    if (maxWidth == maxWidth_) return;
    maxWidth_ = maxWidth;
    for (Piece& piece : pieces_) {
        if (piece.label) piece.label->setMaxWidth(maxWidth);
    }
    queue_resize();
}

void LongText::addLabelClass(const std::string& cssClass) {
    classes_.push_back(cssClass);
    for (Piece& piece : pieces_) {
        if (piece.label) piece.label->add_css_class(cssClass);
        piece.heights.forget();
    }
    lineHeight_ = 0;
}

bool LongText::settled() const {
    // Text off screen has nothing to lay out until it is shown.
    if (allocatedWidth_ < 0) return !get_mapped();
    return std::all_of(pieces_.begin(), pieces_.end(), [this](const Piece& p) {
        return p.label && p.heights.given().width == allocatedWidth_ &&
               p.allocated == p.heights.given().height && p.placed;
    });
}

Gtk::SizeRequestMode LongText::get_request_mode_vfunc() const {
    return Gtk::SizeRequestMode::HEIGHT_FOR_WIDTH;
}

int LongText::naturalWidth() const {
    const int cap = std::isfinite(maxWidth_)
                        ? static_cast<int>(std::floor(std::max(0.0, maxWidth_)))
                        : kUnbounded;
    // Long text fills its room; measuring it unwrapped is what a long line cannot afford.
    if (pieces_.size() != 1 || text_.size() > WrapLabel::kMeasuredLength) {
        return cap == kUnbounded ? kLongNatural : cap;
    }
    const Piece& piece = pieces_.front();
    if (!piece.label) return std::min(cap, kLongNatural);
    int minimum = 0, natural = 0, b1 = 0, b2 = 0;
    piece.label->measure(Gtk::Orientation::HORIZONTAL, -1, minimum, natural, b1, b2);
    return std::min(cap, natural);
}

void LongText::measurePiece(Piece& piece, int width) const {
    int minimum = 0, natural = 0, b1 = 0, b2 = 0;
    piece.label->measure(Gtk::Orientation::VERTICAL, width, minimum, natural, b1, b2);
    ++measures_;
    piece.heights.found(width, std::max(minimum, natural), width == allocatedWidth_);
}

int LongText::estimateHeight(Piece& piece, int width) const {
    if (lineHeight_ <= 0) {
        Glib::RefPtr<Pango::Context> context = const_cast<LongText*>(this)->get_pango_context();
        const Pango::FontMetrics metrics = context->get_metrics(context->get_font_description());
        lineHeight_ =
            std::max(1.0, (metrics.get_ascent() + metrics.get_descent()) / double(PANGO_SCALE));
        charWidth_ = std::max(1.0, metrics.get_approximate_char_width() / double(PANGO_SCALE));
    }
    return piece.heights.estimate(piece.shown, width, lineHeight_, charWidth_);
}

int LongText::heightAt(Piece& piece, int width) const {
    if (piece.label) {
        if (const std::optional<int> known = piece.heights.at(width)) return *known;
    }
    return estimateHeight(piece, width);
}

void LongText::measure_vfunc(Gtk::Orientation orientation, int forSize, int& minimum, int& natural,
                             int& minimumBaseline, int& naturalBaseline) const {
    minimumBaseline = naturalBaseline = -1;
    if (orientation == Gtk::Orientation::HORIZONTAL) {
        natural = naturalWidth();
        minimum = std::min(WrapLabel::kMinimumWidth, natural);
        return;
    }
    // A height without a width is a hint: estimated, never laid out.
    const bool hint = forSize < 0;
    const int width = hint ? naturalWidth() : forSize;
    LayoutBudget& shared = budget();
    shared.beginMeasure(g_get_monotonic_time());
    auto layOut = [&](Piece& piece) {
        if (hint || !piece.label || piece.heights.at(width)) return;
        // One piece costs little: a short text, and the end where streamed text grows, are
        // laid out past the budget, so they show no estimate unless many texts are measured at
        // once.
        if (!shared.measureLeft() && pieces_.size() > 1 &&
            (&piece != &pieces_.back() || !shared.lastLeft())) {
            return;
        }
        const std::int64_t start = g_get_monotonic_time();
        measurePiece(piece, width);
        shared.spend(g_get_monotonic_time() - start);
    };
    // The last piece first: it is where streamed text grows, and at the bottom on screen.
    if (!pieces_.empty()) layOut(pieces_.back());
    int total = 0;
    for (Piece& piece : pieces_) {
        layOut(piece);
        total += heightAt(piece, width);
    }
    minimum = natural = total;
}

bool LongText::settleSome(std::int64_t deadline) {
    // Only the width the text was given is settled: a measure at any other width is a question
    // asked on the way, and settling it too would lay out the text again at every frame.
    const int width = allocatedWidth_;
    if (width < 0) return true;
    bool moved = false;
    bool done = true;
    for (Piece& piece : pieces_) {
        if (!(piece.label && piece.heights.given().width == width)) {
            if (g_get_monotonic_time() >= deadline) {
                done = false;
                break;
            }
            ensureLabel(piece);
            if (!piece.heights.give(width)) measurePiece(piece, width);
        }
        // A piece whose estimate was right still needs its label placed, or it is never drawn.
        moved |= piece.heights.given().height != piece.allocated || !piece.placed;
    }
    // One new layout for what changed, not one per piece.
    if (moved) queue_resize();
    return done;
}

void LongText::size_allocate_vfunc(int width, int, int) {
    if (width != allocatedWidth_) {
        // The height at the new width, when a measure found it, is now the one kept.
        for (Piece& piece : pieces_) piece.heights.give(width);
    }
    allocatedWidth_ = width;
    int y = 0;
    bool estimated = false;
    for (Piece& piece : pieces_) {
        const bool known = piece.label && piece.heights.given().width == width;
        const int h = known ? piece.heights.given().height : estimateHeight(piece, width);
        estimated |= !known;
        piece.y = y;
        piece.allocated = h;
        // A label not yet laid out at this width holds its place empty until it is.
        piece.placed = known;
        if (known) piece.label->size_allocate(Gtk::Allocation(0, y, width, h), -1);
        y += h;
    }
    // Pieces still estimated are laid out at this width between frames.
    if (estimated) settling().join(*this);
}

void LongText::on_map() {
    Gtk::Widget::on_map();
    scrolled_.disconnect();
    GtkWidget* scroller = gtk_widget_get_ancestor(GTK_WIDGET(gobj()), GTK_TYPE_SCROLLED_WINDOW);
    if (!scroller) return;
    GtkAdjustment* raw = gtk_scrolled_window_get_vadjustment(GTK_SCROLLED_WINDOW(scroller));
    if (!raw) return;
    // Which pieces are drawn follows the scroll position.
    scrolled_ = Glib::wrap(raw, true)->signal_value_changed().connect([this] { queue_draw(); });
}

void LongText::on_unmap() {
    scrolled_.disconnect();
    Gtk::Widget::on_unmap();
}

void LongText::snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) {
    double top = 0;
    double bottom = std::numeric_limits<double>::infinity();
    GtkWidget* self = GTK_WIDGET(gobj());
    if (GtkWidget* scroller = gtk_widget_get_ancestor(self, GTK_TYPE_SCROLLED_WINDOW)) {
        graphene_point_t origin = GRAPHENE_POINT_INIT(0, 0);
        graphene_point_t here;
        if (gtk_widget_compute_point(scroller, self, &origin, &here)) {
            top = here.y;
            bottom = here.y + gtk_widget_get_height(scroller);
        }
    }
    // Pieces are in order of y: skip to the first one reaching the visible top.
    auto first = std::partition_point(pieces_.begin(), pieces_.end(),
                                      [&](const Piece& p) { return p.y + p.allocated < top; });
    for (auto it = first; it != pieces_.end() && it->y <= bottom; ++it) {
        if (it->placed) snapshot_child(*it->label, snapshot);
    }
}

}  // namespace qv
