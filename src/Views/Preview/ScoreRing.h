#pragma once

#include <gtkmm/drawingarea.h>

#include <optional>

#include "DesignSystem/Components/DrawingSupport.h"
#include "DesignSystem/Theme.h"

namespace qv {

// A health score as a ring: a full track, an arc from the top running clockwise over score/100
// of the circle, and the number in the middle.
class ScoreRing : public Gtk::DrawingArea {
public:
    // `track` is drawn as it is; without one the tint at `trackOpacity` serves.
    ScoreRing(int diameter, double fontSize, std::optional<ThemeToken> track,
              double trackOpacity = 0.2);

    void setScore(int score, ThemeToken tint);
    int score() const { return score_; }
    ThemeToken tint() const { return tint_; }

private:
    void draw(const Cairo::RefPtr<Cairo::Context>& cr, int width, int height);

    int diameter_;
    double fontSize_;
    std::optional<ThemeToken> track_;
    double trackOpacity_;
    int score_ = 0;
    ThemeToken tint_ = Theme::danger;
    AppearanceObserver observer_;
};

}  // namespace qv
