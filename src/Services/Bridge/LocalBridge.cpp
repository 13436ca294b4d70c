#include "Services/Bridge/LocalBridge.h"

#include <gio/gio.h>
#include <sys/random.h>

#include <atomic>
#include <cstdio>
#include <functional>
#include <map>
#include <mutex>
#include <vector>

#include "Platform/Core/Async.h"
#include "Platform/Core/Files.h"
#include "Platform/Core/GObjectPtr.h"
#include "Platform/Core/Paths.h"
#include "Platform/Core/Text.h"
#include "Services/Bridge/BridgeProtocol.h"

namespace qv {

namespace {

constexpr const char* kTokenFile = "bridge.token";
constexpr const char* kPortFile = "bridge.port";
constexpr gsize kReadSize = 4096;

// 32 bytes from the kernel's CSPRNG as lower-case hex. GLib's g_random is predictable.
std::optional<std::string> randomToken() {
    unsigned char bytes[32];
    size_t filled = 0;
    while (filled < sizeof bytes) {
        ssize_t n = getrandom(bytes + filled, sizeof bytes - filled, 0);
        if (n <= 0) return std::nullopt;
        filled += static_cast<size_t>(n);
    }
    static constexpr char kHex[] = "0123456789abcdef";
    std::string token;
    for (unsigned char b : bytes) {
        token += kHex[b >> 4];
        token += kHex[b & 0xF];
    }
    return token;
}

struct Connection {
    int id = 0;
    gobj::Ptr<GSocketConnection> socket;
    Cancellable cancel;
    BridgeLineReader reader;
    bool authenticated = false;
};

// The bridge's files are written and synced on a worker. Workers take turns (the mutex), and
// one whose start was followed by a stop or another start writes nothing, or removes what it
// wrote, so a stale token never stays on disk.
struct FileGeneration {
    std::mutex mutex;
    std::atomic<std::uint64_t> current{0};
};

Result<void> publishFiles(const std::shared_ptr<FileGeneration>& generation, std::uint64_t mine,
                          const std::filesystem::path& tokenFile,
                          const std::filesystem::path& portFile, const std::string& token,
                          std::uint16_t port) {
    std::lock_guard lock(generation->mutex);
    if (generation->current != mine) return {};
    files::removeStaleTemporaries(tokenFile);
    files::removeStaleTemporaries(portFile);
    // Created 0600 from the start: there is no moment when others could read the token.
    std::vector<std::filesystem::path> written;
    Result<void> published = files::writeAtomic(tokenFile, token, 0600);
    if (published) {
        written.push_back(tokenFile);
        published = files::writeAtomic(portFile, std::to_string(port), 0644);
        if (published) written.push_back(portFile);
    }
    if (generation->current != mine) {
        // Only what this worker wrote: a refused write leaves a link standing at the name, and
        // that is the user's.
        for (const std::filesystem::path& file : written) {
            std::error_code ignored;
            if (std::filesystem::is_regular_file(std::filesystem::symlink_status(file, ignored))) {
                std::filesystem::remove(file, ignored);
            }
        }
    }
    return published;
}

}  // namespace

struct LocalBridge::Impl : std::enable_shared_from_this<Impl> {
    std::filesystem::path folder;
    std::chrono::milliseconds loginLimit{};
    std::chrono::milliseconds idleLimit{};
    std::weak_ptr<BridgeHost> host;
    gobj::Ptr<GSocketService> service;
    gulong incomingHandler = 0;
    std::map<int, std::shared_ptr<Connection>> connections;
    int nextConnectionId = 1;
    std::optional<std::uint16_t> port;
    std::optional<std::string> token;
    bool isRunning = false;
    bool published = false;
    std::optional<std::string> lastError;
    sigc::signal<void()> changed;
    // Shared with the workers that write the files: each start and stop begins a new
    // generation, and a worker writes only for the generation it was started for.
    std::shared_ptr<FileGeneration> files = std::make_shared<FileGeneration>();

    void closeListener() {
        if (!service) return;
        if (incomingHandler != 0) g_signal_handler_disconnect(service.get(), incomingHandler);
        incomingHandler = 0;
        g_socket_service_stop(service.get());
        g_socket_listener_close(G_SOCKET_LISTENER(service.get()));
        service.reset();
    }

    void forget(int id) { connections.erase(id); }

    // At the cap the oldest connection that has not logged in gives its place to a new one: a
    // real client logs in within milliseconds, so only clients without the token lose out.
    bool makeRoom() {
        if (connections.size() < static_cast<size_t>(kMaxConnections)) return true;
        for (auto it = connections.begin(); it != connections.end(); ++it) {
            if (it->second->authenticated) continue;
            it->second->cancel.cancel();
            connections.erase(it);
            return true;
        }
        return false;
    }

    static gboolean onIncoming(GSocketService*, GSocketConnection* socket, GObject*, gpointer data);
};

namespace {

// `onBytes` runs whenever a read brings something, for limits that count silence.
Task<std::optional<std::string>> readLine(std::shared_ptr<Connection> conn,
                                          std::function<void()> onBytes = {}) {
    for (;;) {
        auto outcome = conn->reader.next();
        if (outcome.kind == BridgeLineReader::Kind::Line) co_return std::move(outcome.line);
        if (outcome.kind == BridgeLineReader::Kind::NoLine) co_return std::nullopt;

        GInputStream* in = g_io_stream_get_input_stream(G_IO_STREAM(conn->socket.get()));
        auto result = co_await AsyncCall([&](GAsyncReadyCallback cb, gpointer data) {
            g_input_stream_read_bytes_async(in, kReadSize, G_PRIORITY_DEFAULT, conn->cancel.gobj(),
                                            cb, data);
        });
        GError* error = nullptr;
        GBytes* bytes = g_input_stream_read_bytes_finish(in, result.get(), &error);
        if (bytes == nullptr) {
            bool cancelled = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
            g_error_free(error);
            // A stopped bridge or an expired login: nothing more is read or answered.
            if (cancelled) co_return std::nullopt;
        }
        gsize size = 0;
        const char* data =
            bytes ? static_cast<const char*>(g_bytes_get_data(bytes, &size)) : nullptr;
        if (size == 0) {
            if (bytes) g_bytes_unref(bytes);
            auto last = conn->reader.finish();
            if (last.kind == BridgeLineReader::Kind::Line) co_return std::move(last.line);
            co_return std::nullopt;
        }
        conn->reader.push(std::string_view(data, size));
        g_bytes_unref(bytes);
        if (onBytes) onBytes();
    }
}

Task<void> writeLine(std::shared_ptr<Connection> conn, std::string line) {
    line += '\n';
    GOutputStream* out = g_io_stream_get_output_stream(G_IO_STREAM(conn->socket.get()));
    auto result = co_await AsyncCall([&](GAsyncReadyCallback cb, gpointer data) {
        g_output_stream_write_all_async(out, line.data(), line.size(), G_PRIORITY_DEFAULT,
                                        conn->cancel.gobj(), cb, data);
    });
    // Send errors are ignored: the peer may already be gone.
    g_output_stream_write_all_finish(out, result.get(), nullptr, nullptr);
}

Task<void> closeConnection(std::shared_ptr<Connection> conn) {
    auto result = co_await AsyncCall([&](GAsyncReadyCallback cb, gpointer data) {
        g_io_stream_close_async(G_IO_STREAM(conn->socket.get()), G_PRIORITY_DEFAULT, nullptr, cb,
                                data);
    });
    g_io_stream_close_finish(G_IO_STREAM(conn->socket.get()), result.get(), nullptr);
}

Task<void> serve(std::weak_ptr<LocalBridge::Impl> weakBridge, std::shared_ptr<Connection> conn,
                 std::string token, std::chrono::milliseconds loginLimit,
                 std::chrono::milliseconds idleLimit) {
    // A client that has not logged in within the limit is dropped without an answer.
    TimeoutSource authTimer(loginLimit, [c = conn->cancel] { c.cancel(); });
    Task<std::optional<std::string>> readAuth = readLine(conn);
    std::optional<std::string> auth = co_await readAuth;
    authTimer.cancel();

    if (!conn->cancel.isCancelled()) {
        if (!auth || !bridge::checkAuthLine(*auth, token)) {
            Task<void> refuse = writeLine(conn, std::string(bridge::kAuthRefused));
            co_await refuse;
        } else {
            conn->authenticated = true;
            // Silence until the request line is in closes the connection; the timer starts
            // again with every read, and stops while the request runs.
            auto closeWhenSilent = [c = conn->cancel, idleLimit] {
                return TimeoutSource(idleLimit, [c] { c.cancel(); });
            };
            TimeoutSource idleTimer = closeWhenSilent();
            Task<void> ok = writeLine(conn, std::string(bridge::kAuthOk));
            co_await ok;
            Task<std::optional<std::string>> readRequest =
                readLine(conn, [&] { idleTimer = closeWhenSilent(); });
            std::optional<std::string> line = co_await readRequest;
            idleTimer.cancel();
            std::optional<Json> request = line ? bridge::parseRequest(*line) : std::nullopt;
            Json reply;
            if (conn->cancel.isCancelled()) {
                // Closed for silence or by a stop: nothing to answer.
            } else if (!request) {
                reply = bridge::errorReply("bad request");
            } else {
                auto bridgeNow = weakBridge.lock();
                std::shared_ptr<BridgeHost> host = bridgeNow ? bridgeNow->host.lock() : nullptr;
                bridgeNow.reset();
                Task<Json> answer = bridge::dispatch(std::move(host), std::move(*request));
                reply = co_await answer;
            }
            if (!conn->cancel.isCancelled()) {
                Task<void> send = writeLine(conn, bridge::replyLine(reply));
                co_await send;
            }
        }
    }
    Task<void> close = closeConnection(conn);
    co_await close;
    if (auto bridgeNow = weakBridge.lock()) bridgeNow->forget(conn->id);
}

}  // namespace

gboolean LocalBridge::Impl::onIncoming(GSocketService*, GSocketConnection* socket, GObject*,
                                       gpointer data) {
    auto* self = static_cast<Impl*>(data);
    auto conn = std::make_shared<Connection>();
    conn->socket = gobj::retain(socket);
    if (!self->makeRoom()) {
        // Every place is held by a logged-in client: the newcomer is closed at once, unanswered.
        g_io_stream_close(G_IO_STREAM(socket), nullptr, nullptr);
        return TRUE;
    }
    conn->id = self->nextConnectionId++;
    self->connections[conn->id] = conn;
    detach(serve(self->weak_from_this(), conn, self->token.value_or(""), self->loginLimit,
                 self->idleLimit));
    return TRUE;
}

LocalBridge::LocalBridge(std::filesystem::path folder, std::chrono::milliseconds loginLimit,
                         std::chrono::milliseconds idleLimit)
    : impl_(std::make_shared<Impl>()) {
    impl_->folder = std::move(folder);
    impl_->loginLimit = loginLimit;
    impl_->idleLimit = idleLimit;
}

LocalBridge::~LocalBridge() {
    impl_->closeListener();
    for (auto& [id, conn] : impl_->connections) conn->cancel.cancel();
}

std::filesystem::path LocalBridge::supportDir() { return paths::dataDir(); }

std::optional<std::string> LocalBridge::readPublishedToken(const std::filesystem::path& folder) {
    auto content = files::read(folder / kTokenFile, 4096);
    if (!content || !text::isValidUtf8(*content)) return std::nullopt;
    return text::trim(*content);
}

void LocalBridge::setHost(std::weak_ptr<BridgeHost> host) { impl_->host = std::move(host); }

void LocalBridge::start(int preferredPort) {
    stop();
    Impl& s = *impl_;
    s.lastError.reset();
    std::optional<std::string> token = randomToken();

    std::vector<int> candidates;
    if (preferredPort >= 1 && preferredPort <= 65535) candidates.push_back(preferredPort);
    for (int i = 0; i < 8; ++i) candidates.push_back(g_random_int_range(49152, 65001));

    for (int candidate : token ? candidates : std::vector<int>{}) {
        auto service = gobj::adopt(g_socket_service_new());
        g_socket_listener_set_backlog(G_SOCKET_LISTENER(service.get()), kListenBacklog);
        // Bound to the loopback address only: nothing on the machine's other interfaces.
        auto address = gobj::adopt(
            g_inet_socket_address_new_from_string("127.0.0.1", static_cast<guint>(candidate)));
        GSocketAddress* effective = nullptr;
        if (!g_socket_listener_add_address(G_SOCKET_LISTENER(service.get()), address.get(),
                                           G_SOCKET_TYPE_STREAM, G_SOCKET_PROTOCOL_TCP, nullptr,
                                           &effective, nullptr)) {
            continue;
        }
        s.service = service;
        s.incomingHandler =
            g_signal_connect(service.get(), "incoming", G_CALLBACK(&Impl::onIncoming), impl_.get());
        g_socket_service_start(service.get());

        s.isRunning = true;
        if (effective != nullptr) {
            s.port = static_cast<std::uint16_t>(
                g_inet_socket_address_get_port(G_INET_SOCKET_ADDRESS(effective)));
            g_object_unref(effective);
            s.token = token;
            const std::uint64_t generation = ++s.files->current;
            detach(publish(impl_, generation));
        }
        s.changed.emit();
        return;
    }

    s.isRunning = false;
    s.lastError = "Could not bind a loopback port.";
    std::fputs("bridge: no loopback port available\n", stderr);
    s.changed.emit();
}

Task<void> LocalBridge::publish(std::shared_ptr<Impl> impl, std::uint64_t generation) {
    std::weak_ptr<Impl> weak = impl;
    Task<Result<void>> writing = runInThread(
        [files = impl->files, generation, tokenFile = impl->folder / kTokenFile,
         portFile = impl->folder / kPortFile, token = *impl->token, port = *impl->port] {
            return publishFiles(files, generation, tokenFile, portFile, token, port);
        });
    impl.reset();
    Result<void> published = co_await writing;
    std::shared_ptr<Impl> s = weak.lock();
    if (!s || s->files->current != generation) co_return;
    if (!published) {
        // Without the files no client can find or log in to the bridge: say so, and do not
        // listen for nobody.
        s->closeListener();
        auto connections = std::move(s->connections);
        s->connections.clear();
        for (auto& [id, conn] : connections) conn->cancel.cancel();
        s->isRunning = false;
        s->port.reset();
        s->token.reset();
        ++s->files->current;
        s->lastError = "Could not publish the bridge's files: " + published.error().detail;
        std::fprintf(stderr, "bridge: %s\n", published.error().detail.c_str());
        s->changed.emit();
        co_return;
    }
    s->published = true;
    s->changed.emit();
}

void LocalBridge::stop() {
    Impl& s = *impl_;
    ++s.files->current;
    s.published = false;
    s.closeListener();
    auto connections = std::move(s.connections);
    s.connections.clear();
    for (auto& [id, conn] : connections) conn->cancel.cancel();
    s.isRunning = false;
    s.port.reset();
    s.token.reset();
    // Only the files the bridge publishes: a link standing at one of their names is not ours.
    for (const char* name : {kTokenFile, kPortFile}) {
        std::error_code ignored;
        const std::filesystem::path file = s.folder / name;
        if (std::filesystem::is_regular_file(std::filesystem::symlink_status(file, ignored))) {
            std::filesystem::remove(file, ignored);
        }
    }
    s.changed.emit();
}

std::optional<std::uint16_t> LocalBridge::port() const { return impl_->port; }
std::optional<std::string> LocalBridge::token() const { return impl_->token; }
const std::filesystem::path& LocalBridge::folder() const { return impl_->folder; }
std::filesystem::path LocalBridge::tokenFile() const { return impl_->folder / kTokenFile; }
bool LocalBridge::isRunning() const { return impl_->isRunning; }
bool LocalBridge::published() const { return impl_->published; }
std::optional<std::string> LocalBridge::lastError() const { return impl_->lastError; }
size_t LocalBridge::connectionCount() const { return impl_->connections.size(); }
sigc::signal<void()>& LocalBridge::signalChanged() { return impl_->changed; }

}  // namespace qv
