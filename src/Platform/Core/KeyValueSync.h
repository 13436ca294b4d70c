#pragma once

#include "Platform/Core/GObjectPtr.h"

#include <sigc++/signal.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

typedef struct _GFile GFile;
typedef struct _GFileMonitor GFileMonitor;

namespace qv {

class BackgroundFileWriter;

// A small key-value store shared between the user's machines. Values are opaque bytes; keys are
// plain names chosen by the application. Used on the main thread.
class KeyValueSync {
public:
    virtual ~KeyValueSync() = default;

    // Whether the user has a store to sync with at all.
    virtual bool hasIdentity() const = 0;
    virtual std::optional<std::string> data(const std::string& key) const = 0;
    // Replaces the value, best effort: a failure is printed, and the folder store keeps it.
    virtual void setData(const std::string& key, std::string value) = 0;
    // Starts watching for changes made elsewhere, when it can.
    virtual void synchronize() = 0;
    // Where the values are kept, for the user to see; empty when there is no such place.
    virtual std::filesystem::path location() const { return {}; }

    // Emitted on the main thread when another machine changed a value.
    sigc::signal<void()>& signalExternalChange() { return signalExternalChange_; }

protected:
    sigc::signal<void()> signalExternalChange_;
};

// One JSON file per key in a folder the user's own file sync tool shares between machines. The
// user counts as signed in while the folder exists, belongs to them and nobody else may write it:
// its values decide which repositories the agent commits to.
//
// Values are written off the main thread, each key's file on a background writer of its own; a
// failed write is printed and kept as lastError(). The main thread never waits for a writer: a
// value still on its way reads as what was written, and a change reported meanwhile is looked
// at once the write has landed.
class FolderKeyValueSync : public KeyValueSync {
public:
    // `beforeWrite` runs on the writer thread before each write (tests hold a write there).
    explicit FolderKeyValueSync(std::filesystem::path folder,
                                std::function<void()> beforeWrite = {});
    ~FolderKeyValueSync() override;
    FolderKeyValueSync(const FolderKeyValueSync&) = delete;
    FolderKeyValueSync& operator=(const FolderKeyValueSync&) = delete;

    // $QV_SYNC_DIR when set, else the data folder's "Sync" (which may not exist).
    static std::filesystem::path defaultFolder();

    bool hasIdentity() const override;
    std::optional<std::string> data(const std::string& key) const override;
    void setData(const std::string& key, std::string value) override;
    void synchronize() override;
    std::filesystem::path location() const override { return folder_; }

    const std::filesystem::path& folder() const { return folder_; }

    // Blocks until every value set so far is on disk (or failed to be).
    void flush();
    // The latest failed write of any key, or nothing when the last write of each succeeded.
    std::optional<std::string> lastError() const;

    // Every file name the folder's watch reports, once the report has been dealt with. The watch
    // reports in order, so tests that drop a file of their own in the folder learn from it that
    // every report before it is done with, however slow the machine.
    sigc::signal<void(const std::string&)>& signalFileReported() { return fileReported_; }

private:
    static void onMonitorEvent(GFileMonitor* monitor, GFile* file, GFile* other, int event,
                               void* self);
    void fileChanged(const std::string& fileName);
    std::optional<std::filesystem::path> fileFor(const std::string& key) const;

    std::filesystem::path folder_;
    std::function<void()> beforeWrite_;
    std::map<std::string, std::unique_ptr<BackgroundFileWriter>> writers_;
    gobj::Ptr<GFileMonitor> monitor_;
    unsigned long handler_ = 0;
    // What we last wrote or reported per key, so our own writes never come back as changes.
    std::map<std::string, std::string> lastKnown_;
    // Keys whose file changed while a write of ours to it was under way.
    std::set<std::string> recheck_;
    sigc::signal<void(const std::string&)> fileReported_;
};

// Test double: values live in memory; another machine is played by receiveExternalChange().
class InMemoryKeyValueSync : public KeyValueSync {
public:
    bool hasIdentity() const override { return signedIn_; }
    std::optional<std::string> data(const std::string& key) const override;
    void setData(const std::string& key, std::string value) override;
    void synchronize() override { ++synchronizeCalls_; }

    void setSignedIn(bool signedIn) { signedIn_ = signedIn; }
    // Stores the value as another machine would, then announces the change.
    void receiveExternalChange(const std::string& key, std::string value);

    int writes() const { return writes_; }
    int synchronizeCalls() const { return synchronizeCalls_; }

private:
    bool signedIn_ = true;
    std::map<std::string, std::string> values_;
    int writes_ = 0;
    int synchronizeCalls_ = 0;
};

}  // namespace qv
