/*
 * Holds all preferences in one in-memory key file and hands a full text copy of it to a background
 * writer after every change. Getters read memory only, so a value just set is visible before it
 * reaches the disk. Setters update the key file, queue the text and then emit the key, in that
 * order, so a listener already reads the new value.
 */
#include "Platform/Core/Preferences.h"

#include <glib.h>

#include "Platform/Core/BackgroundFileWriter.h"
#include "Platform/Core/Paths.h"

namespace qv {

namespace {
constexpr const char* kGroup = "Quorvane";
}

Preferences::Preferences(std::filesystem::path file)
    : file_(std::move(file)),
      keys_(g_key_file_new()),
      writer_(std::make_unique<BackgroundFileWriter>(file_, "preferences")) {
    // A missing or damaged file reads as no preferences; the next change rewrites it.
    g_key_file_load_from_file(keys_, file_.c_str(), G_KEY_FILE_NONE, nullptr);
}

// The writer goes first and writes what is still pending.
Preferences::~Preferences() {
    writer_.reset();
    g_key_file_free(keys_);
}

void Preferences::flush() { writer_->flush(); }

std::filesystem::path Preferences::defaultFile() { return paths::configDir() / "preferences.ini"; }

std::optional<std::string> Preferences::string(const std::string& key) const {
    gchar* value = g_key_file_get_string(keys_, kGroup, key.c_str(), nullptr);
    if (value == nullptr) return std::nullopt;
    std::string out(value);
    g_free(value);
    return out;
}

// FALSE alone cannot tell a stored false from a missing key or text that is no boolean, so the
// error decides: both of those give nullopt.
std::optional<bool> Preferences::boolean(const std::string& key) const {
    GError* error = nullptr;
    gboolean value = g_key_file_get_boolean(keys_, kGroup, key.c_str(), &error);
    if (error != nullptr) {
        g_error_free(error);
        return std::nullopt;
    }
    return value != FALSE;
}

// As with boolean(), the error separates a stored 0 from a missing or unreadable value.
std::optional<double> Preferences::number(const std::string& key) const {
    GError* error = nullptr;
    double value = g_key_file_get_double(keys_, kGroup, key.c_str(), &error);
    if (error != nullptr) {
        g_error_free(error);
        return std::nullopt;
    }
    return value;
}

void Preferences::setString(const std::string& key, const std::string& value) {
    g_key_file_set_string(keys_, kGroup, key.c_str(), value.c_str());
    save();
    changed_.emit(key);
}

void Preferences::setBoolean(const std::string& key, bool value) {
    g_key_file_set_boolean(keys_, kGroup, key.c_str(), value);
    save();
    changed_.emit(key);
}

void Preferences::setNumber(const std::string& key, double value) {
    g_key_file_set_double(keys_, kGroup, key.c_str(), value);
    save();
    changed_.emit(key);
}

void Preferences::remove(const std::string& key) {
    // A key that was not there changes nothing, so it causes neither a write nor a signal.
    if (g_key_file_remove_key(keys_, kGroup, key.c_str(), nullptr)) {
        save();
        changed_.emit(key);
    }
}

void Preferences::save() {
    // The key file is not thread-safe: its text is taken here and written there.
    gsize length = 0;
    gchar* data = g_key_file_to_data(keys_, &length, nullptr);
    // The capture copies the text as the lambda is made, so `data` can be freed before the writer
    // calls it.
    writer_->submit([text = std::string(data, length)] { return text; }, false);
    g_free(data);
}

}  // namespace qv
