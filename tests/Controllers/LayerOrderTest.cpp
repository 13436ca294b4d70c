#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include <unistd.h>

#include "Support/SourceDir.h"

namespace {

// The layers of src/ from the bottom up, as docs/architecture.md lists them: a file includes
// only its own layer and the ones before it.
constexpr std::string_view kLayers[] = {
    "Platform/Core", "Models",       "Services",    "Providers",
    "Engine",        "DesignSystem", "Controllers", "DesignSystem/Components",
    "Web",           "Views",        "App",         "main.cpp"};

// Code the program loads at run time. Each sits on a layer and includes what that layer may;
// nothing outside it includes it, since the program reaches it only through its loader.
struct LoadedModule {
    std::string_view folder;
    std::string_view sitsOn;
};
constexpr LoadedModule kModules[] = {{"Modules", "Services"}, {"Web/Module", "Web"}};

struct Place {
    std::string folder;
    std::size_t rank = 0;
    bool module = false;
};

bool within(std::string_view path, std::string_view folder) {
    return path == folder ||
           (path.size() > folder.size() && path.starts_with(folder) && path[folder.size()] == '/');
}

std::size_t rankOf(std::string_view layer) {
    for (std::size_t i = 0; i < std::size(kLayers); ++i) {
        if (kLayers[i] == layer) return i;
    }
    ADD_FAILURE() << "no layer " << layer;
    return 0;
}

// The deepest layer or module holding `path` (relative to src/); none for a folder not listed.
std::optional<Place> placeOf(std::string_view path) {
    std::optional<Place> best;
    auto consider = [&](std::string_view folder, std::size_t rank, bool module) {
        if (!within(path, folder)) return;
        if (best && best->folder.size() >= folder.size()) return;
        best = Place{std::string(folder), rank, module};
    };
    for (std::size_t i = 0; i < std::size(kLayers); ++i) consider(kLayers[i], i, false);
    for (const LoadedModule& module : kModules) {
        consider(module.folder, rankOf(module.sitsOn), true);
    }
    return best;
}

// Each include under `root` that breaks the order, as "file: include (why)".
std::vector<std::string> outOfOrder(const std::filesystem::path& root) {
    static const std::regex include(R"re(^\s*#\s*include\s*"([^"]+)")re");
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        if (!entry.is_regular_file()) continue;
        const auto extension = entry.path().extension();
        if (extension != ".h" && extension != ".cpp") continue;
        const std::string file = std::filesystem::relative(entry.path(), root).string();
        const auto from = placeOf(file);
        if (!from) {
            found.push_back(file + ": in no layer");
            continue;
        }
        std::ifstream in(entry.path());
        std::string line;
        while (std::getline(in, line)) {
            std::smatch match;
            if (!std::regex_search(line, match, include)) continue;
            const std::string target = match[1];
            const auto to = placeOf(target);
            if (!to) {
                // A generated or third-party header; one in src/ must belong somewhere.
                if (std::filesystem::exists(root / target)) {
                    found.push_back(file + ": " + target + " (in no layer)");
                }
                continue;
            }
            if (to->module && to->folder != from->folder) {
                found.push_back(file + ": " + target + " (a loaded module)");
            } else if (to->rank > from->rank) {
                found.push_back(file + ": " + target + " (" + to->folder + " comes after " +
                                from->folder + ")");
            }
        }
    }
    return found;
}

}  // namespace

// Each layer builds on the ones before it only, so a lower one compiles, links and is tested
// without the ones after it (the core without a display, the program without WebKit).
TEST(LayerOrder, EachFileIncludesOnlyItsLayerAndTheOnesBefore) {
    const auto found = outOfOrder(qv::test::sourceDir() / "src");
    std::string list;
    for (const auto& line : found) list += "\n  " + line;
    EXPECT_TRUE(found.empty()) << "includes against the layer order:" << list;
}

TEST(LayerOrder, TheCheckSeesEachKindOfBreak) {
    const auto root = std::filesystem::temp_directory_path() /
                      ("qv-layer-order-probe-" + std::to_string(::getpid()));
    const std::map<std::string, std::string> files = {
        {"Models/Fine.h", "#include \"Platform/Core/Text.h\"\n#include <vector>\n"},
        {"Models/Up.h", "#include \"Services/Store.h\"\n"},
        {"Services/Store.h", "#include \"Models/Fine.h\"\n// #include \"App/X.h\"\n"},
        {"DesignSystem/Tokens.h", "#include \"DesignSystem/Components/Button.h\"\n"},
        {"DesignSystem/Components/Button.h", "#include \"DesignSystem/Tokens.h\"\n"},
        {"Views/Page.cpp", "#include \"Web/WebEngine.h\"\n#include \"Web/Module/WebView.h\"\n"},
        {"Web/Module/WebView.h", "#include \"Web/WebEngine.h\"\n#include \"Views/Page.h\"\n"},
        {"Modules/Zip/Zip.cpp",
         "#include \"Services/Store.h\"\n#include \"Engine/Loop.h\"\n#include "
         "\"Modules/Zip/Zip.h\"\n"},
        {"Platform/Core/Json.cpp", "#include \"Platform/Core/BuildInfo.h\"\n"},
        {"Stray/Thing.h", "\n"},
        {"App/Main.cpp", "#include \"Stray/Thing.h\"\n"},
    };
    for (const auto& [name, text] : files) {
        std::filesystem::create_directories((root / name).parent_path());
        std::ofstream(root / name) << text;
    }
    auto found = outOfOrder(root);
    std::filesystem::remove_all(root);
    std::sort(found.begin(), found.end());
    const std::vector<std::string> expected = {
        "App/Main.cpp: Stray/Thing.h (in no layer)",
        "DesignSystem/Tokens.h: DesignSystem/Components/Button.h (DesignSystem/Components comes "
        "after DesignSystem)",
        "Models/Up.h: Services/Store.h (Services comes after Models)",
        "Modules/Zip/Zip.cpp: Engine/Loop.h (Engine comes after Modules)",
        "Stray/Thing.h: in no layer",
        "Views/Page.cpp: Web/Module/WebView.h (a loaded module)",
        "Web/Module/WebView.h: Views/Page.h (Views comes after Web/Module)",
    };
    EXPECT_EQ(found, expected);
}
