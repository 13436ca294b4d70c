#pragma once

#include <sigc++/signal.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

typedef struct _GKeyFile GKeyFile;

namespace qv {

class BackgroundFileWriter;

// View preferences in a key file, written whole on every change, off the main thread (a change
// can come with each keystroke). Keys are dotted names such as
// "shell.destination".
class Preferences {
public:
    explicit Preferences(std::filesystem::path file);
    ~Preferences();
    Preferences(const Preferences&) = delete;
    Preferences& operator=(const Preferences&) = delete;

    // $XDG_CONFIG_HOME/Quorvane/preferences.ini
    static std::filesystem::path defaultFile();

    std::optional<std::string> string(const std::string& key) const;
    std::optional<bool> boolean(const std::string& key) const;
    std::optional<double> number(const std::string& key) const;

    void setString(const std::string& key, const std::string& value);
    void setBoolean(const std::string& key, bool value);
    void setNumber(const std::string& key, double value);
    void remove(const std::string& key);

    // Blocks until every change so far is on disk.
    void flush();

    // Emitted with the key after each change.
    sigc::signal<void(const std::string&)>& signalChanged() { return changed_; }

private:
    void save();
    std::filesystem::path file_;
    GKeyFile* keys_;
    std::unique_ptr<BackgroundFileWriter> writer_;
    sigc::signal<void(const std::string&)> changed_;
};

}  // namespace qv
