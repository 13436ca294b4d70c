/*
 * Strokes a tab outline and paints a spark over it, with the spark's size and opacity both taken
 * from progress_. The first map starts the reveal: a short timeout, then an animation that writes
 * progress_ and queues a redraw for each value. Later maps, still marks and reduced motion go
 * straight to 1. Colours are resolved again in each draw, so the observer only has to queue one.
 */
#include "DesignSystem/Components/LivingTabMark.h"

#include "DesignSystem/Components/Accessible.h"
#include "DesignSystem/Components/Decorative.h"
#include "DesignSystem/LivingTabShape.h"

namespace qv {

LivingTabMark::LivingTabMark(double size, Style style, bool animated)
    : size_(size), style_(style), animated_(animated), observer_([this] { queue_draw(); }) {
    // Rounded up so that a fractional size still fits: 16.5 requests 17 pixels, and draw centres
    // the mark with 0.25 to spare on each side.
    const int side = static_cast<int>(std::ceil(size));
    set_content_width(side);
    set_content_height(side);
    set_halign(Gtk::Align::CENTER);
    set_valign(Gtk::Align::CENTER);
    set_can_target(false);
    a11y::decorative(*this);
    // A still mark is complete from the first frame.
    if (!animated_) {
        revealed_ = true;
        progress_ = 1;
    }
    set_draw_func(sigc::mem_fun(*this, &LivingTabMark::draw));
    signal_map().connect(sigc::mem_fun(*this, &LivingTabMark::onMap));
}

// The pending timeout captures this, so it must not outlive the widget.
LivingTabMark::~LivingTabMark() { delay_.disconnect(); }

void LivingTabMark::onMap() {
    if (revealed_) {
        // A reveal cut short by an unmap still ends shown.
        progress_ = 1;
        queue_draw();
        return;
    }
    if (drawing::reduceMotion()) {
        revealed_ = true;
        progress_ = 1;
        queue_draw();
        return;
    }
    // Set before the delay rather than when the spark is complete, so another map takes the early
    // return and starts no second reveal. revealed() can therefore be true while sparkProgress()
    // is still 0.
    revealed_ = true;
    delay_ = Glib::signal_timeout().connect(
        [this] {
            reveal_ = Animation::timed(*this, TimedCurve{curves::kEaseOut, 0.34}, 1, false,
                                       [this](double v) {
                                           progress_ = v;
                                           queue_draw();
                                       });
            reveal_.play();
            // False removes the timeout after one run.
            return false;
        },
        80);
}

void LivingTabMark::setSource(cairo_t* cr, double x0, double y0, double x1, double y1) const {
    if (style_ == Style::Monochrome) {
        // A fixed colour: the primary label colour of the appearance, whatever CSS colour the
        // surrounding widgets use.
        drawing::setSource(cr, Theme::resolve(Theme::textPrimary, drawing::currentAppearance()));
        return;
    }
    const auto appearance = drawing::currentAppearance();
    const Color from = Theme::resolve(Theme::accent, appearance);
    const Color to = Theme::resolve(Theme::accentDeep, appearance);
    cairo_pattern_t* gradient = cairo_pattern_create_linear(x0, y0, x1, y1);
    cairo_pattern_add_color_stop_rgba(gradient, 0, from.redFraction(), from.greenFraction(),
                                      from.blueFraction(), from.alpha);
    cairo_pattern_add_color_stop_rgba(gradient, 1, to.redFraction(), to.greenFraction(),
                                      to.blueFraction(), to.alpha);
    cairo_set_source(cr, gradient);
    // The context holds its own reference to the pattern; this drops ours.
    cairo_pattern_destroy(gradient);
}

void LivingTabMark::draw(const Cairo::RefPtr<Cairo::Context>& context, int width, int height) {
    cairo_t* cr = context->cobj();
    cairo_translate(cr, (width - size_) / 2, (height - size_) / 2);

    const double lineWidth = LivingTabMarkLayout::lineWidth(size_);
    cairo_new_path(cr);
    // A stroke straddles its path, so insetting by half the line width keeps its outer edge within
    // the size_ square.
    drawing::appendPath(cr, LivingTabShape{}.inset(lineWidth / 2).path({0, 0, size_, size_}));
    setSource(cr, 0, 0, size_, size_);
    cairo_set_line_width(cr, lineWidth);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
    cairo_set_miter_limit(cr, 10);
    cairo_stroke(cr);

    const double p = progress_;
    // Halfway, at p = 0.5, the spark has 0.675 of its full size and half its opacity.
    const double scale = 0.35 + 0.65 * p;
    const double opacity = p;
    if (opacity <= 0) return;
    const Rect frame = LivingTabMarkLayout::sparkFrame(size_);
    const Point offset = LivingTabMarkLayout::sparkOffset(size_);
    cairo_save(cr);
    cairo_translate(cr, size_ / 2, size_ / 2);
    cairo_scale(cr, scale, scale);
    // Together with the translation before the scale, this makes the spark grow about the mark's
    // centre. The offset lies inside the scale, so it grows in proportion too.
    cairo_translate(cr, -size_ / 2 + offset.x, -size_ / 2 + offset.y);
    cairo_push_group(cr);
    drawing::appendPath(cr, CommandSpark{}.path(frame));
    // Cairo ties a pattern to the transform in force when it is set, so the gradient scales with
    // the spark.
    setSource(cr, frame.minX(), frame.minY(), frame.maxX(), frame.maxY());
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    cairo_fill(cr);
    // The group lets one alpha fade the finished spark, on top of any alpha in its colours.
    cairo_pop_group_to_source(cr);
    cairo_paint_with_alpha(cr, opacity);
    cairo_restore(cr);
}

}  // namespace qv
