/*
 * Routes GLib's structured log through one process-wide writer, which adds errors, criticals and
 * warnings to the list of the live capture and passes every entry on to the default writer. The
 * constructor creates that global list and the destructor deletes it; in between captures the
 * pointer is null and nothing is collected.
 */
#include "Support/LogCapture.h"

#include <glib.h>

#include <cstring>
#include <mutex>

namespace qv::test {

namespace {

// Guards both the pointer and the list behind it, since GLib calls the writer on whichever thread
// logs.
std::mutex gMutex;
std::vector<std::string>* gSink = nullptr;

GLogWriterOutput write(GLogLevelFlags level, const GLogField* fields, gsize count, gpointer) {
    if ((level & (G_LOG_LEVEL_ERROR | G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING)) != 0) {
        std::string domain;
        std::string message;
        for (gsize i = 0; i < count; ++i) {
            const auto* value = static_cast<const char*>(fields[i].value);
            // GLib gives length -1 for nul-terminated strings; a field with a positive length may
            // lack the terminator strcmp needs.
            if (value == nullptr || fields[i].length > 0) continue;
            if (std::strcmp(fields[i].key, "GLIB_DOMAIN") == 0) domain = value;
            if (std::strcmp(fields[i].key, "MESSAGE") == 0) message = value;
        }
        std::lock_guard lock(gMutex);
        if (gSink != nullptr) gSink->push_back(domain + ": " + message);
    }
    return g_log_writer_default(level, fields, count, nullptr);
}

}  // namespace

LogCapture::LogCapture() {
    // GLib takes one writer per process: installed once, it reports to whichever capture is on.
    static const bool installed = [] {
        g_log_set_writer_func(write, nullptr, nullptr);
        return true;
    }();
    (void)installed;
    std::lock_guard lock(gMutex);
    gSink = new std::vector<std::string>();
}

LogCapture::~LogCapture() {
    std::lock_guard lock(gMutex);
    delete gSink;
    gSink = nullptr;
}

std::vector<std::string> LogCapture::messages() const {
    std::lock_guard lock(gMutex);
    // Copied under the lock, so callers can walk the result while other threads log.
    return gSink != nullptr ? *gSink : std::vector<std::string>();
}

bool LogCapture::mentions(const std::string& part) const {
    // messages() takes the mutex itself, and it is not recursive, so it must not be held here.
    for (const std::string& message : messages()) {
        if (message.find(part) != std::string::npos) return true;
    }
    return false;
}

}  // namespace qv::test
