/*
 * Builds the three wide controls of the top bar and redraws them from values handed to their
 * update methods. Each constructor assembles the fixed widgets once; update then changes texts,
 * widths, classes and accessible state to match the model, the bar's width and whether the popover
 * is open. The updates skip work that would show: the project control returns early on equal
 * input, the model control rebuilds its glyph only for another provider, and the status pill
 * restarts its pulse only for another status.
 */
#include "Views/Shell/TopBarControls.h"

#include <gtkmm/image.h>

#include "DesignSystem/BrandMarkID.h"
#include "DesignSystem/Components/Accessible.h"
#include "DesignSystem/Components/BrandMarkView.h"
#include "DesignSystem/Components/ReduceMotion.h"
#include "DesignSystem/Components/SymbolIcon.h"
#include "DesignSystem/Components/TintedSymbol.h"
#include "DesignSystem/Components/TransformBin.h"
#include "DesignSystem/SiteAccent.h"
#include "Views/Shell/TopBarChrome.h"

namespace qv {
namespace {

void clear(Gtk::Box& box) {
    while (Gtk::Widget* child = box.get_first_child()) box.remove(*child);
}

Gtk::Image* chevron(const char* tintClass) {
    Gtk::Image* image = SymbolIcon::image("chevron.down", 10);
    image->set_size_request(12, 12);
    image->add_css_class(tintClass);
    return image;
}

// The provider's brand mark when there is one, else its symbol.
Gtk::Widget* providerGlyph(const std::string& providerID, const std::string& fallback, int size,
                           AdaptiveColor tint) {
    if (auto brand = brandMarkIDFrom(providerID)) {
        // Adding 0.5 before the cast rounds to the nearest whole size: for 16, 0.88 * 16 is 14.08,
        // and 14.58 is cut to 14. The size request is the full 16, so a brand mark and a symbol
        // ask for the same space.
        auto* mark =
            Gtk::make_managed<BrandMarkView>(*brand, tint, static_cast<int>(0.88 * size + 0.5));
        mark->set_size_request(size, size);
        return mark;
    }
    auto* symbol = Gtk::make_managed<TintedSymbol>(fallback, 0.8 * size, tint);
    symbol->set_size_request(size, size);
    return symbol;
}

}  // namespace

ProjectControl::ProjectControl() {
    top_bar_chrome::style(*this, 10, TopBarEmphasis::Resting);
    set_valign(Gtk::Align::CENTER);
    content_.set_margin_start(9);
    content_.set_margin_end(9);
    content_.set_size_request(-1, 34);
    markSlot_.set_size_request(18, 18);
    markSlot_.set_valign(Gtk::Align::CENTER);
    content_.append(markSlot_);
    dot_ = top_bar_chrome::dot("success");
    content_.append(*dot_);
    name_.add_css_class("qv-tb-project-name");
    name_.set_ellipsize(Pango::EllipsizeMode::END);
    name_.set_xalign(0);
    name_.add_css_class("qv-type-control");
    nameClip_.setChild(&name_);
    nameClip_.set_halign(Gtk::Align::START);
    content_.append(nameClip_);
    content_.append(*chevron("qv-tb-chevron"));
    set_child(content_);
}

void ProjectControl::update(const ProjectControlModel& model, double barWidth, bool open) {
    // The bar is told of every engine change; a tooltip set again asks the display server
    // where the pointer is, and the mark would be built anew.
    Shown next{model, barWidth, open};
    if (shown_ == next) return;
    // The new value has been moved away after this line, so the rest of the method reads the
    // parameters instead.
    shown_ = std::move(next);
    clear(markSlot_);
    if (model.active) {
        markSlot_.append(*Gtk::make_managed<TintedSymbol>(model.symbol(), 13,
                                                          SiteAccent::accentColor(*model.active)));
    } else {
        Gtk::Image* image = SymbolIcon::image(model.symbol(), 13);
        image->add_css_class("qv-tb-muted");
        markSlot_.append(*image);
    }
    dot_->set_visible(model.active.has_value());
    top_bar_chrome::setDotColor(*dot_, model.ready ? "success" : "warning");
    // Outside text: a plain label, never markup.
    name_.set_text(model.label());
    int minimum = 0;
    int natural = 0;
    int ignored = 0;
    // Measured after the new text is set, with -1 for no limit on the height. The clip asks for
    // the smaller of the text's natural width and the cap: under a cap of 120, a name 90 wide asks
    // for 90 and one 200 wide for 120.
    name_.measure(Gtk::Orientation::HORIZONTAL, -1, minimum, natural, ignored, ignored);
    nameClip_.set_size_request(std::min(natural, static_cast<int>(model.nameMaxWidth(barWidth))),
                               -1);
    set_size_request(static_cast<int>(ProjectControlModel::minimumWidth(barWidth)), -1);
    a11y::setTooltip(*this, model.tooltip());
    a11y::setLabel(*this, model.accessibleLabel());
    top_bar_chrome::setEmphasis(*this, open ? TopBarEmphasis::Selected : TopBarEmphasis::Resting);
    // Must come before the description below: it writes a description of its own, which would
    // replace the longer one.
    top_bar_chrome::setExpanded(*this, open);
    // The description carries the value; the hint, what a press does, follows it.
    a11y::setDescription(
        *this, std::string(open ? "Expanded" : "Collapsed") + ". Switch the active project");
}

ModelControl::ModelControl() {
    top_bar_chrome::style(*this, 10, TopBarEmphasis::TintedViolet);
    set_valign(Gtk::Align::CENTER);
    content_.set_margin_start(9);
    content_.set_margin_end(9);
    content_.set_size_request(-1, 34);
    glyphSlot_.set_size_request(16, 16);
    glyphSlot_.set_valign(Gtk::Align::CENTER);
    content_.append(glyphSlot_);
    model_.set_ellipsize(Pango::EllipsizeMode::END);
    model_.set_xalign(0);
    model_.add_css_class("qv-type-control");
    modelClip_.setChild(&model_);
    modelClip_.set_halign(Gtk::Align::START);
    content_.append(modelClip_);
    content_.append(*chevron("qv-tb-violet-soft"));
    set_child(content_);
    set_tooltip_text("Choose the provider and model the agent uses");
}

void ModelControl::update(const ModelSelection& selection, double barWidth, bool open) {
    // The newline keeps the two parts apart, so that "ab" with "c" and "a" with "bc" give
    // different keys. It also makes the key differ from the empty string shownProvider_ starts
    // with, so the first update builds a glyph.
    const std::string glyphKey = selection.providerID + "\n" + selection.providerIcon;
    if (glyphKey != shownProvider_) {
        shownProvider_ = glyphKey;
        clear(glyphSlot_);
        glyphSlot_.append(*providerGlyph(selection.providerID, selection.providerIcon, 16,
                                         Theme::adaptive(Theme::violet)));
    }
    model_.set_text(selection.modelLabel);
    if (selection.known) {
        model_.remove_css_class("qv-tb-muted");
    } else {
        model_.add_css_class("qv-tb-muted");
    }
    int minimum = 0;
    int natural = 0;
    int ignored = 0;
    model_.measure(Gtk::Orientation::HORIZONTAL, -1, minimum, natural, ignored, ignored);
    modelClip_.set_size_request(
        std::min(natural, static_cast<int>(model_catalog::modelTextMaxWidth(barWidth))), -1);
    // The minimum is for the whole control, while a size request leaves out the margins, so the 9
    // on each side come off: a minimum of 118 asks 100 of the content. The call sets both
    // dimensions, hence the height of 34 again.
    content_.set_size_request(static_cast<int>(model_catalog::labelMinimumWidth(barWidth)) - 18,
                              34);
    a11y::setLabel(*this, "Model: " + selection.providerName + ", " + selection.modelLabel);
    top_bar_chrome::setExpanded(*this, open);
}

StatusControl::StatusControl() {
    top_bar_chrome::style(*this, 15, TopBarEmphasis::Resting);
    set_valign(Gtk::Align::CENTER);
    content_.set_margin_start(9);
    content_.set_margin_end(9);
    content_.set_size_request(-1, 30);
    dot_ = top_bar_chrome::dot("success");
    // The pulse scales and fades this bin, not the dot, which keeps its own size and colour class
    // throughout.
    dotBin_ = Gtk::make_managed<TransformBin>(*dot_);
    dotBin_->set_valign(Gtk::Align::CENTER);
    content_.append(*dotBin_);
    label_.add_css_class("qv-tb-status-label");
    label_.set_xalign(0);
    // Titles narrower than this ask for the same width, so going from one to another does not
    // resize the pill.
    label_.set_size_request(58, -1);
    label_.add_css_class("qv-type-control-small");
    content_.append(label_);
    set_child(content_);
    set_tooltip_text("Agent activity");
    reduceMotion_ = ReduceMotion::onChanged([this] { restartIndicator(); });
    // An animation of an unmapped widget ends at once; the pulse starts when the pill shows.
    signal_map().connect([this] { restartIndicator(); });
}

// The callback captures this and is registered outside the pill, so it must be cut before the
// members it touches go away.
StatusControl::~StatusControl() { reduceMotion_.disconnect(); }

void StatusControl::update(AgentStatusPresentation status, bool showsLabel, bool open) {
    // The status starts as Ready, so a first update with Ready would compare equal; updated_ makes
    // it count as a change. Later calls that only open the popover or hide the label leave a
    // running pulse alone.
    const bool changed = !updated_ || status != status_;
    updated_ = true;
    status_ = status;
    top_bar_chrome::setDotColor(*dot_, colorClass(status));
    label_.set_text(std::string(label(status)));
    label_.set_visible(showsLabel);
    a11y::setLabel(*this, "Agent status: " + std::string(label(status)));
    top_bar_chrome::setEmphasis(*this, open ? TopBarEmphasis::Selected : TopBarEmphasis::Resting);
    top_bar_chrome::setExpanded(*this, open);
    // Comes after status_ is stored, because restartIndicator decides from that field.
    if (changed) restartIndicator();
}

void StatusControl::restartIndicator() {
    // Drops the old animation before resetting the bin, which may have been left halfway through a
    // pulse. A status that does not animate, or reduced motion, then leaves the dot at full size
    // and opacity.
    pulse_ = Animation();
    dotBin_->setScale(1);
    dotBin_->set_opacity(1);
    if (!animates(status_) || ReduceMotion::isOn()) return;
    pulse_ = Animation::timed(*dotBin_, Theme::Chrome::Timing::activity, 0, true, [this](double t) {
        // At t = 0 the dot is as it rests; at 0.5 it is 1.15 times its size with opacity 0.75, and
        // at 1 it is 1.3 times with opacity 0.5.
        dotBin_->setScale(1 + 0.3 * t);
        dotBin_->set_opacity(1 - 0.5 * t);
    });
    pulse_.play();
}

}  // namespace qv
