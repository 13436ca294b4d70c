#pragma once

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Core/KeyValueSync.h"
#include "Support/RunUntilDone.h"

namespace qv::test {

// Drops a file of the test's own into `folder` (one no store takes as a value) and waits until
// the watch of each of `stores` has reported it. Each watch reports in order, so by then every
// report of what landed in the folder before has been dealt with: a change that must not be
// seen would have been seen.
inline bool watchesCaughtUp(const std::filesystem::path& folder,
                            std::initializer_list<FolderKeyValueSync*> stores) {
    static int markers = 0;
    const std::string name = "caught-up-" + std::to_string(++markers) + ".txt";
    std::vector<std::shared_ptr<bool>> seen;
    std::vector<sigc::connection> connections;
    for (FolderKeyValueSync* store : stores) {
        auto flag = std::make_shared<bool>(false);
        seen.push_back(flag);
        connections.push_back(
            store->signalFileReported().connect([flag, name](const std::string& reported) {
                if (reported == name) *flag = true;
            }));
    }
    std::ofstream(folder / name) << "marker\n";
    const bool caughtUp = waitFor(
        [&] {
            for (const auto& flag : seen) {
                if (!*flag) return false;
            }
            return true;
        },
        "the folder watch to report " + name);
    for (sigc::connection& connection : connections) connection.disconnect();
    return caughtUp;
}

}  // namespace qv::test
