#include "Views/Settings/BehaviorSettingsPage.h"

#include "DesignSystem/Components/Accessible.h"
#include "DesignSystem/Components/ButtonStyles.h"
#include "DesignSystem/Components/SymbolIcon.h"
#include "Platform/Core/Text.h"
#include "Views/Settings/SettingsStyle.h"
#include "Views/Shared/Layout.h"

namespace qv {
namespace {

constexpr const char* kBridgeFootnote =
    "Lets Codex, Cursor, opencode, or scripts on this computer list sites, run the agent, and "
    "pull debug briefs over a token-authenticated loopback socket. Off by default; never exposed "
    "to the network.";

std::vector<SettingsSegmentedPicker::Segment> themeSegments() {
    return {{"System", "circle.lefthalf.filled"}, {"Light", "sun.max.fill"}, {"Dark", "moon.fill"}};
}

std::size_t indexOf(ThemeMode mode) {
    for (std::size_t i = 0; i < kAllThemeModes.size(); ++i) {
        if (kAllThemeModes[i] == mode) return i;
    }
    return 0;
}

std::vector<SettingsMenuPicker::Choice> soundChoices() {
    std::vector<SettingsMenuPicker::Choice> choices;
    for (NotificationSound sound : kAllNotificationSounds) {
        choices.push_back({std::string(rawValue(sound)), std::string(rawValue(sound))});
    }
    return choices;
}

void setUpPreview(Gtk::Button& button) {
    button.set_child(*SymbolIcon::image("speaker.wave.2.fill", 11));
    IconButtonStyle{20, 11}.apply(button);
}

}  // namespace

BehaviorSettingsPage::BehaviorSettingsPage(BaseObjectType* cobject,
                                           const Glib::RefPtr<Gtk::Builder>& builder,
                                           std::shared_ptr<BehaviorSettingsController> controller)
    : SettingsPage(cobject, builder),
      controller_(std::move(controller)),
      agent_("Agent"),
      autoCommit_("Auto-commit (skip the approval step)",
                  "When on, approved edits commit immediately without a diff review. Recommended "
                  "off."),
      appearanceSection_("Appearance"),
      appearance_("Appearance", themeSegments()),
      soundsSection_("Sounds", std::nullopt,
                     "Short system sounds play when an agent task finishes or needs attention."),
      sounds_("Play notification sounds", std::nullopt),
      soundRows_(layout::part<Gtk::Box>(builder, "soundRows")),
      completionPicker_("Task completed"),
      errorPicker_("Task failed"),
      completionPreview_(layout::part<Gtk::Button>(builder, "completionPreview")),
      errorPreview_(layout::part<Gtk::Button>(builder, "errorPreview")),
      syncSection_("Sync Folder"),
      sync_("Sync workspaces & preferences via the sync folder", std::nullopt),
      syncStatus_(SettingsLineView::Kind::Status, {}),
      bridgeSection_("Local Agent Bridge", std::nullopt, kBridgeFootnote),
      bridge_("Allow local agent connections", std::nullopt),
      bridgeStatus_(SettingsLineView::Kind::Status, {}),
      running_(layout::part<Gtk::Box>(builder, "running")),
      listening_(SettingsLineView::Kind::Status, {}),
      tokenPath_(layout::part<Gtk::Label>(builder, "tokenPath")),
      copyToken_(layout::part<Gtk::Button>(builder, "copyToken")),
      tokenNote_(SettingsLineView::Kind::Note,
                 {"Any program on this computer that reads the token file can drive the app. "
                  "Keep it off when not in use.",
                  std::nullopt, Theme::secondaryText}),
      port_(layout::part<Gtk::SpinButton>(builder, "port")) {
    autoCommit_.signalToggled().connect(
        sigc::track_obj([this](bool on) { controller_->setAutoCommit(on); }, *this));
    agent_.card().append(autoCommit_);
    content().append(agent_);

    appearance_.signalChosen().connect(sigc::track_obj(
        [this](std::size_t i) { controller_->setThemeMode(kAllThemeModes.at(i)); }, *this));
    appearanceRow_ = std::make_unique<FormRow>("Appearance", std::nullopt, "", appearance_);
    appearanceSection_.card().append(*appearanceRow_);
    content().append(appearanceSection_);

    sounds_.signalToggled().connect(
        sigc::track_obj([this](bool on) { controller_->setSoundsEnabled(on); }, *this));
    soundsSection_.card().append(sounds_);
    completionPicker_.setChoices(soundChoices(), "");
    errorPicker_.setChoices(soundChoices(), "");
    completionPicker_.signalChosen().connect(sigc::track_obj(
        [this](const std::string& value) {
            if (auto sound = notificationSoundFromRawValue(value)) {
                controller_->setCompletionSound(*sound);
            }
        },
        *this));
    errorPicker_.signalChosen().connect(sigc::track_obj(
        [this](const std::string& value) {
            if (auto sound = notificationSoundFromRawValue(value))
                controller_->setErrorSound(*sound);
        },
        *this));
    setUpPreview(completionPreview_);
    setUpPreview(errorPreview_);
    completionPreview_.signal_clicked().connect(
        sigc::track_obj([this] { controller_->previewCompletionSound(); }, *this));
    errorPreview_.signal_clicked().connect(
        sigc::track_obj([this] { controller_->previewErrorSound(); }, *this));
    auto& completionField = layout::part<Gtk::Box>(builder, "completionField");
    auto& errorField = layout::part<Gtk::Box>(builder, "errorField");
    completionField.prepend(completionPicker_);
    errorField.prepend(errorPicker_);
    completionRow_ =
        std::make_unique<FormRow>("Task completed", std::nullopt, std::nullopt, completionField);
    errorRow_ = std::make_unique<FormRow>("Task failed", std::nullopt, std::nullopt, errorField);
    soundRows_.append(soundsDivider_);
    soundRows_.append(*completionRow_);
    soundRows_.append(*errorRow_);
    soundsSection_.card().append(soundRows_);
    content().append(soundsSection_);

    sync_.signalToggled().connect(
        sigc::track_obj([this](bool on) { controller_->setCloudSyncEnabled(on); }, *this));
    syncSection_.card().append(sync_);
    syncSection_.card().append(syncStatus_);
    content().append(syncSection_);

    bridge_.signalToggled().connect(
        sigc::track_obj([this](bool on) { controller_->setBridgeEnabled(on); }, *this));
    bridgeSection_.card().append(bridge_);
    bridgeSection_.card().append(bridgeStatus_);
    running_.prepend(listening_);
    tokenHeader_ = std::make_unique<FieldHeader>("Token file", std::nullopt);
    layout::part<Gtk::Box>(builder, "tokenRow").prepend(*tokenHeader_);
    tokenPath_.set_text(text::forDisplay(controller_->tokenFile().string()));
    PrimaryButtonStyle{false, true}.apply(copyToken_);
    copyToken_.signal_clicked().connect(sigc::track_obj(
        [this] {
            auto token = controller_->tokenToCopy();
            if (!token) return;
            get_clipboard()->set_text(*token);
        },
        *this));
    running_.append(tokenNote_);
    bridgeSection_.card().append(running_);

    // A spin button sizes its text for the range it is built with; given after, the range
    // leaves the field as narrow as its width request.
    port_.set_range(0, 65535);
    if (GtkEditable* text = gtk_editable_get_delegate(GTK_EDITABLE(port_.gobj()));
        text != nullptr && GTK_IS_TEXT(text)) {
        gtk_text_set_placeholder_text(GTK_TEXT(text), "0 = auto");
    }
    // 0 is shown as an empty field, so that the placeholder says what it means; an emptied
    // field reads back as 0.
    port_.signal_output().connect(
        [this] {
            if (port_.get_adjustment()->get_value() != 0) return false;
            if (!port_.get_text().empty()) port_.set_text("");
            return true;
        },
        false);
    port_.signal_input().connect(
        [this](double& value) {
            if (!port_.get_text().empty()) return 0;
            value = 0;
            return 1;
        },
        false);
    settings_style::fieldChromeFollowingFocus(port_);
    portRow_ = std::make_unique<FormRow>("Port", std::nullopt, std::nullopt, port_);
    bridgeSection_.card().append(*portRow_);
    content().append(bridgeSection_);
    portChanged_ = port_.signal_value_changed().connect([this] {
        controller_->setBridgePort(static_cast<std::int64_t>(port_.get_value_as_int()));
    });

    controller_->signalChanged().connect(sigc::track_obj([this] { render(); }, *this));
    controller_->signalBridgeChanged().connect(sigc::track_obj([this] { renderBridge(); }, *this));
    render();
}

BehaviorSettingsPage::~BehaviorSettingsPage() { portChanged_.disconnect(); }

void BehaviorSettingsPage::render() {
    autoCommit_.setActive(controller_->autoCommit());

    appearance_.select(indexOf(controller_->themeMode()));
    appearanceRow_->setFootnote(
        std::string(BehaviorSettingsController::themeFootnote(controller_->themeMode())));

    const bool soundsOn = controller_->soundsEnabled();
    sounds_.setActive(soundsOn);
    soundRows_.set_visible(soundsOn);
    completionPicker_.select(std::string(rawValue(controller_->completionSound())));
    errorPicker_.select(std::string(rawValue(controller_->errorSound())));
    a11y::setLabel(completionPreview_,
                   BehaviorSettingsController::previewLabel(controller_->completionSound()));
    a11y::setLabel(errorPreview_,
                   BehaviorSettingsController::previewLabel(controller_->errorSound()));

    sync_.setActive(controller_->cloudSyncEnabled());
    syncStatus_.set(controller_->syncStatus());

    bridge_.setActive(controller_->bridgeEnabled());
    portRow_->setFootnote(controller_->portFootnote());
    const double shown = controller_->shownPort();
    if (port_.get_value() != shown) {
        portChanged_.block();
        port_.set_value(shown);
        portChanged_.unblock();
    }
    if (shown == 0 && !port_.get_text().empty()) port_.set_text("");
    renderBridge();
}

void BehaviorSettingsPage::renderBridge() {
    const BridgeState state = controller_->bridgeState();
    const bool running = state.kind == BridgeState::Kind::Running;
    running_.set_visible(running);
    bridgeStatus_.set_visible(!running);
    if (running) {
        listening_.set(state.line);
    } else {
        bridgeStatus_.set(state.line);
    }
}

}  // namespace qv
