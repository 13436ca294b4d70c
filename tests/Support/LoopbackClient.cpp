/*
 * Plays a scripted TCP client on the main loop: connect, send, optionally wait for a line and send
 * again, then read until the server closes. Each GLib async call is wrapped in an AsyncCall that
 * the coroutine awaits, and a GError becomes the error of the returned Result. A separate helper
 * counts open descriptors through /proc.
 */
#include "Support/LoopbackClient.h"

#include <gio/gio.h>

#include <filesystem>

#include "Platform/Core/Async.h"

namespace qv::test {

namespace {

// Connection and data are taken by value so that the coroutine frame keeps them alive while GLib
// writes straight from the buffer. The write_all call carries on after partial writes, so success
// means all bytes were handed over.
Task<Result<void>> writeAll(gobj::Ptr<GSocketConnection> conn, std::string data) {
    GOutputStream* out = g_io_stream_get_output_stream(G_IO_STREAM(conn.get()));
    auto result = co_await AsyncCall([&](GAsyncReadyCallback cb, gpointer d) {
        g_output_stream_write_all_async(out, data.data(), data.size(), G_PRIORITY_DEFAULT, nullptr, cb, d);
    });
    GError* error = nullptr;
    if (!g_output_stream_write_all_finish(out, result.get(), nullptr, &error)) {
        Error e = errorFromGError(error);
        g_error_free(error);
        co_return std::unexpected(e);
    }
    co_return Result<void>();
}

// Reads one chunk; empty at the end of the stream.
Task<Result<std::string>> readSome(gobj::Ptr<GSocketConnection> conn) {
    // One read yields at most 65536 bytes and returns as soon as some have arrived, so callers
    // loop.
    GInputStream* in = g_io_stream_get_input_stream(G_IO_STREAM(conn.get()));
    auto result = co_await AsyncCall([&](GAsyncReadyCallback cb, gpointer d) {
        g_input_stream_read_bytes_async(in, 65536, G_PRIORITY_DEFAULT, nullptr, cb, d);
    });
    GError* error = nullptr;
    GBytes* bytes = g_input_stream_read_bytes_finish(in, result.get(), &error);
    // Null means failure only; the end of the stream comes as a non-null GBytes of size 0.
    if (bytes == nullptr) {
        Error e = errorFromGError(error);
        g_error_free(error);
        co_return std::unexpected(e);
    }
    gsize size = 0;
    const char* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
    // g_bytes_get_data may return null for an empty block, and a std::string must not be built
    // from null.
    std::string out(data ? data : "", size);
    g_bytes_unref(bytes);
    co_return out;
}

}  // namespace

Task<Result<std::string>> exchange(int port, ClientScript script) {
    auto client = gobj::adopt(g_socket_client_new());
    auto connected = co_await AsyncCall([&](GAsyncReadyCallback cb, gpointer d) {
        g_socket_client_connect_to_host_async(client.get(), "127.0.0.1", static_cast<guint16>(port), nullptr, cb, d);
    });
    GError* error = nullptr;
    GSocketConnection* raw = g_socket_client_connect_to_host_finish(client.get(), connected.get(), &error);
    if (raw == nullptr) {
        Error e = errorFromGError(error);
        g_error_free(error);
        co_return std::unexpected(e);
    }
    auto conn = gobj::adopt(raw);
    std::string received;

    Task<Result<void>> first = writeAll(conn, script.first);
    if (auto w = co_await first; !w) co_return std::unexpected(w.error());
    if (script.second) {
        // Chunks need not end at line breaks: "OK\r\nmore" ends the wait too, and "more" stays
        // part of the result.
        while (received.find('\n') == std::string::npos) {
            Task<Result<std::string>> read = readSome(conn);
            auto chunk = co_await read;
            if (!chunk) co_return std::unexpected(chunk.error());
            // The server closed before finishing a line, so the second text is never sent and what
            // came is the answer.
            if (chunk->empty()) co_return received;
            received += *chunk;
        }
        Task<Result<void>> second = writeAll(conn, *script.second);
        if (auto w = co_await second; !w) co_return std::unexpected(w.error());
    }
    if (script.closeSendSide) {
        // FALSE, TRUE shuts down only the writing half: the server sees the end of the request
        // while its answer can still be read.
        g_socket_shutdown(g_socket_connection_get_socket(conn.get()), FALSE, TRUE, nullptr);
    }
    for (;;) {
        Task<Result<std::string>> read = readSome(conn);
        auto chunk = co_await read;
        if (!chunk) {
            // A reset after the server closed still ends the exchange.
            if (!received.empty()) break;
            // With nothing received yet, the error is the outcome.
            co_return std::unexpected(chunk.error());
        }
        if (chunk->empty()) break;
        received += *chunk;
    }
    g_io_stream_close(G_IO_STREAM(conn.get()), nullptr, nullptr);
    co_return received;
}

// The count includes the descriptor the iterator itself holds on the folder, so compare two counts
// rather than reading one as exact. If the folder cannot be opened, the result is 0.
int openDescriptorCount() {
    int count = 0;
    std::error_code ec;
    for (auto it = std::filesystem::directory_iterator("/proc/self/fd", ec);
         !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
        ++count;
    }
    return count;
}

}  // namespace qv::test
