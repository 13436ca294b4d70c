#include "Services/Editor/VSCodeBridge.h"

#include "Platform/Core/Process.h"

#include <gio/gio.h>
#include <unistd.h>

namespace qv {

const std::vector<std::string>& VSCodeBridge::candidatePaths() {
    static const std::vector<std::string> paths = {"/usr/local/bin/code", "/usr/bin/code",
                                                   "/snap/bin/code"};
    return paths;
}

std::optional<std::string> VSCodeBridge::cliPath() {
    for (const auto& path : candidatePaths()) {
        if (g_file_test(path.c_str(), G_FILE_TEST_IS_REGULAR) &&
            ::access(path.c_str(), X_OK) == 0) {
            return path;
        }
    }
    return std::nullopt;
}

bool VSCodeBridge::open(const std::string& folder) {
    if (auto cli = cliPath()) {
        ProcessOptions options;
        options.argv = {*cli, folder};
        return process::spawnDetached(options).has_value();
    }
    GFile* file = g_file_new_for_path(folder.c_str());
    char* uri = g_file_get_uri(file);
    gboolean ok = g_app_info_launch_default_for_uri(uri, nullptr, nullptr);
    g_free(uri);
    g_object_unref(file);
    return ok;
}

}  // namespace qv
