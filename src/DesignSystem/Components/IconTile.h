#pragma once

#include <gtkmm.h>

#include <optional>
#include <string>

#include "DesignSystem/Components/DrawingSupport.h"
#include "DesignSystem/Components/TintedSymbol.h"

namespace qv {

// A symbol on a rounded square: tinted glyph on a soft tint, or a white glyph on the brand
// gradient.
class IconTile : public Gtk::Box {
public:
    IconTile(std::string systemImage, AdaptiveColor tint, std::optional<AdaptiveColor> surface,
             double size, bool gradient);
    IconTile(std::string systemImage, Theme::Accent accent, double size);

    double glyphSize() const { return size_ * 0.46; }
    double cornerRadius() const { return size_ * 0.28; }

protected:
    void snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) override;

private:
    AdaptiveColor tint_;
    std::optional<AdaptiveColor> surface_;
    double size_;
    bool gradient_;
    TintedSymbol glyph_;
    AppearanceObserver observer_;
};

}  // namespace qv
