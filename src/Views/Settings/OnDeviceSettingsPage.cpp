/*
 * Builds a page of three sections: a state card, a preference switch and two fixed notes. The
 * switch passes its value to the controller, and the controller's change signal runs render(),
 * which reads the card and the preference back.
 */
#include "Views/Settings/OnDeviceSettingsPage.h"

#include "Controllers/Settings/OnDeviceTexts.h"
#include "Views/Shared/Layout.h"

namespace qv {

OnDeviceSettingsPage::OnDeviceSettingsPage(BaseObjectType* cobject,
                                           const Glib::RefPtr<Gtk::Builder>& builder,
                                           std::shared_ptr<OnDeviceSettingsController> controller)
    : SettingsPage(cobject, builder),
      controller_(std::move(controller)),
      cardSection_(on_device_texts::kSectionTitle),
      tileSlot_(layout::part<Gtk::Box>(builder, "tileSlot")),
      title_(layout::part<Gtk::Label>(builder, "stateTitle")),
      explanation_(layout::part<Gtk::Label>(builder, "explanation")),
      routing_("Routing"),
      prefer_(on_device_texts::kPreferTitle, std::string(on_device_texts::kPreferDetail)),
      notes_("Good to know"),
      textOnly_(SettingsLineView::Kind::Note,
                {on_device_texts::kTextOnlyNote, "eye.slash", Theme::secondaryText}),
      noPicker_(SettingsLineView::Kind::Note,
                {on_device_texts::kNoPickerNote, "info.circle", Theme::secondaryText}) {
    title_.add_css_class("qv-type-heading");
    explanation_.add_css_class("qv-type-footnote");
    // The card's box, with the labels and tile slot found above, comes from the layout and is
    // placed inside the section here.
    cardSection_.card().append(layout::part<Gtk::Box>(builder, "card"));
    content().append(cardSection_);

    prefer_.signalToggled().connect(
        sigc::track_obj([this](bool on) { controller_->setPreferOnDevice(on); }, *this));
    routing_.card().append(prefer_);
    content().append(routing_);

    notes_.card().append(textOnly_);
    notes_.card().append(noPicker_);
    content().append(notes_);

    controller_->signalChanged().connect(sigc::track_obj([this] { render(); }, *this));
    // The signal is connected before opened(), so a change announced during that call is not
    // missed. The explicit render() then gives the first draw even if no signal came.
    controller_->opened();
    render();
}

void OnDeviceSettingsPage::render() {
    const OnDeviceCard card = controller_->card();
    // On the first call there is no tile yet. Later the old one must leave the slot before the
    // assignment below destroys it.
    if (tile_) tileSlot_.remove(*tile_);
    tile_ = std::make_unique<IconTile>(card.symbol, card.accent, 32);
    tileSlot_.append(*tile_);
    title_.set_text(card.title);
    explanation_.set_text(card.explanation);
    prefer_.setActive(controller_->preferOnDevice());
    prefer_.setEnabled(controller_->canChangePreference());
}

}  // namespace qv
