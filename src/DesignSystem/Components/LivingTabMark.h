#pragma once

#include <gtkmm.h>

#include "DesignSystem/Components/Animation.h"
#include "DesignSystem/Components/DrawingSupport.h"

namespace qv {

// The application's own mark, drawn at any size: a tab outline with a four-pointed spark. When
// animated, the spark grows and fades in shortly after the mark is first shown; the tab never
// moves. Decorative: hidden from assistive technologies.
class LivingTabMark : public Gtk::DrawingArea {
public:
    enum class Style { Monochrome, Gradient };

    LivingTabMark(double size, Style style, bool animated);
    ~LivingTabMark() override;

    bool revealed() const { return revealed_; }
    // 0 while hidden, 1 once the spark is fully shown.
    double sparkProgress() const { return progress_; }

private:
    void onMap();
    void draw(const Cairo::RefPtr<Cairo::Context>& cr, int width, int height);
    void setSource(cairo_t* cr, double x0, double y0, double x1, double y1) const;

    double size_;
    Style style_;
    bool animated_;
    bool revealed_ = false;
    double progress_ = 0;
    sigc::connection delay_;
    Animation reveal_;
    AppearanceObserver observer_;
};

}  // namespace qv
