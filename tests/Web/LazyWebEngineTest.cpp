/*
 * Tests how the program reaches its web side through web_engine: when WebKit gets mapped, which
 * module files are refused, and what the preview screen and thumbnails do when no engine comes.
 * The first three tests use the engine shared by the whole process and read the process's own
 * memory map as proof. Those that expect WebKit unmapped hold only while nothing in the process
 * has loaded the engine, which the first test does. The last two give DeferredSnapshotter a lookup
 * function of their own, so they neither touch the shared engine nor need the module on disk.
 */
#include "Web/WebEngine.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "App/ScreenFactories.h"
#include "Controllers/Preview/PreviewRig.h"
#include "Support/ProcessMaps.h"
#include "Support/RunUntilDone.h"
#include "Support/TempDir.h"
#include "Views/Preview/PreviewCanvas.h"
#include "Views/Preview/PreviewControlBar.h"
#include "Views/Preview/PreviewView.h"
#include "Views/Preview/PreviewViewKit.h"

// This program, like the application, does not link WebKit: it reaches the web side only
// through the module, which lies beside it in the build folder.
namespace qv {
namespace {

// Whether a WebKit or JavaScriptCore library is mapped into this process.
bool webKitMapped() {
    return test::libraryMapped("libwebkitgtk-6.0") ||
           test::libraryMapped("libjavascriptcoregtk-6.0");
}

TEST(LazyWebEngineTest, WebKitIsMappedOnlyOnceTheEngineLoads) {
    // A precondition for the rest: if something had already asked for the engine, the mapping seen
    // below would prove nothing about shared().
    ASSERT_FALSE(web_engine::attempted());
    EXPECT_FALSE(webKitMapped());
    WebEngine* engine = web_engine::shared();
    ASSERT_NE(engine, nullptr) << web_engine::sharedError();
    EXPECT_TRUE(webKitMapped());
    EXPECT_EQ(web_engine::shared(), engine) << "loaded once";
}

// The path of a mapped library whose file name starts with `name`.
std::string mappedLibrary(std::string_view name) {
    // A line of the map holds addresses, flags, offset, device and inode, none with a slash, and
    // then the path if there is one. The first '/' therefore starts the path, and anonymous
    // mappings are skipped.
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line)) {
        const std::size_t slash = line.find('/');
        if (slash == std::string::npos) continue;
        const std::string path = line.substr(slash);
        // Comparing the file name alone keeps a folder of that name from matching; the prefix
        // match lets a version follow, so "libz.so" finds "libz.so.1".
        if (std::filesystem::path(path).filename().string().starts_with(name)) return path;
    }
    // Empty means that no such library is mapped; the caller has to check before using it as a
    // path.
    return {};
}

// Only a whole module of this very build is loaded: after an upgrade while the program runs the
// file on disk is another build's (whose symbols this program may lack), an interrupted copy
// leaves it cut short (its segments would fault inside the loader), and a FIFO put in its place
// would block the open for ever. Each is refused before anything is loaded, and says why.
TEST(LazyWebEngineTest, OnlyAWholeModuleOfThisBuildIsLoaded) {
    const std::string module = web_engine::candidatePaths().front();
    const std::string whole = test::readFile(module);
    // The module must be larger than the longest fixed cut made below, or 64k.so would be a whole
    // copy and rightly accepted.
    ASSERT_GT(whole.size(), 64u * 1024) << module;
    test::TempDir dir;
    EXPECT_EQ(web_engine::check(module), std::nullopt) << "the module built with this program";
    test::writeFile(dir / "copy.so", whole);
    // With a copy accepted under another name and folder, the refusals below come from what the
    // files hold and not from where they lie.
    EXPECT_EQ(web_engine::check((dir / "copy.so").string()), std::nullopt) << "a whole copy";

    test::writeFile(dir / "4k.so", std::string_view(whole).substr(0, 4096));
    test::writeFile(dir / "64k.so", std::string_view(whole).substr(0, 64 * 1024));
    test::writeFile(dir / "all-but-one.so", std::string_view(whole).substr(0, whole.size() - 1));
    // Another build of the module: the same file with another build ID.
    std::string other = whole;
    // The explicit length keeps the NUL in the search text; a plain "GNU" literal would also match
    // ordinary strings in the library.
    const std::size_t note = other.find(std::string("GNU\0", 4));
    ASSERT_NE(note, std::string::npos);
    // XOR with a nonzero value is certain to change the byte, and the size stays the same, so this
    // file cannot be refused as cut short.
    other[note + 4] = static_cast<char>(other[note + 4] ^ 0x5A);
    test::writeFile(dir / "other-build.so", other);
    test::writeFile(dir / "text.so", "not a library");
    // Nobody opens the writing end, so a check that opened this for reading in the usual blocking
    // way would hang the test.
    ASSERT_EQ(::mkfifo((dir / "fifo.so").c_str(), 0600), 0);
    std::filesystem::create_directory(dir / "folder.so");
    // A sound library of this system that is not the module. It is taken from this process's own
    // map, so no install path has to be assumed.
    const std::string libz = mappedLibrary("libz.so");
    ASSERT_FALSE(libz.empty());

    struct Case {
        std::string path;
        std::string says;
    };
    for (const Case& c : std::vector<Case>{
             {(dir / "missing" / "quorvane-web.so").string(), "no such file"},
             {(dir / "4k.so").string(), "cut short"},
             {(dir / "64k.so").string(), "cut short"},
             {(dir / "all-but-one.so").string(), "cut short"},
             {(dir / "other-build.so").string(),
              "not the web module this copy of Quorvane was "
              "built with"},
             {libz, "not the web module this copy of Quorvane was built with"},
             {(dir / "text.so").string(), "not a library of this system"},
             {(dir / "fifo.so").string(), "not a regular file"},
             {(dir / "folder.so").string(), "not a regular file"},
         }) {
        SCOPED_TRACE(c.path);
        const std::optional<std::string> refused = web_engine::check(c.path);
        // A failed ASSERT ends the whole test, not just this case; it guards the dereferences that
        // follow.
        ASSERT_TRUE(refused);
        EXPECT_NE(refused->find(c.says), std::string::npos) << *refused;
        EXPECT_NE(refused->find(c.path), std::string::npos) << *refused;
        const web_engine::Loaded loaded = web_engine::loadFrom(c.path);
        EXPECT_EQ(loaded.engine, nullptr);
        // loadFrom must pass on the text of check unchanged, so the user reads the same reason
        // whichever way the module was refused.
        EXPECT_EQ(loaded.error, *refused);
    }
    EXPECT_FALSE(webKitMapped());
}

TEST(LazyWebEngineTest, WithoutTheModuleThePreviewSaysWhyAndTheScreenWorks) {
    test::TempDir dir;
    const std::string missing = (dir / "gone" / "quorvane-web.so").string();
    // Has to be set before the screen is made, since making it is what looks for the engine. The
    // variable replaces the usual candidates rather than adding to them.
    g_setenv("QV_WEB_MODULE", missing.c_str(), TRUE);
    EXPECT_EQ(web_engine::candidatePaths(), std::vector<std::string>{missing});

    test::PreviewRig rig("https://acme.example");
    test::SizedWindow window(1180, 800);
    auto* screen = static_cast<PreviewView*>(makePreviewScreen(rig.context(), rig.hooks()));
    window.show(*screen);
    g_unsetenv("QV_WEB_MODULE");

    // The variable is already unset here, so null is the kept result of the attempt made with the
    // screen; a fresh search would not name the missing path in its error.
    EXPECT_EQ(web_engine::shared(), nullptr);
    EXPECT_NE(web_engine::sharedError().find(missing), std::string::npos)
        << web_engine::sharedError();
    ASSERT_NE(screen->canvas(), nullptr);
    EXPECT_TRUE(test::showsText(*screen->canvas(), "The web view is not available"));
    // The rest of the screen is there and answers: the device switch still sizes the page.
    EXPECT_TRUE(screen->bar().get_mapped());
    screen->controller().setDevice(PreviewDevice::Mobile);
    test::SizedWindow::settle();
    EXPECT_EQ(screen->canvas()->device(), PreviewDevice::Mobile);
    EXPECT_FALSE(webKitMapped());
}

// A snapshotter double that records what reaches it.
class RecordingSnapshotter : public PageSnapshotter {
public:
    // Numbers follow the push, so the first render is 41 and the second 42. The Done callback is
    // dropped: this double never reports a picture.
    RenderID start(const std::string& url, Host&, Done) override {
        started.push_back(url);
        return 40 + started.size();
    }
    void stop(RenderID render) override { stopped.push_back(render); }
    // Starts less stops, in unsigned arithmetic: each stop must belong to an earlier start, or the
    // count wraps.
    std::size_t livePages() const override { return started.size() - stopped.size(); }
    sigc::signal<void()>& signalPageGone() override { return gone; }

    std::vector<std::string> started;
    std::vector<RenderID> stopped;
    sigc::signal<void()> gone;
};

class RecordingEngine : public WebEngine {
public:
    PreviewPage* makePreviewPage(std::shared_ptr<BrowserController>, std::optional<std::string>,
                                 Uuid) override {
        return nullptr;
    }
    std::unique_ptr<PageSnapshotter> makeSnapshotter(SnapshotterOptions options) override {
        ++made;
        settle = options.settle;
        auto snapshotter = std::make_unique<RecordingSnapshotter>();
        // Ownership leaves with the return, so this pointer is good only as long as the caller
        // keeps the snapshotter.
        last = snapshotter.get();
        return snapshotter;
    }
    int made = 0;
    std::chrono::milliseconds settle{};
    RecordingSnapshotter* last = nullptr;
};

struct NoHost : PageSnapshotter::Host {};

TEST(LazyWebEngineTest, ThumbnailsLoadTheEngineWithTheirFirstPage) {
    RecordingEngine engine;
    int asked = 0;
    // Seven milliseconds is an arbitrary, recognisable value; finding it in the engine later shows
    // that the options were kept until the late creation.
    DeferredSnapshotter snapshotter({.settle = std::chrono::milliseconds(7)}, [&] {
        ++asked;
        return &engine;
    });
    EXPECT_EQ(asked, 0) << "nothing loads before a page is asked for";
    NoHost host;
    const auto first = snapshotter.start("https://a.example", host, [](auto) {});
    snapshotter.start("https://b.example", host, [](auto) {});
    EXPECT_EQ(asked, 1);
    ASSERT_EQ(engine.made, 1);
    EXPECT_EQ(engine.settle, std::chrono::milliseconds(7));
    EXPECT_EQ(engine.last->started,
              (std::vector<std::string>{"https://a.example", "https://b.example"}));
    snapshotter.stop(first);
    // The double's own number, 41, must be what start() handed out, or the stop would reach the
    // wrong render.
    EXPECT_EQ(engine.last->stopped, std::vector<PageSnapshotter::RenderID>{first});
    EXPECT_EQ(snapshotter.livePages(), 1u);
    int gone = 0;
    snapshotter.signalPageGone().connect([&] { ++gone; });
    // Emitted on the inner snapshotter but counted on the outer one, which has to forward it.
    engine.last->gone.emit();
    EXPECT_EQ(gone, 1);
}

TEST(LazyWebEngineTest, WithoutAnEngineEveryThumbnailFailsAfterItStarts) {
    int asked = 0;
    DeferredSnapshotter snapshotter({}, [&] {
        ++asked;
        return nullptr;
    });
    NoHost host;
    int failed = 0;
    // True across both start() calls, so a callback run from within either would be caught. A
    // caller may not yet have stored the render's number at that point.
    bool inside = true;
    bool reportedInside = false;
    snapshotter.start("https://a.example", host,
                      [&](std::shared_ptr<const PageSnapshotter::Picture> p) {
                          if (inside) reportedInside = true;
                          if (!p) ++failed;
                      });
    bool stoppedRan = false;
    const auto stopped =
        snapshotter.start("https://b.example", host, [&](auto) { stoppedRan = true; });
    inside = false;
    // Stopped before the main loop runs again, while its failure is still waiting to be delivered;
    // that delivery must be dropped.
    snapshotter.stop(stopped);
    EXPECT_EQ(snapshotter.livePages(), 0u);
    EXPECT_TRUE(test::spinUntil([&] { return failed == 1; }));
    // Runs what is still queued after the first failure, so that a late report from the stopped
    // render or a second one from the first would show.
    test::drainMainLoop();
    EXPECT_FALSE(reportedInside);
    EXPECT_FALSE(stoppedRan) << "a stopped render never reports";
    EXPECT_EQ(failed, 1);
    EXPECT_EQ(asked, 1) << "a missing engine is looked for once";
}

}  // namespace
}  // namespace qv
