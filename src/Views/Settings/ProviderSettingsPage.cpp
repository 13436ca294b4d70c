/*
 * Lets the user pick a provider and set its endpoint, model, key and routing. Each control hands
 * its change to the controller, and the controller's change signal runs render(), which reads the
 * state back and decides which sections are visible. Text fields are written through showText(),
 * which blocks their handler so that a redraw is not mistaken for typing. The key takes its own
 * path: it is requested when its section comes into view and arrives through a separate signal.
 */
#include "Views/Settings/ProviderSettingsPage.h"

#include "Controllers/Settings/OnDeviceTexts.h"
#include "DesignSystem/Components/Accessible.h"
#include "DesignSystem/Components/ButtonStyles.h"
#include "DesignSystem/Components/LinkOpener.h"
#include "DesignSystem/Components/SymbolIcon.h"
#include "Views/Settings/SettingsStyle.h"
#include "Views/Shared/Layout.h"

namespace qv {
namespace {

// Segments follow the order of kAllRoutingStrategies, so a segment's index can be turned back into
// its strategy.
std::vector<SettingsSegmentedPicker::Segment> strategySegments() {
    std::vector<SettingsSegmentedPicker::Segment> segments;
    for (RoutingStrategy strategy : kAllRoutingStrategies) {
        segments.push_back({std::string(rawValue(strategy)), std::nullopt});
    }
    return segments;
}

// The reverse of that mapping, used to select the current segment. A strategy not in the list
// falls back to the first segment.
std::size_t indexOf(RoutingStrategy strategy) {
    for (std::size_t i = 0; i < kAllRoutingStrategies.size(); ++i) {
        if (kAllRoutingStrategies[i] == strategy) return i;
    }
    return 0;
}

// Replaces the entry's text only when it differs, so the caret stays where the user typed.
void showText(Gtk::Editable& field, sigc::connection& handler, const std::string& text) {
    if (field.get_text().raw() == text) return;
    // Without the block, set_text() would fire the changed handler and send the controller's own
    // value back to it as an edit.
    handler.block();
    field.set_text(text);
    handler.unblock();
}

}  // namespace

ProviderSettingsPage::ProviderSettingsPage(BaseObjectType* cobject,
                                           const Glib::RefPtr<Gtk::Builder>& builder,
                                           std::shared_ptr<ProviderSettingsController> controller)
    : SettingsPage(cobject, builder),
      controller_(std::move(controller)),
      provider_("Provider"),
      custom_("Custom Endpoint"),
      baseURL_(layout::part<Gtk::Entry>(builder, "baseURL")),
      baseURLWarning_(SettingsLineView::Kind::Status, {}),
      customModel_(layout::part<Gtk::Entry>(builder, "customModel")),
      model_("Model"),
      modelPicker_("Model"),
      key_("API Key", std::nullopt,
           "Stored only in the system keyring. Direct API calls \u2014 no proxy servers."),
      keyField_(layout::part<Gtk::PasswordEntry>(builder, "keyField")),
      saveKey_(layout::part<Gtk::Button>(builder, "saveKey")),
      getKey_(layout::part<Gtk::Button>(builder, "getKey")),
      onDevice_("On-Device AI"),
      onDeviceStatus_(SettingsLineView::Kind::Status, {}),
      onDeviceNote_(SettingsLineView::Kind::Note,
                    {on_device_texts::kProviderNote, std::nullopt, Theme::secondaryText}),
      routingSection_("Smart Routing"),
      routing_("Auto-route to the best model", std::nullopt),
      strategy_("Strategy", strategySegments()) {
    settings_style::followReduceMotion(*this);

    // Provider chips.
    auto& chipGrid = layout::part<Gtk::Grid>(builder, "chipGrid");
    // Chips fill the grid three to a row: index 4 lands in column 1 (4 % 3) of row 1 (4 / 3), the
    // middle of the second row.
    int index = 0;
    for (const ProviderInfo& row : ProviderSettingsController::providers()) {
        auto chip = std::make_unique<ProviderChip>(row);
        // The id is copied into the handler, so it does not depend on the loop variable when the
        // click comes.
        chip->signal_clicked().connect(
            sigc::track_obj([this, id = row.id] { controller_->chooseProvider(id); }, *this));
        chipGrid.attach(*chip, index % 3, index / 3);
        chips_.push_back(std::move(chip));
        ++index;
    }
    provider_.card().append(chipGrid);
    content().append(provider_);

    // Custom endpoint.
    settings_style::fieldChromeFollowingFocus(baseURL_);
    auto& baseURLField = layout::part<Gtk::Box>(builder, "baseURLField");
    // The warning shares the field's box, so it belongs to the same form row as the entry.
    baseURLField.append(baseURLWarning_);
    baseURLRow_ = std::make_unique<FormRow>("Base URL", std::nullopt, std::nullopt, baseURLField);
    custom_.card().append(*baseURLRow_);
    settings_style::fieldChromeFollowingFocus(customModel_);
    customModelRow_ =
        std::make_unique<FormRow>("Model name", std::nullopt, std::nullopt, customModel_);
    custom_.card().append(*customModelRow_);
    content().append(custom_);
    // The handlers for typed text capture the page without tracking; the destructor disconnects
    // them.
    baseURLChanged_ = baseURL_.signal_changed().connect(
        [this] { controller_->setCustomBaseURL(baseURL_.get_text()); });
    customModelChanged_ = customModel_.signal_changed().connect(
        [this] { controller_->setCustomModel(customModel_.get_text()); });

    // Model.
    modelPicker_.signalChosen().connect(
        sigc::track_obj([this](const std::string& model) { controller_->setModel(model); }, *this));
    modelRow_ = std::make_unique<FormRow>("Model", std::nullopt, std::nullopt, modelPicker_);
    model_.card().append(*modelRow_);
    content().append(model_);

    // API key.
    settings_style::fieldChromeFollowingFocus(keyField_);
    keyRow_ =
        std::make_unique<FormRow>(controller_->keyLabel(), std::nullopt, std::nullopt, keyField_);
    key_.card().append(*keyRow_);
    PrimaryButtonStyle{true, true}.apply(saveKey_);
    // Whatever text saveKey() returns becomes the footnote under the key field. Messages from
    // opening the key link land in the same place, so the newer one replaces the older.
    saveKey_.signal_clicked().connect(
        sigc::track_obj([this] { keyRow_->setFootnote(controller_->saveKey()); }, *this));
    layout::part<Gtk::Box>(builder, "getKeyContent")
        .append(*SymbolIcon::image("arrow.up.right", 9));
    getKey_.signal_clicked().connect(sigc::track_obj(
        [this] {
            auto url = controller_->keySourceURL();
            if (!url) return;
            link_opener::open(
                *this, *url, [this](const std::string& message) { keyRow_->setFootnote(message); });
        },
        *this));
    key_.card().append(layout::part<Gtk::Box>(builder, "keyActions"));
    content().append(key_);
    keyChanged_ = keyField_.signal_changed().connect(
        [this] { controller_->keyEdited(keyField_.get_text()); });
    // A loaded key is shown with keyChanged_ blocked, so it does not reach keyEdited() as if it
    // had been typed.
    controller_->signalKeyLoaded().connect(sigc::track_obj(
        [this](const std::string& text) { showText(keyField_, keyChanged_, text); }, *this));

    // On-device model.
    onDevice_.card().append(onDeviceStatus_);
    onDevice_.card().append(onDeviceNote_);
    content().append(onDevice_);

    // Smart routing.
    routing_.signalToggled().connect(
        sigc::track_obj([this](bool on) { controller_->setSmartRouting(on); }, *this));
    routingSection_.card().append(routing_);
    routingSection_.card().append(routingDivider_);
    strategyRow_ = std::make_unique<FormRow>("Strategy", std::nullopt, std::nullopt, strategy_);
    strategy_.signalChosen().connect(sigc::track_obj(
        [this](std::size_t i) { controller_->setRoutingStrategy(kAllRoutingStrategies.at(i)); },
        *this));
    routingSection_.card().append(*strategyRow_);
    content().append(routingSection_);

    controller_->signalChanged().connect(sigc::track_obj([this] { render(); }, *this));
    render();
}

// Disconnects the three untracked text handlers before the fields and the controller reference go
// away.
ProviderSettingsPage::~ProviderSettingsPage() {
    baseURLChanged_.disconnect();
    customModelChanged_.disconnect();
    keyChanged_.disconnect();
}

// Runs after every change signal and once from the constructor, so each step has to be repeatable;
// text already in place and chips already in the right state are left alone.
void ProviderSettingsPage::render() {
    const std::string& id = controller_->providerID();
    for (auto& chip : chips_) {
        // The comparison spares unchanged chips, because setSelected() rebuilds the mark even when
        // the value is the same.
        const bool selected = chip->provider().id == id;
        if (chip->selected() != selected) chip->setSelected(selected);
    }

    custom_.set_visible(id == "custom");
    showText(baseURL_, baseURLChanged_, controller_->customBaseURL());
    showText(customModel_, customModelChanged_, controller_->customModel());
    if (auto warning = controller_->baseURLWarning()) {
        baseURLWarning_.set({*warning, "exclamationmark.triangle.fill", Theme::danger});
        baseURLWarning_.set_visible(true);
    } else {
        baseURLWarning_.set_visible(false);
    }

    std::vector<SettingsMenuPicker::Choice> choices;
    for (const ModelChoice& choice : controller_->modelChoices()) {
        choices.push_back({choice.label, choice.model});
    }
    modelPicker_.setChoices(std::move(choices), controller_->model());

    const bool showsKey = controller_->showsKey();
    // The key section and the on-device section exclude each other: exactly one is visible.
    key_.set_visible(showsKey);
    onDevice_.set_visible(!showsKey);
    keyRow_->header().setLabel(controller_->keyLabel());
    a11y::setLabel(keyField_, controller_->keyLabel());
    getKey_.set_visible(controller_->keySourceURL().has_value());
    // The key is read each time its field comes into view.
    if (showsKey && !keyShown_) controller_->loadKey();
    // Remembering the last state makes the load happen only on a change from hidden to shown.
    // Starting from false, the sequence shown, shown, hidden, shown loads on the first and the
    // fourth render.
    keyShown_ = showsKey;
    if (!showsKey) {
        onDeviceStatus_.set(controller_->onDeviceStatus());
    }

    const bool routing = controller_->smartRouting();
    routing_.setActive(routing);
    // With routing off, the divider and the strategy row are hidden, yet the selection and
    // footnote below are still updated, so they are right when the row appears.
    routingDivider_.set_visible(routing);
    strategyRow_->set_visible(routing);
    strategy_.select(indexOf(controller_->routingStrategy()));
    strategyRow_->setFootnote(
        std::string(ProviderSettingsController::strategyFootnote(controller_->routingStrategy())));
}

}  // namespace qv
