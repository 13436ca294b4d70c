#include "DesignSystem/Components/StatTile.h"

#include "DesignSystem/Components/BrandMarkView.h"
#include "DesignSystem/Components/ButtonStyles.h"
#include "DesignSystem/Components/FittingLabel.h"
#include "DesignSystem/Components/IconTile.h"

namespace qv {
namespace {

constexpr double kTileSize = 34;

// The brand mark on the same tile a symbol gets: tint at 0.12 behind, radius 34 x 0.28.
class BrandTile : public Gtk::Box {
public:
    BrandTile(BrandMarkID id, AdaptiveColor tint)
        : tint_(tint),
          mark_(id, tint, static_cast<int>(kTileSize) - 14),
          observer_([this] { queue_draw(); }) {
        set_size_request(static_cast<int>(kTileSize), static_cast<int>(kTileSize));
        set_halign(Gtk::Align::CENTER);
        set_valign(Gtk::Align::CENTER);
        mark_.set_margin(7);
        set_hexpand(false);
        append(mark_);
    }

protected:
    void snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) override {
        drawing::fillRounded(snapshot->gobj(), {0, 0, double(get_width()), double(get_height())},
                             kTileSize * 0.28, drawing::resolve(tint_), 0.12);
        Gtk::Box::snapshot_vfunc(snapshot);
    }

private:
    AdaptiveColor tint_;
    BrandMarkView mark_;
    AppearanceObserver observer_;
};

void plainLabel(Gtk::Label& label, const std::string& text) {
    // Values and captions may come from outside (site names, model names): never markup.
    label.set_use_markup(false);
    label.set_text(text);
    label.set_xalign(0);
}

}  // namespace

StatTile::StatTile(std::string title, std::string value, std::string systemImage,
                   AdaptiveColor tint, std::optional<BrandMarkID> brandID, bool compact,
                   std::optional<std::string> caption)
    : Gtk::Box(Gtk::Orientation::VERTICAL) {
    installComponentStyles();
    set_hexpand(true);
    // The card takes the tile's whole height, not its own natural one, so that the tiles of a
    // row stand equally tall whether or not they carry a caption.
    set_homogeneous(true);
    content_.set_hexpand(true);

    if (brandID) {
        icon_ = std::make_unique<BrandTile>(*brandID, tint);
    } else {
        icon_ = std::make_unique<IconTile>(std::move(systemImage), tint, std::nullopt, kTileSize,
                                           false);
    }
    iconRow_.append(*icon_);
    content_.append(iconRow_);

    if (compact) {
        // One line, shrinking to 70 % of the title-3 size before it truncates.
        value_ = std::make_unique<FittingLabel>(15, 0.7);
        value_->add_css_class("qv-compact");
    } else {
        value_ = std::make_unique<Gtk::Label>();
    }
    plainLabel(*value_, value);
    value_->add_css_class("qv-stat-value");
    text_.append(*value_);

    plainLabel(title_, title);
    title_.add_css_class("qv-subheadline");
    title_.add_css_class("qv-text-secondary");
    text_.append(title_);

    if (caption) {
        caption_ = std::make_unique<Gtk::Label>();
        plainLabel(*caption_, *caption);
        caption_->add_css_class("qv-caption2");
        caption_->add_css_class("qv-text-tertiary");
        text_.append(*caption_);
    }
    content_.append(text_);
    append(appear_);
}

StatTile::~StatTile() = default;

void StatTile::setValue(const std::string& value) {
    if (auto* fitting = dynamic_cast<FittingLabel*>(value_.get())) {
        fitting->setText(value);
    } else {
        value_->set_text(value);
    }
}

double StatTile::valueScale() const {
    const auto* fitting = dynamic_cast<const FittingLabel*>(value_.get());
    return fitting ? fitting->scale() : 1.0;
}

}  // namespace qv
