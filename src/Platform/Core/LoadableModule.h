#pragma once

#include <expected>
#include <optional>
#include <string>
#include <vector>

namespace qv {

// A module of this program's own that links a library only some sessions use (WebKit, libarchive,
// libcanberra), so that starting never pays for loading it. The program opens it on first use and
// knows it by the build ID recorded when both were built.
struct ModuleSpec {
    // How texts name it: "web module".
    const char* what;
    // Its file, beside the programs in a build folder and in <libdir>/quorvane when installed.
    const char* fileName;
    // An environment variable that names the file in place of those places, for tests; or null.
    const char* pathVariable;
    // Its one entry point: a function that takes `abi` and gives the module's object, or null when
    // it was built for another.
    const char* entry;
    unsigned abi;
    // The build ID of the module built with this program.
    const char* buildId;
};

namespace modules {

// Why the file at `path` cannot be loaded as this build's module, or nothing when it can: it must
// be a regular file (looked at without blocking), whole, and of the recorded build ID.
std::optional<std::string> check(const ModuleSpec& spec, const std::string& path);

// The module's entry point, from the very file that check() passed; the module then stays loaded
// for the process. Each call afresh.
std::expected<void*, std::string> openEntry(const ModuleSpec& spec, const std::string& path);

// Where the module is looked for: the file the environment variable names when it is set, else
// beside the program, else in the installed library folder.
std::vector<std::string> candidatePaths(const ModuleSpec& spec);

template <class T>
struct Loaded {
    // Null when the module could not be loaded; then `error` says why.
    T* object = nullptr;
    std::string error;
};

template <class T>
Loaded<T> load(const ModuleSpec& spec, const std::string& path) {
    auto entry = openEntry(spec, path);
    if (!entry) return {nullptr, entry.error()};
    T* object = reinterpret_cast<T* (*)(unsigned)>(*entry)(spec.abi);
    if (object == nullptr) return {nullptr, path + ": built for another version of Quorvane"};
    return {object, {}};
}

// The first of candidatePaths() that loads, or why none did.
template <class T>
Loaded<T> loadFirst(const ModuleSpec& spec) {
    std::string errors;
    for (const std::string& path : candidatePaths(spec)) {
        Loaded<T> loaded = load<T>(spec, path);
        if (loaded.object != nullptr) return loaded;
        errors += (errors.empty() ? "" : "; ") + loaded.error;
    }
    if (errors.empty()) errors = std::string("The ") + spec.what + " was not found.";
    return {nullptr, errors};
}

}  // namespace modules
}  // namespace qv
