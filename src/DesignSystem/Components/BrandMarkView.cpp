/*
 * Fills a provider's mark as a vector path in a drawing area. The path and the colour are both
 * worked out at each draw, so a new size or appearance needs only a redraw.
 */
#include "DesignSystem/Components/BrandMarkView.h"

#include "DesignSystem/BrandMark.h"
#include "DesignSystem/Components/Accessible.h"

namespace qv {

BrandMarkView::BrandMarkView(BrandMarkID id, AdaptiveColor fill, int side)
    : id_(id), fill_(fill), observer_([this] { queue_draw(); }) {
    set_content_width(side);
    set_content_height(side);
    // Pointer events pass through to whatever lies behind the mark.
    set_can_target(false);
    a11y::setLabel(*this, std::string(rawValue(id)));
    set_draw_func(sigc::mem_fun(*this, &BrandMarkView::draw));
}

void BrandMarkView::draw(const Cairo::RefPtr<Cairo::Context>& context, int width, int height) {
    cairo_t* cr = context->cobj();
    drawing::appendPath(cr, BrandMark{id_}.path({0, 0, double(width), double(height)}));
    drawing::setSource(cr, drawing::resolve(fill_));
    // Under this rule, overlapping parts that run the same way stay filled; the even-odd rule
    // would cut holes there.
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    cairo_fill(cr);
}

}  // namespace qv
