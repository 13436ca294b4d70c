/*
 * Carries out HTTP requests with libsoup behind an interface that speaks only GLib and GIO types.
 * A caller creates a session, parses an address, builds a message from it, sets headers, body and
 * flags, and then sends. The status and response headers are read from the same message after
 * sendFinish().
 */
#include <libsoup/soup.h>

#include "Platform/Core/Http.h"
#include "Platform/Core/HttpBackend.h"

namespace qv {
namespace {

SoupMessage* soupMessage(GObject* message) { return SOUP_MESSAGE(message); }

class SoupHttpBackend final : public HttpBackend {
public:
    // A timeout of 0 sets no limit on socket waits; idle connections are closed after 60 seconds.
    GObject* newSession() override {
        // No session user agent: it would replace a User-Agent header a request sets itself.
        return G_OBJECT(soup_session_new_with_options("timeout", 0u, "idle-timeout", 60u, nullptr));
    }

    GUri* parseUri(const char* url) override {
        // Yields null for an address that does not parse; the reason is discarded.
        return g_uri_parse(url, static_cast<GUriFlags>(SOUP_HTTP_URI_FLAGS), nullptr);
    }

    GObject* newMessage(const char* method, GUri* uri) override {
        return G_OBJECT(soup_message_new_from_uri(method, uri));
    }

    void appendRequestHeader(GObject* message, const char* name, const char* value) override {
        // Appending keeps an earlier header of the same name, so calling twice sends both values.
        soup_message_headers_append(soup_message_get_request_headers(soupMessage(message)), name,
                                    value);
    }

    void setRequestBody(GObject* message, const char* contentType, GBytes* body) override {
        soup_message_set_request_body_from_bytes(soupMessage(message), contentType, body);
    }

    void forbidRedirects(GObject* message) override {
        // With this flag a 3xx answer comes back as the response itself.
        soup_message_add_flags(soupMessage(message), SOUP_MESSAGE_NO_REDIRECT);
    }

    void sendAsync(GObject* session, GObject* message, GCancellable* cancellable,
                   GAsyncReadyCallback callback, gpointer data) override {
        soup_session_send_async(SOUP_SESSION(session), soupMessage(message), G_PRIORITY_DEFAULT,
                                cancellable, callback, data);
    }

    GInputStream* sendFinish(GObject* session, GAsyncResult* result, GError** error) override {
        return soup_session_send_finish(SOUP_SESSION(session), result, error);
    }

    int status(GObject* message) override {
        return static_cast<int>(soup_message_get_status(soupMessage(message)));
    }

    std::vector<HttpHeader> responseHeaders(GObject* message) override {
        std::vector<HttpHeader> headers;
        // The callback runs before foreach returns, so pointing it at the local vector is sound.
        // Repeated headers stay separate entries.
        soup_message_headers_foreach(
            soup_message_get_response_headers(soupMessage(message)),
            [](const char* name, const char* value, gpointer out) {
                static_cast<std::vector<HttpHeader>*>(out)->push_back({name, value});
            },
            &headers);
        return headers;
    }
};

}  // namespace
}  // namespace qv

// The program finds the backend by this name, through GModule.
extern "C" __attribute__((visibility("default"))) qv::HttpBackend* qv_http_backend(unsigned abi) {
    // A version mismatch yields null.
    if (abi != qv::kHttpBackendAbi) return nullptr;
    static qv::SoupHttpBackend backend;
    return &backend;
}
