/*
 * Runs a libsoup server inside the test's own main loop and answers each request from a script.
 * handle records the request, runs the check, picks a response from a route, else the queue, else
 * a 599, and passes it to respond. A plain response is set at once; one that is delayed, held or
 * streamed pauses the message and lives in a Streamer, which timers and the `start` closure keep
 * alive. Such work can outlast the server or the client, so it tests `serverAlive` and `finished`
 * before it touches the message.
 */
#include "Support/FakeServer.h"

#include <gtest/gtest.h>
#include <libsoup/soup.h>

#include "Platform/Core/Async.h"
#include "Support/RunUntilDone.h"

namespace qv::test {

FakeResponse FakeResponse::json(int status, std::string body) {
    FakeResponse r;
    r.status = status;
    r.body = std::move(body);
    return r;
}

FakeResponse FakeResponse::text(int status, std::string body, std::string contentType) {
    FakeResponse r;
    r.status = status;
    r.body = std::move(body);
    r.contentType = std::move(contentType);
    return r;
}

FakeResponse FakeResponse::stream(std::vector<std::string> chunks, std::chrono::milliseconds delay,
                                  std::string contentType) {
    // The status stays 200 and the body empty. With no chunks the response counts as unstreamed,
    // unless the caller also sets cutConnection or headOnly.
    FakeResponse r;
    r.chunks = std::move(chunks);
    r.chunkDelay = delay;
    r.contentType = std::move(contentType);
    return r;
}

FakeServer::FakeServer() {
    server_ = soup_server_new(nullptr, nullptr);
    soup_server_add_handler(server_, nullptr, &FakeServer::handle, this, nullptr);
    GError* error = nullptr;
    // Port 0 lets the system pick a free one, read back below. When listening fails, port_ stays
    // 0.
    if (!soup_server_listen_local(server_, 0, SOUP_SERVER_LISTEN_IPV4_ONLY, &error)) {
        ADD_FAILURE() << "fake server could not listen: " << (error ? error->message : "");
        if (error) g_error_free(error);
        return;
    }
    GSList* uris = soup_server_get_uris(server_);
    if (uris != nullptr) port_ = g_uri_get_port(static_cast<GUri*>(uris->data));
    g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
}

FakeServer::~FakeServer() {
    // A test passes only when the peer saw exactly what it scripted.
    for (const std::string& request : unexpected_) {
        ADD_FAILURE() << "the fake server had no scripted reply for " << request;
    }
    if (!queue_.empty()) {
        ADD_FAILURE() << "the fake server still holds " << queue_.size() << " scripted repl"
                      << (queue_.size() == 1 ? "y" : "ies") << " that no request asked for";
    }
    *alive_ = false;
    // alive_ turns false before this, so a timer that fires later returns without touching its
    // message.
    soup_server_disconnect(server_);
    g_object_unref(server_);
}

std::string FakeServer::url(std::string_view path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
}

void FakeServer::enqueue(FakeResponse response) { queue_.push_back(std::move(response)); }

void FakeServer::route(std::string method, std::string path, Handler handler) {
    // A second route for the same method and path replaces the first. The path is matched in
    // decoded form and without the query.
    routes_[{std::move(method), std::move(path)}] = std::move(handler);
}

void FakeServer::onRequest(std::function<void(const FakeRequest&)> check) {
    check_ = std::move(check);
}

void FakeServer::handle(SoupServer*, SoupServerMessage* msg, const char* path, GHashTable*,
                        void* self) {
    auto* server = static_cast<FakeServer*>(self);
    FakeRequest request;
    request.method = soup_server_message_get_method(msg);
    request.path = path ? path : "";
    GUri* uri = soup_server_message_get_uri(msg);
    gchar* encoded = g_uri_join(G_URI_FLAGS_NONE, nullptr, nullptr, nullptr, -1,
                                g_uri_get_path(uri), nullptr, nullptr);
    request.rawPath = encoded ? encoded : "";
    g_free(encoded);
    if (const char* q = g_uri_get_query(uri)) request.query = q;
    soup_message_headers_foreach(
        soup_server_message_get_request_headers(msg),
        [](const char* name, const char* value, gpointer out) {
            static_cast<std::vector<HttpHeader>*>(out)->push_back({name, value});
        },
        &request.headers);
    SoupMessageBody* body = soup_server_message_get_request_body(msg);
    if (body != nullptr && body->length > 0) {
        GBytes* bytes = soup_message_body_flatten(body);
        gsize size = 0;
        const char* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
        request.body.assign(data, size);
        g_bytes_unref(bytes);
    }
    // Stored before the check and the answer, so requests_ is ahead of answered_ while an exchange
    // is open, which waitForEveryAnswer relies on.
    server->requests_.push_back(request);
    if (server->check_) server->check_(request);
    // The signal can come after the server object is gone, so the closure owns its own shared_ptr
    // to the counter and deletes it when the handler is dropped.
    g_signal_connect_data(
        msg, "finished", G_CALLBACK(+[](SoupServerMessage*, gpointer count) {
            ++*static_cast<std::shared_ptr<size_t>*>(count)->get();
        }),
        new std::shared_ptr<size_t>(server->answered_),
        [](gpointer count, GClosure*) { delete static_cast<std::shared_ptr<size_t>*>(count); },
        G_CONNECT_DEFAULT);

    FakeResponse response;
    auto route = server->routes_.find({request.method, request.path});
    if (route != server->routes_.end()) {
        response = route->second(request);
    } else if (!server->queue_.empty()) {
        response = std::move(server->queue_.front());
        server->queue_.pop_front();
    } else {
        server->unexpected_.push_back(request.method + " " + request.path);
        response = FakeResponse::text(
            599, "no scripted response for " + request.method + " " + request.path);
    }
    server->respond(msg, std::move(response));
}

namespace {

// Keeps a paused message and its remaining pieces alive between timer ticks.
struct Streamer {
    gobj::Ptr<SoupServerMessage> msg;
    std::deque<std::string> chunks;
    std::chrono::milliseconds delay{};
    bool cut = false;
    // Set once the exchange is over or the connection taken; nothing may write to the message
    // after that.
    bool finished = false;
    std::shared_ptr<bool> serverAlive;
    TimeoutSource timer;
    gulong finishedHandler = 0;

    // Runs while msg still holds its reference, so the message is valid for the disconnect; 0
    // means that no handler was connected.
    ~Streamer() {
        if (finishedHandler != 0) g_signal_handler_disconnect(msg.get(), finishedHandler);
    }
};

// Sends one piece per call and arms the timer for the next. Two pieces with a delay of 10 ms go
// out at 0 and 10 ms, and the call at 20 ms finds none left and ends the body.
void sendNext(const std::shared_ptr<Streamer>& s) {
    if (s->finished || !*s->serverAlive) return;
    SoupMessageBody* body = soup_server_message_get_response_body(s->msg.get());
    if (s->chunks.empty()) {
        if (s->cut) {
            // Held so that the body is never ended; the last pieces reach the socket before
            // it is pulled away.
            soup_server_message_pause(s->msg.get());
            s->timer = TimeoutSource(std::chrono::milliseconds(50), [s] {
                if (s->finished || !*s->serverAlive) return;
                GIOStream* stream = soup_server_message_steal_connection(s->msg.get());
                s->finished = true;
                if (stream) {
                    g_io_stream_close(stream, nullptr, nullptr);
                    g_object_unref(stream);
                }
            });
            return;
        }
        soup_message_body_complete(body);
        soup_server_message_unpause(s->msg.get());
        return;
    }
    std::string piece = std::move(s->chunks.front());
    s->chunks.pop_front();
    soup_message_body_append(body, SOUP_MEMORY_COPY, piece.data(), piece.size());
    // Unpaused, the piece goes out now; with no piece left to write the server pauses the
    // message itself until the next one.
    soup_server_message_unpause(s->msg.get());
    s->timer = TimeoutSource(s->delay, [s] { sendNext(s); });
}

}  // namespace

void FakeServer::respond(SoupServerMessage* msg, FakeResponse response) {
    SoupMessageHeaders* headers = soup_server_message_get_response_headers(msg);
    for (const auto& h : response.headers)
        soup_message_headers_append(headers, h.name.c_str(), h.value.c_str());

    bool streaming = !response.chunks.empty() || response.cutConnection || response.headOnly;
    // libsoup sends what is set here once the handler returns, so this path needs no pause.
    if (!streaming && response.delay.count() == 0 && !response.held) {
        soup_server_message_set_status(msg, static_cast<guint>(response.status), nullptr);
        soup_server_message_set_response(msg, response.contentType.c_str(), SOUP_MEMORY_COPY,
                                         response.body.data(), response.body.size());
        return;
    }

    auto s = std::make_shared<Streamer>();
    s->msg = gobj::retain(msg);
    s->delay = response.chunkDelay;
    s->cut = response.cutConnection;
    s->serverAlive = alive_;
    if (streaming) {
        for (auto& c : response.chunks) s->chunks.push_back(std::move(c));
        // The body, when both are given, goes ahead of the chunks; with cutConnection and no
        // chunks it is the one piece sent before the cut.
        if (!response.body.empty()) s->chunks.push_front(std::move(response.body));
    }
    // The client may hang up first; stop writing to a finished message.
    auto* weak = new std::weak_ptr<Streamer>(s);
    // The closure holds a weak pointer: the Streamer owns the message, so a strong one would make
    // a cycle that keeps both alive.
    s->finishedHandler = g_signal_connect_data(
        msg, "finished", G_CALLBACK(+[](SoupServerMessage*, gpointer data) {
            if (auto locked = static_cast<std::weak_ptr<Streamer>*>(data)->lock()) {
                locked->finished = true;
                locked->timer.cancel();
            }
        }),
        weak, [](gpointer data, GClosure*) { delete static_cast<std::weak_ptr<Streamer>*>(data); },
        G_CONNECT_DEFAULT);

    // Without the pause libsoup would send the reply when the handler returns, before a delayed or
    // held `start` has filled it in.
    soup_server_message_pause(msg);
    const bool held = response.held;
    auto delay = response.delay;
    auto start = [s, response = std::move(response), streaming]() mutable {
        if (s->finished || !*s->serverAlive) return;
        soup_server_message_set_status(s->msg.get(), static_cast<guint>(response.status), nullptr);
        SoupMessageHeaders* h = soup_server_message_get_response_headers(s->msg.get());
        soup_message_headers_set_content_type(h, response.contentType.c_str(), nullptr);
        if (!streaming) {
            soup_server_message_set_response(s->msg.get(), response.contentType.c_str(),
                                             SOUP_MEMORY_COPY, response.body.data(),
                                             response.body.size());
            soup_server_message_unpause(s->msg.get());
            return;
        }
        if (s->cut) {
            // A stated length the body never reaches: the cut is an error for the client
            // whatever state the server's writing is in when the connection goes.
            goffset sent = 0;
            for (const std::string& piece : s->chunks) sent += static_cast<goffset>(piece.size());
            // Pieces of 3 and 4 bytes give a stated length of 7 + 1024 = 1031.
            soup_message_headers_set_content_length(h, sent + 1024);
        } else {
            soup_message_headers_set_encoding(h, SOUP_ENCODING_CHUNKED);
        }
        if (response.headOnly) {
            // The head goes out and, with no body data and no end mark, the message waits from
            // then on.
            soup_server_message_unpause(s->msg.get());
            return;
        }
        sendNext(s);
    };
    // A held response ignores its delay: releaseHeld runs `start` directly.
    if (held) {
        // The paused message stays unanswered until released.
        held_.push_back({msg, std::move(start)});
    } else if (delay.count() > 0) {
        s->timer = TimeoutSource(delay, std::move(start));
    } else {
        start();
    }
}

void FakeServer::releaseHeld() {
    // Taken out of the member first, so that held() reads 0 while they start and a request held
    // meanwhile joins a fresh list.
    std::vector<Held> held = std::move(held_);
    held_.clear();
    for (Held& entry : held) entry.start();
}

size_t FakeServer::heldForAWaitingClient() const {
    size_t waiting = 0;
    for (const Held& entry : held_) {
        // A client that gave up closed its connection: the socket reads as ended. One still
        // waiting sends nothing more before its answer.
        GSocket* socket = soup_server_message_get_socket(entry.message);
        if (socket == nullptr || g_socket_is_closed(socket)) continue;
        // This check does not block. An ended connection reads as G_IO_IN, just like waiting data.
        if (g_socket_condition_check(socket, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP |
                                                                        G_IO_ERR)) != 0) {
            continue;
        }
        ++waiting;
    }
    return waiting;
}

void FakeServer::waitForEveryAnswer(size_t atLeast, std::source_location where) {
    // With 2 requests in and 1 answered the wait goes on even for atLeast 1. A held reply counts
    // as open until it is released or its client leaves.
    const bool came =
        spinUntil([&] { return requests_.size() >= atLeast && *answered_ == requests_.size(); });
    if (!came) {
        ADD_FAILURE_AT(where.file_name(), static_cast<int>(where.line()))
            << "the fake server answered " << *answered_ << " of " << requests_.size()
            << " requests (waiting for at least " << atLeast << ")";
    }
    drainMainLoop();
}

}  // namespace qv::test
