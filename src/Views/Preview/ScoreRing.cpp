#include "Views/Preview/ScoreRing.h"

#include "DesignSystem/Components/Accessible.h"

#include <pango/pangocairo.h>
#include <pangomm/layout.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

namespace qv {
namespace {

constexpr double kLineWidth = 8;

}  // namespace

ScoreRing::ScoreRing(int diameter, double fontSize, std::optional<ThemeToken> track,
                     double trackOpacity)
    : diameter_(diameter),
      fontSize_(fontSize),
      track_(track),
      trackOpacity_(trackOpacity),
      observer_([this] { queue_draw(); }) {
    set_content_width(diameter);
    set_content_height(diameter);
    set_halign(Gtk::Align::CENTER);
    set_valign(Gtk::Align::CENTER);
    set_draw_func(sigc::mem_fun(*this, &ScoreRing::draw));
    a11y::setLabel(*this, "Score 0");
}

void ScoreRing::setScore(int score, ThemeToken tint) {
    score = std::clamp(score, 0, 100);
    if (score == score_ && tint == tint_) return;
    score_ = score;
    tint_ = tint;
    a11y::setLabel(*this, "Score " + std::to_string(score_));
    queue_draw();
}

void ScoreRing::draw(const Cairo::RefPtr<Cairo::Context>& cr, int width, int height) {
    cairo_t* c = cr->cobj();
    const double cx = width / 2.0;
    const double cy = height / 2.0;
    const double radius = (std::min(width, height) - kLineWidth) / 2.0;
    const Color tint = Theme::resolve(tint_, drawing::currentAppearance());

    cairo_set_line_width(c, kLineWidth);
    cairo_new_path(c);
    cairo_arc(c, cx, cy, radius, 0, 2 * std::numbers::pi);
    if (track_) {
        drawing::setSource(c, Theme::resolve(*track_, drawing::currentAppearance()));
    } else {
        drawing::setSource(c, tint, trackOpacity_);
    }
    cairo_stroke(c);

    if (score_ > 0) {
        const double start = -std::numbers::pi / 2;
        cairo_new_path(c);
        cairo_arc(c, cx, cy, radius, start, start + 2 * std::numbers::pi * score_ / 100.0);
        cairo_set_line_cap(c, CAIRO_LINE_CAP_ROUND);
        drawing::setSource(c, tint);
        cairo_stroke(c);
    }

    auto layout = create_pango_layout(std::to_string(score_));
    Pango::FontDescription font;
    font.set_absolute_size(fontSize_ * PANGO_SCALE);
    font.set_weight(Pango::Weight::HEAVY);
    layout->set_font_description(font);
    int textWidth = 0, textHeight = 0;
    layout->get_pixel_size(textWidth, textHeight);
    drawing::setSource(c, Theme::resolve(Theme::textPrimary, drawing::currentAppearance()));
    cairo_move_to(c, cx - textWidth / 2.0, cy - textHeight / 2.0);
    pango_cairo_show_layout(c, layout->gobj());
}

}  // namespace qv
