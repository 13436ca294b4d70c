#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

namespace qv {

// Decides whether this copy of the application may replace itself. Only a folder installation
// (<root>/bin/quorvane beside the marker <root>/.quorvane-install) in folders the user owns
// qualifies; package-managed copies and build trees are never touched.
class InstallLocator {
public:
    static constexpr const char* kMarkerName = ".quorvane-install";

    // The installed folder of the running program, or nullopt when it must not update itself.
    static std::optional<std::string> selfInstallRoot();

    // The same decision for a program path and user id.
    static std::optional<std::string> installRootFor(const std::string& programPath, uid_t uid);
};

}  // namespace qv
