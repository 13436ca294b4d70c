#pragma once

#include <gtkmm.h>

#include "DesignSystem/Components/DrawingSupport.h"
#include "DesignSystem/Components/LivingTabMark.h"

namespace qv {

// The app mark, revealed, on a raised square tile.
class BrandIllustration : public Gtk::Box {
public:
    explicit BrandIllustration(double size);

    double cornerRadius() const { return 0.24 * size_; }
    LivingTabMark& mark() { return mark_; }

protected:
    void snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) override;

private:
    double size_;
    LivingTabMark mark_;
    AppearanceObserver observer_;
};

}  // namespace qv
