#pragma once

#include <gtkmm.h>

#include <optional>
#include <string>

#include "DesignSystem/Components/DrawingSupport.h"
#include "DesignSystem/Theme.h"

namespace qv {

// A symbol image drawn in a colour of the caller's choosing at a point size, for the components
// whose tints are not fixed tokens (a site accent, a provider colour). The colour follows the
// appearance without any per-widget style provider.
class TintedSymbol : public Gtk::Widget {
public:
    TintedSymbol(std::string systemImage, double pointSize, AdaptiveColor tint);

    void setTint(AdaptiveColor tint);
    const std::string& systemImage() const { return systemImage_; }
    // The themed icon it draws, after the symbol map.
    const std::string& iconName() const { return iconName_; }

protected:
    void snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) override;

private:
    std::string systemImage_;
    std::string iconName_;
    double pointSize_;
    AdaptiveColor tint_;
    AppearanceObserver observer_;
};

}  // namespace qv
