#pragma once

#include <gtkmm.h>

#include "DesignSystem/BrandMarkID.h"
#include "DesignSystem/Components/DrawingSupport.h"

namespace qv {

// A provider's mark filled with one colour, stretched to the widget's content area.
class BrandMarkView : public Gtk::DrawingArea {
public:
    BrandMarkView(BrandMarkID id, AdaptiveColor fill, int side);

    BrandMarkID id() const { return id_; }

private:
    void draw(const Cairo::RefPtr<Cairo::Context>& cr, int width, int height);

    BrandMarkID id_;
    AdaptiveColor fill_;
    AppearanceObserver observer_;
};

}  // namespace qv
