#pragma once

#include <sigc++/signal.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "Platform/Core/Task.h"
#include "Services/Bridge/BridgeHost.h"

namespace qv {

// The loopback control server through which coding agents on this machine list the sites, run
// the agent and fetch a debug brief. It listens on 127.0.0.1 only, draws a new token at every
// start and publishes the token and port as files in its folder. Main thread only.
class LocalBridge {
public:
    static constexpr int kMaxConnections = 32;
    // A client that has not logged in within this time is dropped unanswered.
    static constexpr std::chrono::milliseconds kLoginLimit{10'000};
    // A logged-in client that sends nothing for this long while no request of its own runs is
    // dropped, so silent clients cannot hold every place.
    static constexpr std::chrono::milliseconds kIdleLimit{60'000};
    // Pending connects the kernel queues for us; a short queue makes a burst wait for retries.
    static constexpr int kListenBacklog = 128;

    // `folder` holds "bridge.token" and "bridge.port"; the data folder unless a test says
    // otherwise, as it may say shorter limits.
    explicit LocalBridge(std::filesystem::path folder = supportDir(),
                         std::chrono::milliseconds loginLimit = kLoginLimit,
                         std::chrono::milliseconds idleLimit = kIdleLimit);
    ~LocalBridge();
    LocalBridge(const LocalBridge&) = delete;
    LocalBridge& operator=(const LocalBridge&) = delete;

    static std::filesystem::path supportDir();
    // The published token, trimmed; nullopt when the file is missing or not UTF-8.
    static std::optional<std::string> readPublishedToken(
        const std::filesystem::path& folder = supportDir());

    void setHost(std::weak_ptr<BridgeHost> host);

    // The folder this bridge publishes its token and port in.
    const std::filesystem::path& folder() const;
    // "bridge.token" in that folder.
    std::filesystem::path tokenFile() const;

    // Stops whatever runs, then listens on the preferred port (when 1..65535) or one of eight
    // random ports from 49152 to 65000. The token and port files are written and synced on a
    // worker: `published` turns true, and signalChanged fires, once they are on disk; when they
    // cannot be written the bridge stops and says why in `lastError`.
    void start(int preferredPort);
    // Closes the listener and every connection and removes the token and port files.
    void stop();

    std::optional<std::uint16_t> port() const;
    std::optional<std::string> token() const;
    bool isRunning() const;
    bool published() const;
    std::optional<std::string> lastError() const;
    // Connections being served now; closed ones are forgotten.
    size_t connectionCount() const;

    // Emitted after any published value changes.
    sigc::signal<void()>& signalChanged();

    struct Impl;

private:
    static Task<void> publish(std::shared_ptr<Impl> impl, std::uint64_t generation);

    std::shared_ptr<Impl> impl_;
};

}  // namespace qv
