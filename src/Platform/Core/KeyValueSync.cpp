#include "Platform/Core/KeyValueSync.h"

#include "Platform/Core/BackgroundFileWriter.h"
#include "Platform/Core/Files.h"
#include "Platform/Core/Paths.h"

#include <gio/gio.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace qv {
namespace {

constexpr const char* kSuffix = ".json";
constexpr std::size_t kMaxValueBytes = 8 * 1024 * 1024;

bool endsWith(const std::string& s, std::string_view suffix) {
    return s.size() >= suffix.size() &&
           s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Owned by the user and not writable by group or others: anyone else who could write here could
// choose the user's sites and switch on committing without approval.
bool privateToUser(const struct stat& st) {
    return st.st_uid == ::getuid() && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

}  // namespace

FolderKeyValueSync::FolderKeyValueSync(fs::path folder, std::function<void()> beforeWrite)
    : folder_(std::move(folder)), beforeWrite_(std::move(beforeWrite)) {
    synchronize();
}

FolderKeyValueSync::~FolderKeyValueSync() {
    if (monitor_ && handler_ != 0) g_signal_handler_disconnect(monitor_.get(), handler_);
    if (monitor_) g_file_monitor_cancel(monitor_.get());
    // The writers finish what is pending as they go.
    writers_.clear();
}

void FolderKeyValueSync::flush() {
    for (auto& [key, writer] : writers_) writer->flush();
}

std::optional<std::string> FolderKeyValueSync::lastError() const {
    for (const auto& [key, writer] : writers_) {
        if (auto failed = writer->lastError()) return "Sync could not be saved: " + *failed;
    }
    return std::nullopt;
}

fs::path FolderKeyValueSync::defaultFolder() {
    if (const char* dir = g_getenv("QV_SYNC_DIR"); dir != nullptr && *dir != '\0') return dir;
    return paths::dataDir() / "Sync";
}

bool FolderKeyValueSync::hasIdentity() const {
    struct stat st {};
    // A link to the folder a sync tool shares is fine; what it points to must be private.
    if (::stat(folder_.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    return privateToUser(st);
}

std::optional<fs::path> FolderKeyValueSync::fileFor(const std::string& key) const {
    if (key.empty() || key.front() == '.' || key.find('/') != std::string::npos)
        return std::nullopt;
    return folder_ / (key + kSuffix);
}

std::optional<std::string> FolderKeyValueSync::data(const std::string& key) const {
    // A value of ours still on its way is the value: it replaces whatever the file holds now,
    // and the disk is never waited for here.
    if (auto writer = writers_.find(key); writer != writers_.end() && writer->second->writing()) {
        if (auto known = lastKnown_.find(key); known != lastKnown_.end()) return known->second;
    }
    auto file = fileFor(key);
    if (!file || !hasIdentity()) return std::nullopt;
    struct stat st {};
    if (::lstat(file->c_str(), &st) != 0 || !S_ISREG(st.st_mode) || !privateToUser(st)) {
        return std::nullopt;
    }
    auto content = files::read(*file, kMaxValueBytes);
    if (!content) return std::nullopt;
    return std::move(*content);
}

void FolderKeyValueSync::setData(const std::string& key, std::string value) {
    auto file = fileFor(key);
    if (!file || !hasIdentity()) return;
    std::unique_ptr<BackgroundFileWriter>& writer = writers_[key];
    if (!writer) {
        writer = std::make_unique<BackgroundFileWriter>(*file, "sync");
        // A change reported while our write was under way is looked at once it has landed.
        writer->signalSettled().connect([this, key] {
            if (recheck_.erase(key) > 0) fileChanged(key + kSuffix);
        });
    }
    // Known before it lands, so that the folder's change event for our own write is no news.
    lastKnown_[key] = value;
    writer->submit(
        [value = std::move(value), hook = beforeWrite_] {
            if (hook) hook();
            return value;
        },
        false);
}

void FolderKeyValueSync::synchronize() {
    if (monitor_ || !hasIdentity()) return;
    GFile* dir = g_file_new_for_path(folder_.c_str());
    GFileMonitor* monitor =
        g_file_monitor_directory(dir, G_FILE_MONITOR_WATCH_MOVES, nullptr, nullptr);
    g_object_unref(dir);
    if (monitor == nullptr) return;
    monitor_ = gobj::adopt(monitor);  // (transfer full)
    handler_ =
        g_signal_connect(monitor, "changed", G_CALLBACK(&FolderKeyValueSync::onMonitorEvent), this);
}

void FolderKeyValueSync::onMonitorEvent(GFileMonitor*, GFile* file, GFile* other, int event,
                                        void* self) {
    auto* sync = static_cast<FolderKeyValueSync*>(self);
    // An atomic write by another machine's sync tool arrives as a rename onto the key's file.
    GFile* subject = event == G_FILE_MONITOR_EVENT_RENAMED ? other : file;
    if (subject == nullptr) return;
    switch (event) {
        case G_FILE_MONITOR_EVENT_CHANGES_DONE_HINT:
        case G_FILE_MONITOR_EVENT_CREATED:
        case G_FILE_MONITOR_EVENT_RENAMED:
        case G_FILE_MONITOR_EVENT_MOVED_IN:
            break;
        default:
            return;
    }
    char* name = g_file_get_basename(subject);
    std::string fileName = name ? name : "";
    g_free(name);
    sync->fileChanged(fileName);
    sync->fileReported_.emit(fileName);
}

void FolderKeyValueSync::fileChanged(const std::string& fileName) {
    if (!endsWith(fileName, kSuffix) || fileName.front() == '.') return;
    std::string key = fileName.substr(0, fileName.size() - std::string_view(kSuffix).size());
    if (auto writer = writers_.find(key); writer != writers_.end() && writer->second->writing()) {
        // Most likely our own write landing; either way the file is read once the writer is
        // done, never waited for on the main thread.
        recheck_.insert(key);
        return;
    }
    auto content = data(key);
    if (!content) return;
    auto known = lastKnown_.find(key);
    if (known != lastKnown_.end() && known->second == *content) return;
    lastKnown_[key] = *content;
    signalExternalChange_.emit();
}

std::optional<std::string> InMemoryKeyValueSync::data(const std::string& key) const {
    auto it = values_.find(key);
    if (it == values_.end()) return std::nullopt;
    return it->second;
}

void InMemoryKeyValueSync::setData(const std::string& key, std::string value) {
    ++writes_;
    values_[key] = std::move(value);
}

void InMemoryKeyValueSync::receiveExternalChange(const std::string& key, std::string value) {
    values_[key] = std::move(value);
    signalExternalChange_.emit();
}

}  // namespace qv
