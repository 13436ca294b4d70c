#include "App/AppContext.h"

#include "Platform/Core/OnDeviceModel.h"
#include "Providers/ProviderRegistry.h"

#include "Platform/Core/BuildInfo.h"
#include "Platform/Core/KeyValueSync.h"
#include "Platform/Core/Keychain.h"
#include "Platform/Core/Preferences.h"
#include "Platform/Core/SecretStore.h"
#include "Platform/Core/Task.h"
#include "Services/Bridge/AppBridgeHost.h"
#include "Services/Bridge/LocalBridge.h"
#include "Services/Conversations/ConversationStore.h"
#include "Services/GitHub/GitHubClient.h"
#include "Services/Inspection/BrowserController.h"
#include "Services/Notifications/AppNotifications.h"
#include "Services/Settings/SettingsStore.h"
#include "Services/Settings/SettingsStoreOperations.h"
#include "Services/Sync/CloudSyncService.h"
#include "Web/WebEngine.h"

namespace qv {
namespace {

// The bridge takes 0 for "choose one"; a stored port outside the TCP range means the same.
int bridgePort(std::int64_t setting) {
    return setting >= 1 && setting <= 65535 ? static_cast<int>(setting) : 0;
}

Task<HeadlessResult> engineGone() {
    co_return HeadlessResult{.ok = false, .reply = AppBridgeHost::kAgentUnavailable};
}

}  // namespace

AppEnvironment AppEnvironment::forRunningApp(std::function<bool()> requestQuit) {
    AppEnvironment environment;
    environment.settingsFile = SettingsStore::fileURL();
    environment.conversationsFile = ConversationStore::fileURL();
    // The first screen shows no conversation: a long history is read after its first frame, so
    // that its worker does not compete with building and drawing the window.
    environment.readConversationsWhenAsked = true;
    // Opening the keychain's session (a key exchange) costs as much as laying out the first frame.
    environment.readSecretsWhenAsked = true;
    environment.preferencesFile = Preferences::defaultFile();
    environment.bridgeFolder = LocalBridge::supportDir();
    environment.secrets = std::make_shared<LibsecretStore>(kAppId);
    environment.sync = std::make_shared<FolderKeyValueSync>(FolderKeyValueSync::defaultFolder());
    environment.updater = UpdateChecker::Environment::forRunningApp(std::move(requestQuit));
    environment.engine.gitHubBaseURL = GitHubClient::baseURLFromEnvironment();
    return environment;
}

AppContext::AppContext(AppEnvironment environment) : environment_(std::move(environment)) {
    keychain_ = std::make_shared<Keychain>(environment_.secrets);
    preferences_ = std::make_shared<Preferences>(environment_.preferencesFile);

    // The order is part of the contract: each object may read the ones made before it.
    settings_ = std::make_shared<SettingsStore>(environment_.settingsFile, keychain_,
                                                SettingsStore::productionFileURL(),
                                                std::move(environment_.settingsRead));
    settings_store_operations::watch(settings_);
    settings_store_operations::refreshReadiness(*settings_);
    if (!environment_.readSecretsWhenAsked) readSecrets();
    browser_ = std::make_shared<BrowserController>(AppNotifications::shared());
    browser_->setWebEngineCheck([]() -> std::optional<std::string> {
        if (web_engine::shared() != nullptr) return std::nullopt;
        return web_engine::sharedError();
    });
    cloudSync_ = std::make_shared<CloudSyncService>(environment_.sync);
    // A long history must not hold up the first frame; it is read on a worker.
    conversations_ = std::make_shared<ConversationStore>(
        environment_.conversationsFile, environment_.readConversationsWhenAsked
                                            ? ConversationStore::Load::WhenAsked
                                            : ConversationStore::Load::InBackground);
    updater_ = std::make_shared<UpdateChecker>(environment_.updater);
    engine_ = std::make_shared<AgentEngine>(settings_, browser_, preferences_, environment_.engine);
    http_ = std::make_shared<HttpClient>();
    onDevice_ = OnDeviceModel::system(http_);
    engine_->setProviderContext(ProviderContext::fromEnvironment(http_, *keychain_, onDevice_));
    // The transcript is still empty here, so handing over the store writes nothing.
    engine_->setConversationStore(conversations_);

    bridge_ = std::make_shared<LocalBridge>(environment_.bridgeFolder);
    // The host holds the stores weakly, so the bridge never keeps them alive.
    std::weak_ptr<AgentEngine> weakEngine = engine_;
    AppBridgeHost::Agent agent{
        .runHeadless =
            [weakEngine](std::string prompt, bool autoApprove) {
                auto engine = weakEngine.lock();
                return engine ? engine->runHeadless(std::move(prompt), autoApprove) : engineGone();
            },
        .lastError =
            [weakEngine] {
                auto engine = weakEngine.lock();
                return engine ? engine->lastError() : std::nullopt;
            },
        .pendingChangeCount =
            [weakEngine] {
                auto engine = weakEngine.lock();
                return engine ? engine->pendingChanges().size() : size_t{0};
            },
    };
    bridgeHost_ = std::make_shared<AppBridgeHost>(settings_, std::move(agent),
                                                  AppBridgeHost::standardBriefWriter(),
                                                  AppBridgeHost::standardCloneLocator());
    bridge_->setHost(bridgeHost_);

    // Weak on both sides: the hook lives inside the settings store and must not keep either alive.
    std::weak_ptr<CloudSyncService> weakSync = cloudSync_;
    std::weak_ptr<SettingsStore> weakSettings = settings_;
    settings_->onPersist = [weakSync, weakSettings] {
        auto sync = weakSync.lock();
        auto settings = weakSettings.lock();
        if (sync && settings) sync->push(*settings);
    };
}

AppContext::~AppContext() {
    restoreConnection_.disconnect();
    shutdown();
}

ScreenContext AppContext::screenContext() const {
    return ScreenContext{
        .settings = settings_,
        .engine = engine_,
        .conversations = conversations_,
        .browser = browser_,
        .updater = updater_,
        .preferences = preferences_,
        .cloudSync = cloudSync_,
        .bridge = bridge_,
        .keychain = keychain_,
        .onDevice = onDevice_,
        .http = http_,
        .gitHubBaseURL = environment_.engine.gitHubBaseURL,
        .notifications = &AppNotifications::shared(),
    };
}

void AppContext::runLaunchWork() {
    // Registering twice would pull twice for every outside change.
    if (!observingSync_) {
        cloudSync_->startObserving(settings_);
        observingSync_ = true;
    }
    cloudSync_->pull(*settings_);
    if (conversations_->loading()) {
        // Reopened once the history is read, unless the user has begun another one meanwhile.
        if (!restoreConnection_.connected()) {
            restoreConnection_ = conversations_->signalLoaded().connect(
                [this] { engine_->restoreLastConversationIfNeeded(); });
        }
    } else {
        engine_->restoreLastConversationIfNeeded();
    }
    if (settings_->localBridgeEnabled()) bridge_->start(bridgePort(settings_->localBridgePort()));

    if (!launched_) {
        launched_ = true;
        bridgeEnabled_ = settings_->localBridgeEnabled();
        followBridgeSetting();
    }
}

void AppContext::followBridgeSetting() {
    settingsConnection_ = settings_->signalChanged().connect([this](SettingsStore::Property p) {
        if (p != SettingsStore::Property::LocalBridgeEnabled) return;
        // Every assignment is announced, equal values too; only a change counts.
        const bool enabled = settings_->localBridgeEnabled();
        if (enabled == bridgeEnabled_) return;
        bridgeEnabled_ = enabled;
        if (enabled) {
            bridge_->start(bridgePort(settings_->localBridgePort()));
        } else {
            bridge_->stop();
        }
    });
}

void AppContext::checkForUpdates() {
    if (updater_->checking() || updater_->installing()) return;
    detach(updater_->check(settings_->updateFeedURL(), true));
}

void AppContext::newChat() { engine_->newChat(); }

void AppContext::lookForOnDeviceModel() { onDevice_->lookInBackground(); }

void AppContext::readConversations() { conversations_->startLoading(); }

void AppContext::readSecrets() {
    if (secretsRead_) return;
    secretsRead_ = true;
    settings_store_operations::refreshPairedProviders(*settings_);
    settings_store_operations::refreshGitHubTokens(*settings_);
}

void AppContext::saveForLifecycle() { engine_->saveForLifecycle(); }

void AppContext::shutdown() {
    if (shutDown_) return;
    shutDown_ = true;
    settingsConnection_.disconnect();
    restoreConnection_.disconnect();
    engine_->saveBeforeQuit();
    conversations_->flush();
    settings_->flush();
    bridge_->stop();
}

}  // namespace qv
