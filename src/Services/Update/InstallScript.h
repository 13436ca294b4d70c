#pragma once

#include <string>
#include <string_view>

namespace qv {

// The shell script that swaps in a new version once the application has quit. It runs as its own
// process, outlives the application and logs everything it does to its log file.
class InstallScript {
public:
    // Wraps a path in single quotes; a quote inside becomes '\''.
    static std::string shellQuote(std::string_view path);

    // The script text: waits for `pid` to end, stages a copy of `stagedApp` beside `destination`,
    // swaps it in keeping a ".qv-bak" backup, relaunches bin/quorvane and deletes itself. When any
    // step of the swap fails it puts the backup back and relaunches the old version.
    static std::string text(std::string_view stagedApp, std::string_view destination, int pid,
                            std::string_view logPath);

    static std::string scriptName(int pid);
    static std::string logName(int pid);
};

}  // namespace qv
