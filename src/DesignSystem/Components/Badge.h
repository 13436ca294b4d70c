#pragma once

#include <gtkmm.h>

#include <memory>
#include <optional>
#include <string>

#include "DesignSystem/Components/DrawingSupport.h"
#include "DesignSystem/Components/TintedSymbol.h"
#include "DesignSystem/RiskLevel.h"

namespace qv {

// A short status word in a tinted capsule. The text is shown as plain text, never as markup.
class Badge : public Gtk::Box {
public:
    Badge(std::string text, std::optional<std::string> systemImage, AdaptiveColor tint,
          std::optional<AdaptiveColor> surface);

    Glib::ustring text() const { return label_.get_text(); }
    bool hasSymbol() const { return symbol_ != nullptr; }

protected:
    void snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) override;

private:
    void applyTint();

    AdaptiveColor tint_;
    std::optional<AdaptiveColor> surface_;
    std::unique_ptr<TintedSymbol> symbol_;
    Gtk::Label label_;
    AppearanceObserver observer_;
};

// The risk grade of a staged change: a badge with the grade's text, symbol and colour.
class RiskBadge : public Badge {
public:
    explicit RiskBadge(RiskLevel level);

    RiskLevel level() const { return level_; }

private:
    RiskLevel level_;
};

}  // namespace qv
