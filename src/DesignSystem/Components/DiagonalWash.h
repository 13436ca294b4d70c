#pragma once

#include <gtk/gtk.h>
#include <gtkmm/widget.h>

#include "DesignSystem/Components/DrawingSupport.h"
#include "DesignSystem/Theme.h"

namespace qv {

// A background that runs from one colour in the top-left corner to another in the bottom-right,
// as CSS's linear-gradient(to bottom right, ...) draws it, each colour a token mixed into the
// canvas by a fraction. The software renderer works a gradient out pixel by pixel, a whole
// window's worth before the first frame; this stretches a texture of four pixels instead, whose
// bilinear filtering gives the same gradient for a fraction of the work.
class DiagonalWash : public Gtk::Widget {
public:
    struct Tint {
        ThemeToken token;
        double fraction;
    };
    DiagonalWash(Tint from, Tint to);
    ~DiagonalWash() override;

    // The colours at the two corners, for the current appearance.
    Color from() const;
    Color to() const;

    // The node drawn over `width` x `height` between two colours; for tests.
    static GskRenderNode* node(const Color& from, const Color& to, double width, double height);

protected:
    void snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) override;

private:
    Tint from_;
    Tint to_;
    AppearanceObserver observer_;
};

}  // namespace qv
