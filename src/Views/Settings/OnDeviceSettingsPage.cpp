#include "Views/Settings/OnDeviceSettingsPage.h"

#include "Controllers/Settings/OnDeviceTexts.h"
#include "DesignSystem/Components/Typography.h"

namespace qv {

OnDeviceSettingsPage::OnDeviceSettingsPage(std::shared_ptr<OnDeviceSettingsController> controller)
    : controller_(std::move(controller)),
      cardSection_(OnDeviceTexts::kSectionTitle),
      routing_("Routing"),
      prefer_(OnDeviceTexts::kPreferTitle, std::string(OnDeviceTexts::kPreferDetail)),
      notes_("Good to know"),
      textOnly_(SettingsLineView::Kind::Note,
                {OnDeviceTexts::kTextOnlyNote, "eye.slash", Theme::secondaryText}),
      noPicker_(SettingsLineView::Kind::Note,
                {OnDeviceTexts::kNoPickerNote, "info.circle", Theme::secondaryText}) {
    add_css_class("qv-settings-ondevice");
    tileSlot_.set_valign(Gtk::Align::CENTER);
    card_.append(tileSlot_);
    for (Gtk::Label* label : {&title_, &explanation_}) {
        label->set_use_markup(false);
        label->set_xalign(0);
    }
    title_.add_css_class("qv-text-primary");
    Typography::apply(title_, 13, FontWeight::Semibold);
    explanation_.set_wrap(true);
    explanation_.set_wrap_mode(Pango::WrapMode::WORD_CHAR);
    explanation_.add_css_class("qv-text-secondary");
    Typography::apply(explanation_, 11, FontWeight::Regular);
    texts_.set_hexpand(true);
    texts_.set_valign(Gtk::Align::CENTER);
    texts_.append(title_);
    texts_.append(explanation_);
    card_.append(texts_);
    cardSection_.card().append(card_);
    content().append(cardSection_);

    prefer_.signalToggled().connect(
        sigc::track_obj([this](bool on) { controller_->setPreferOnDevice(on); }, *this));
    routing_.card().append(prefer_);
    content().append(routing_);

    notes_.card().append(textOnly_);
    notes_.card().append(noPicker_);
    content().append(notes_);

    controller_->signalChanged().connect(sigc::track_obj([this] { render(); }, *this));
    controller_->opened();
    render();
}

void OnDeviceSettingsPage::render() {
    const OnDeviceCard card = controller_->card();
    if (tile_) tileSlot_.remove(*tile_);
    tile_ = std::make_unique<IconTile>(card.symbol, card.accent, 32);
    tileSlot_.append(*tile_);
    title_.set_text(card.title);
    explanation_.set_text(card.explanation);
    prefer_.setActive(controller_->preferOnDevice());
    prefer_.setEnabled(controller_->canChangePreference());
}

}  // namespace qv
