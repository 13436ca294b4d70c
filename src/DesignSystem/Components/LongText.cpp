#include "DesignSystem/Components/LongText.h"

#include <glibmm/main.h>
#include <gtk/gtk.h>
#include <gtkmm/adjustment.h>
#include <gtkmm/snapshot.h>
#include <pangomm/context.h>
#include <sigc++/adaptors/track_obj.h>

#include <algorithm>
#include <cmath>

#include "DesignSystem/TextPieces.h"
#include "Platform/Core/Text.h"

namespace qv {

namespace {

constexpr int kUnbounded = std::numeric_limits<int>::max() / 4;
// The natural width of long text with no cap of its own: its container decides.
constexpr int kLongNatural = 720;

}  // namespace

LongText::LongText(double maxWidth) : maxWidth_(maxWidth) {
    add_css_class("qv-long-text");
    destroyed_ = signal_destroy().connect([this] { clear(); });
    pieces_.emplace_back();
    ensureLabel(pieces_.back());
}

LongText::~LongText() {
    destroyed_.disconnect();
    clear();
}

void LongText::clear() {
    settling_.disconnect();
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
    piece.width = -1;
}

void LongText::setText(std::string_view incoming) {
    std::string text =
        text::isValidUtf8(incoming) ? std::string(incoming) : text::makeValidUtf8(incoming);
    if (text == text_ && !pieces_.empty()) return;
    const std::vector<std::string_view> cut = TextPieces::cut(text);
    // Pieces whose text is unchanged keep their label and heights; appending text changes the
    // last piece or two only.
    std::size_t eager = 0;
    for (std::size_t i = 0; i < cut.size(); ++i) {
        const std::string_view shown = TextPieces::shown(cut[i]);
        if (i >= pieces_.size()) pieces_.emplace_back();
        Piece& piece = pieces_[i];
        if (piece.shown != shown) {
            piece.shown = std::string(shown);
            piece.width = piece.estimateWidth = -1;
            if (piece.label) piece.label->set_text(piece.shown);
        }
        const bool last = i + 1 == cut.size();
        if (!piece.label && (eager < kEagerBytes || last)) ensureLabel(piece);
        eager += cut[i].size();
    }
    while (pieces_.size() > cut.size()) {
        if (pieces_.back().label) pieces_.back().label->unparent();
        pieces_.pop_back();
    }
    text_ = std::move(text);
    queue_resize();
    schedule();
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
        piece.width = piece.estimateWidth = -1;
    }
    lineHeight_ = 0;
}

bool LongText::settled() const {
    if (pendingWidth_ < 0) return true;
    return std::all_of(pieces_.begin(), pieces_.end(),
                       [this](const Piece& p) { return p.label && p.width == pendingWidth_; });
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
    piece.width = width;
    piece.height = std::max(minimum, natural);
}

int LongText::estimateHeight(Piece& piece, int width) const {
    if (piece.estimateWidth == width) return piece.estimate;
    if (lineHeight_ <= 0) {
        Glib::RefPtr<Pango::Context> context = const_cast<LongText*>(this)->get_pango_context();
        const Pango::FontMetrics metrics = context->get_metrics(context->get_font_description());
        lineHeight_ =
            std::max(1.0, (metrics.get_ascent() + metrics.get_descent()) / double(PANGO_SCALE));
        charWidth_ = std::max(1.0, metrics.get_approximate_char_width() / double(PANGO_SCALE));
    }
    const double perLine = std::max(1.0, std::floor(std::max(1, width) / charWidth_));
    double lines = 0;
    std::string_view rest = piece.shown;
    while (true) {
        const std::size_t br = rest.find('\n');
        const std::string_view line = rest.substr(0, br);
        lines += std::max(1.0, std::ceil(static_cast<double>(line.size()) / perLine));
        if (br == std::string_view::npos) break;
        rest.remove_prefix(br + 1);
    }
    piece.estimateWidth = width;
    piece.estimate = static_cast<int>(std::ceil(lines * lineHeight_));
    return piece.estimate;
}

void LongText::measure_vfunc(Gtk::Orientation orientation, int forSize, int& minimum, int& natural,
                             int& minimumBaseline, int& naturalBaseline) const {
    minimumBaseline = naturalBaseline = -1;
    if (orientation == Gtk::Orientation::HORIZONTAL) {
        natural = naturalWidth();
        minimum = std::min(WrapLabel::kMinimumWidth, natural);
        return;
    }
    if (forSize < 0) {
        // A height without a width is a hint: estimated, never laid out.
        const int width = naturalWidth();
        minimum = natural = 0;
        for (Piece& piece : pieces_) {
            natural +=
                piece.label && piece.width == width ? piece.height : estimateHeight(piece, width);
        }
        minimum = natural;
        return;
    }
    const int width = forSize;
    const std::int64_t deadline = g_get_monotonic_time() + kMeasureBudgetUs;
    // The last piece first: it is where streamed text grows, and at the bottom on screen.
    if (!pieces_.empty() && pieces_.back().label && pieces_.back().width != width) {
        measurePiece(pieces_.back(), width);
    }
    int total = 0;
    bool estimated = false;
    for (Piece& piece : pieces_) {
        if (piece.label && piece.width != width && g_get_monotonic_time() < deadline) {
            measurePiece(piece, width);
        }
        if (piece.label && piece.width == width) {
            total += piece.height;
        } else {
            total += estimateHeight(piece, width);
            estimated = true;
        }
    }
    minimum = natural = total;
    if (estimated) {
        pendingWidth_ = width;
        schedule();
    } else {
        pendingWidth_ = width;
    }
}

void LongText::schedule() const {
    if (settling_.connected()) return;
    auto* self = const_cast<LongText*>(this);
    // After the frame in progress is drawn: idle runs below the redraw priority.
    settling_ =
        Glib::signal_idle().connect(sigc::track_obj([self] { return self->settleSome(); }, *self));
}

bool LongText::settleSome() {
    const int width = pendingWidth_ >= 0 ? pendingWidth_ : allocatedWidth_;
    if (width < 0) return false;
    const std::int64_t deadline = g_get_monotonic_time() + kIdleBudgetUs;
    bool changed = false;
    bool done = true;
    for (Piece& piece : pieces_) {
        if (piece.label && piece.width == width) continue;
        if (g_get_monotonic_time() >= deadline) {
            done = false;
            break;
        }
        ensureLabel(piece);
        const int before = piece.estimateWidth == width ? piece.estimate : -1;
        measurePiece(piece, width);
        changed |= piece.height != before;
    }
    if (changed) queue_resize();
    if (done) settling_.disconnect();
    return !done;
}

void LongText::size_allocate_vfunc(int width, int, int) {
    allocatedWidth_ = width;
    // Pieces still estimated are laid out at the width the text got.
    pendingWidth_ = width;
    int y = 0;
    for (Piece& piece : pieces_) {
        const int h =
            piece.label && piece.width == width ? piece.height : estimateHeight(piece, width);
        piece.y = y;
        piece.allocated = h;
        if (piece.label) {
            piece.label->size_allocate(Gtk::Allocation(0, y, width, h), -1);
        }
        y += h;
    }
    if (!settled()) schedule();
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
        if (it->label) snapshot_child(*it->label, snapshot);
    }
}

}  // namespace qv
