#pragma once

#include <gtkmm.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Controllers/Settings/AboutSettingsController.h"
#include "Controllers/Settings/BehaviorSettingsController.h"
#include "Controllers/Settings/GitHubAccountsController.h"
#include "Controllers/Settings/OnDeviceSettingsController.h"
#include "Controllers/Settings/ProviderSettingsController.h"
#include "Controllers/Settings/SettingsController.h"
#include "Platform/Core/Http.h"
#include "Platform/Core/KeyValueSync.h"
#include "Platform/Core/Keychain.h"
#include "Platform/Core/OnDeviceModel.h"
#include "Services/Bridge/LocalBridge.h"
#include "Services/Settings/SettingsStore.h"
#include "Services/Settings/SettingsStoreOperations.h"
#include "Services/Sync/CloudSyncService.h"
#include "Services/Update/UpdateChecker.h"
#include "Support/ControlledSecretStore.h"
#include "Support/FakeServer.h"
#include "Support/RunUntilDone.h"
#include "Support/TempDir.h"

namespace qv::test {

// The in-memory sync store, kept in a folder as far as the user is told.
class PlacedSync final : public InMemoryKeyValueSync {
public:
    explicit PlacedSync(std::filesystem::path folder) : folder_(std::move(folder)) {}
    std::filesystem::path location() const override { return folder_; }

private:
    std::filesystem::path folder_;
};

// The long-lived objects the settings pages read, made the way the application makes them but
// over doubles and loopback fakes: a keyring that counts blocking calls, an in-memory sync store,
// a bridge in a temporary folder, GitHub and the update feed on 127.0.0.1.
struct SettingsTestRig {
    SettingsTestRig() {
        secrets = std::make_shared<ControlledSecretStore>();
        keychain = std::make_shared<Keychain>(secrets);
        settings = std::make_shared<SettingsStore>(dir / "settings.json", keychain,
                                                   dir / "production" / "settings.json");
        settings->onPersist = [this] { ++saves; };
        settings_store_operations::start(settings);
        std::filesystem::create_directories(dir / "bridge");
        bridge = std::make_shared<LocalBridge>(dir / "bridge");
        sync = std::make_shared<PlacedSync>(dir / "Sync");
        cloudSync = std::make_shared<CloudSyncService>(sync);
        http = std::make_shared<HttpClient>();
        UpdateChecker::Environment environment;
        environment.http = http;
        environment.currentVersion = "1.0.0";
        environment.cachesFolder = dir / "caches";
        environment.privateTempFolder = dir / "private";
        updater = std::make_shared<UpdateChecker>(environment);
        onDevice = std::make_shared<UnavailableOnDeviceModel>(OnDeviceAvailability::NotSupported);
        settle();
        secrets->resetCounts();
        saves = 0;
    }

    SettingsController::Dependencies dependencies() const {
        return {
            .settings = settings,
            .updater = updater,
            .cloudSync = cloudSync,
            .bridge = bridge,
            .onDevice = onDevice,
            .http = http,
            .gitHubBaseURL = github.url(),
        };
    }

    // The settings window's controller over the rig as it stands now: a test that swaps a
    // service asks for it afterwards.
    std::shared_ptr<SettingsController> controller() const {
        return std::make_shared<SettingsController>(dependencies());
    }

    // Runs the reads and writes queued on the main loop (the controlled keyring answers on an
    // idle). For a state that comes from another thread or process (an HTTP reply, a file), or
    // on a timer, wait for it with waitFor.
    static void settle() { drainMainLoop(); }

    TempDir dir;
    FakeServer github;
    std::shared_ptr<ControlledSecretStore> secrets;
    std::shared_ptr<Keychain> keychain;
    std::shared_ptr<SettingsStore> settings;
    std::shared_ptr<LocalBridge> bridge;
    std::shared_ptr<PlacedSync> sync;
    std::shared_ptr<CloudSyncService> cloudSync;
    std::shared_ptr<HttpClient> http;
    std::shared_ptr<UpdateChecker> updater;
    std::shared_ptr<OnDeviceModel> onDevice;
    int saves = 0;
};

// A click as the button reports it. (Activating a button emits "clicked" only after a delay.)
inline void click(Gtk::Button& button) { g_signal_emit_by_name(button.gobj(), "clicked"); }

// Every widget of a type below `root`, in tree order.
template <class T>
std::vector<T*> findAll(Gtk::Widget& root) {
    std::vector<T*> found;
    if (auto* match = dynamic_cast<T*>(&root)) found.push_back(match);
    for (Gtk::Widget* child = root.get_first_child(); child; child = child->get_next_sibling()) {
        auto below = findAll<T>(*child);
        found.insert(found.end(), below.begin(), below.end());
    }
    return found;
}

// Whether the widget would be drawn: it and every ancestor up to `root` are visible.
inline bool shownWithin(Gtk::Widget& widget, Gtk::Widget& root) {
    for (Gtk::Widget* w = &widget; w; w = w->get_parent()) {
        if (!w->get_visible()) return false;
        if (w == &root) return true;
    }
    return true;
}

// Every visible label text below `root`.
inline std::vector<std::string> shownTexts(Gtk::Widget& root) {
    std::vector<std::string> texts;
    for (Gtk::Label* label : findAll<Gtk::Label>(root)) {
        if (shownWithin(*label, root)) texts.push_back(label->get_text());
    }
    return texts;
}

inline bool showsText(Gtk::Widget& root, const std::string& text) {
    for (const std::string& shown : shownTexts(root)) {
        if (shown == text) return true;
    }
    return false;
}

}  // namespace qv::test
