#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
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
// controller only, and the composition root (the run's services among it) not at all.
const std::regex& seamRule() {
    static const std::regex rule(R"re(^\s*#\s*include\s*"(Services/|Engine/|Providers/|App/))re");
    return rule;
}

// What a widget may take from Platform/Core: text helpers, ids and dates, the owning wrappers of
// C memory and the main-loop timer. Nothing that waits, runs or reaches outside the process: that
// is its controller's work.
const std::regex& platformRule() {
    static const std::regex rule(
        R"re(^\s*#\s*include\s*"Platform/(?!Core/(Text|Uuid|Date|GObjectPtr|TimeoutSource)\.h"))re");
    return rule;
}

// The first header matching `forbidden` that `file` reaches through `#include "..."` lines, as
// the chain that reaches it ("a.h -> b.h -> Engine/X.h"); empty when none does. Includes are
// resolved against `root`; one that names no file there (a system or generated header) is not
// followed, and each file is read once, so cycles end.
std::string forbiddenReach(const std::filesystem::path& root, const std::string& file,
                           const std::regex& forbidden) {
    static const std::regex include(R"re(^\s*#\s*include\s*"([^"]+)")re");
    std::map<std::string, std::string> cameFrom{{file, ""}};
    std::deque<std::string> queue{file};
    while (!queue.empty()) {
        const std::string current = queue.front();
        queue.pop_front();
        std::ifstream in(root / current);
        std::string line;
        while (std::getline(in, line)) {
            std::smatch match;
            if (!std::regex_search(line, match, include)) continue;
            const std::string target = match[1];
            if (cameFrom.count(target)) continue;
            cameFrom[target] = current;
            if (std::regex_search("#include \"" + target + "\"", forbidden)) {
                std::string chain = target;
                for (std::string at = current; !at.empty(); at = cameFrom[at]) {
                    chain = at + " -> " + chain;
                }
                return chain;
            }
            if (std::filesystem::is_regular_file(root / target)) queue.push_back(target);
        }
    }
    return "";
}

// Each file under `root`/`folder` and what it reaches past the seam, for those that do.
std::map<std::string, std::string> reachingPastTheSeam(const std::filesystem::path& root,
                                                       const std::string& folder) {
    std::map<std::string, std::string> found;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root / folder)) {
        if (!entry.is_regular_file()) continue;
        const auto extension = entry.path().extension();
        if (extension != ".h" && extension != ".cpp") continue;
        const std::string file = std::filesystem::relative(entry.path(), root).string();
        std::string chain = forbiddenReach(root, file, seamRule());
        if (!chain.empty()) found[file] = std::move(chain);
    }
    return found;
}

}  // namespace

// Screens reach the stores, the engine and the backends only through their controllers, so
// each screen's logic stays in one place that runs without a display.
TEST(ViewSeam, ViewsIncludeNoServiceEngineProviderOrCompositionRoot) {
    const auto offenders = includesMatching(qv::test::sourceDir() / "src" / "Views", seamRule());
    std::string list;
    for (const auto& line : offenders) list += "\n  " + line;
    EXPECT_TRUE(offenders.empty()) << "views that reach past their controllers:" << list;
}

TEST(ViewSeam, WidgetsTakeFromPlatformCoreOnlyValuesAndWrappers) {
    const auto src = qv::test::sourceDir() / "src";
    std::string list;
    for (const auto* folder : {"Views", "DesignSystem/Components"}) {
        for (const auto& line : includesMatching(src / folder, platformRule())) {
            list += "\n  " + std::string(folder) + "/" + line;
        }
    }
    EXPECT_TRUE(list.empty()) << "widgets that reach past the allowed platform headers:" << list;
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

TEST(ViewSeam, ThePlatformRuleLetsOnlyTheListedHeadersThrough) {
    const struct {
        const char* line;
        bool allowed;
    } cases[] = {
        {"#include \"Platform/Core/Text.h\"", true},
        {"#include \"Platform/Core/GObjectPtr.h\"", true},
        {"#include \"Platform/Core/TimeoutSource.h\"", true},
        {"#include \"Platform/Core/Async.h\"", false},
        {"#include \"Platform/Core/Task.h\"", false},
        {"#include \"Platform/Core/TextBuffer.h\"", false},
        {"#include \"Platform/Ui/Text.h\"", false},
        {"#include \"Controllers/Shared/Text.h\"", true},
    };
    for (const auto& each : cases) {
        EXPECT_EQ(!std::regex_search(std::string(each.line), platformRule()), each.allowed)
            << each.line;
    }
}

// A header a view includes brings in everything it includes in turn: a controller's header that
// includes the engine hands the engine to every view that includes the controller.
TEST(ViewSeam, NoViewReachesTheCoreThroughAHeader) {
    const auto reaching = reachingPastTheSeam(qv::test::sourceDir() / "src", "Views");
    std::string chains;
    for (const auto& [file, chain] : reaching) chains += "\n  " + chain;
    EXPECT_TRUE(reaching.empty()) << "views that reach past their controllers:" << chains;
}

TEST(ViewSeam, TheWalkFollowsHeadersAndEndsOnCycles) {
    const auto root = std::filesystem::temp_directory_path() /
                      ("qv-view-closure-probe-" + std::to_string(::getpid()));
    const std::map<std::string, std::string> files = {
        {"Views/Direct.cpp", "#include \"Engine/AgentEngine.h\"\n"},
        {"Views/TwoHops.cpp", "#include <gtkmm.h>\n#include \"Controllers/A.h\"\n"},
        {"Controllers/A.h", "#include \"Controllers/B.h\"\n"},
        {"Controllers/B.h", "#include \"Services/Store.h\"\n"},
        {"Views/Commented.cpp", "// #include \"Controllers/B.h\"\n"},
        {"Views/Cycle.h", "#include \"Views/CycleOther.h\"\n"},
        {"Views/CycleOther.h", "#include \"Views/Cycle.h\"\n#include \"Missing/None.h\"\n"},
        {"Views/Context.h", "#include \"App/ScreenContext.h\"\n"},
    };
    for (const auto& [name, text] : files) {
        std::filesystem::create_directories((root / name).parent_path());
        std::ofstream(root / name) << text;
    }
    const auto reaching = reachingPastTheSeam(root, "Views");
    std::filesystem::remove_all(root);
    const std::map<std::string, std::string> expected = {
        {"Views/Direct.cpp", "Views/Direct.cpp -> Engine/AgentEngine.h"},
        {"Views/TwoHops.cpp",
         "Views/TwoHops.cpp -> Controllers/A.h -> Controllers/B.h -> Services/Store.h"},
        {"Views/Context.h", "Views/Context.h -> App/ScreenContext.h"},
    };
    EXPECT_EQ(reaching, expected);
}
