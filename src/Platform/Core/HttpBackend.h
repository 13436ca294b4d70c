#pragma once

#include <gio/gio.h>

#include <string>
#include <vector>

#include "Platform/Core/LoadableModule.h"

namespace qv {

struct HttpHeader;

// What the HTTP module gives: libsoup and the dozen libraries it brings (Kerberos, SQLite, the
// public suffix list...) cost every start-up, though a session that never talks to a server
// needs none of them, so they are loaded with the first request. Each call is libsoup's own of
// the same name; sessions and messages are plain GObjects here. Main thread only.
class HttpBackend {
public:
    virtual ~HttpBackend() = default;
    // (transfer full)
    virtual GObject* newSession() = 0;
    // The address parsed as libsoup reads one; null when it is not an address. (transfer full)
    virtual GUri* parseUri(const char* url) = 0;
    // (transfer full)
    virtual GObject* newMessage(const char* method, GUri* uri) = 0;
    virtual void appendRequestHeader(GObject* message, const char* name, const char* value) = 0;
    virtual void setRequestBody(GObject* message, const char* contentType, GBytes* body) = 0;
    virtual void forbidRedirects(GObject* message) = 0;
    virtual void sendAsync(GObject* session, GObject* message, GCancellable* cancellable,
                           GAsyncReadyCallback callback, gpointer data) = 0;
    // The body's stream (transfer full), or null with `error` set.
    virtual GInputStream* sendFinish(GObject* session, GAsyncResult* result, GError** error) = 0;
    virtual int status(GObject* message) = 0;
    virtual std::vector<HttpHeader> responseHeaders(GObject* message) = 0;
};

inline constexpr const char* kHttpBackendEntry = "qv_http_backend";
inline constexpr unsigned kHttpBackendAbi = 1;

namespace http_module {

const ModuleSpec& spec();

// The backend, loaded by the first call; null, with the reason, when the module cannot be
// loaded.
const modules::Loaded<HttpBackend>& shared();

}  // namespace http_module
}  // namespace qv
