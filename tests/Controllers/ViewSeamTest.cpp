#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include <unistd.h>

#include "Support/SourceDir.h"

namespace {

// Every file under `folder` that includes a header matching `forbidden`, as "file: include".
std::vector<std::string> includesMatching(const std::filesystem::path& folder,
                                          const std::regex& forbidden) {
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        if (!entry.is_regular_file()) continue;
        const auto extension = entry.path().extension();
        if (extension != ".h" && extension != ".cpp") continue;
        std::ifstream in(entry.path());
        std::string line;
        while (std::getline(in, line)) {
            std::smatch match;
            if (std::regex_search(line, match, forbidden)) {
                found.push_back(std::filesystem::relative(entry.path(), folder).string() + ": " +
                                line);
            }
        }
    }
    return found;
}

// What a view may not include: it reaches stores, the engine and the backends through its
// controller only.
const std::regex& seamRule() {
    static const std::regex rule(
        R"re(^\s*#\s*include\s*"(Services/|Engine/|Providers/|Controllers/ScreenContext\.h))re");
    return rule;
}

}  // namespace

// Screens reach the stores, the engine and the backends only through their controllers, so
// each screen's logic stays in one place that runs without a display.
TEST(ViewSeam, ViewsIncludeNoServiceEngineProviderOrScreenContext) {
    const auto offenders =
        includesMatching(qv::test::sourceDir() / "src" / "Views", seamRule());
    std::string list;
    for (const auto& line : offenders) list += "\n  " + line;
    EXPECT_TRUE(offenders.empty()) << "views that reach past their controllers:" << list;
}

TEST(ViewSeam, TheRuleSeesAnInclude) {
    const auto folder = std::filesystem::temp_directory_path() /
                        ("qv-view-seam-probe-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder / "Shell");
    std::ofstream(folder / "Shell" / "Probe.cpp")
        << "#include \"Views/Shared/Sheet.h\"\n  #include \"Engine/AgentEngine.h\"\n";
    std::ofstream(folder / "Shell" / "Probe.h") << "// #include \"Services/X.h\" in a comment\n";
    const auto offenders = includesMatching(folder, seamRule());
    std::filesystem::remove_all(folder);
    ASSERT_EQ(offenders.size(), 1u);
    EXPECT_NE(offenders[0].find("Engine/AgentEngine.h"), std::string::npos);
}
