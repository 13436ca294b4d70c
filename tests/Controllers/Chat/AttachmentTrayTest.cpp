/*
 * Checks the tray that holds a message's attachments while files are imported one after another.
 * An import returns at once and goes on in the main loop, so the tests spin until it is over and
 * then look at the list, the error and the signals heard. Added files are signalled one by one and
 * the end once, after the error has been set. The remaining tests cover removal, taking and
 * putting back, the limit, and closing in the middle of an import.
 */
#include "Controllers/Chat/AttachmentTray.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "Support/RunUntilDone.h"
#include "Support/TempDir.h"

namespace qv {
namespace {

using test::spinUntil;

struct Fixture {
    test::TempDir dir;

    std::string file(const std::string& name) {
        // The temporary stream closes at the end of this statement, so the content is on disk
        // before the path is handed out.
        std::ofstream((dir / name).string()) << "content of " << name;
        return (dir / name).string();
    }
};

std::vector<std::string> names(const AttachmentTray& tray) {
    std::vector<std::string> out;
    for (const Attachment& a : tray.attachments()) out.push_back(a.filename);
    return out;
}

TEST(AttachmentTray, ReportsEachFileAndTheEndOfTheImport) {
    Fixture f;
    auto tray = AttachmentTray::create();
    std::vector<std::string> heard;
    // Reads the last name in the list, which works only because a file is in the tray before its
    // signal is sent.
    tray->signalAdded().connect([&] { heard.push_back("added " + names(*tray).back()); });
    tray->signalImportEnded().connect(
        [&] { heard.push_back(tray->error() ? "ended: " + *tray->error() : "ended"); });
    tray->setError("an earlier error");
    ASSERT_TRUE(tray->import({f.file("a.txt"), f.file("b.md"), (f.dir / "missing.txt").string()}));
    // One import at a time.
    EXPECT_FALSE(tray->import({f.file("c.txt")}));
    // No file is finished inside the call itself, which is why the second import above meets one
    // still running.
    EXPECT_TRUE(tray->importing());
    ASSERT_TRUE(spinUntil([&] { return !tray->importing(); }));
    ASSERT_EQ(heard.size(), 3u);
    EXPECT_EQ(heard[0], "added a.txt");
    EXPECT_EQ(heard[1], "added b.md");
    EXPECT_TRUE(heard[2].starts_with("ended: ")) << heard[2];

    // A clean import clears the earlier refusal.
    ASSERT_TRUE(tray->import({f.file("c.txt")}));
    ASSERT_TRUE(spinUntil([&] { return !tray->importing(); }));
    EXPECT_EQ(heard.back(), "ended");
    EXPECT_EQ(names(*tray), (std::vector<std::string>{"a.txt", "b.md", "c.txt"}));
}

TEST(AttachmentTray, TakingRemovingAndPuttingBack) {
    Fixture f;
    auto tray = AttachmentTray::create();
    ASSERT_TRUE(tray->import({f.file("a.txt"), f.file("b.txt")}));
    ASSERT_TRUE(spinUntil([&] { return !tray->importing(); }));
    const Uuid first = tray->attachments()[0].id;
    EXPECT_TRUE(tray->remove(first));
    // An id that is already gone is reported as false and changes nothing.
    EXPECT_FALSE(tray->remove(first));
    EXPECT_EQ(names(*tray), std::vector<std::string>{"b.txt"});

    std::vector<Attachment> taken = tray->takeAll();
    EXPECT_TRUE(tray->attachments().empty());
    ASSERT_EQ(taken.size(), 1u);
    tray->put(taken);
    EXPECT_EQ(tray->attachments(), taken);
}

TEST(AttachmentTray, IsFullAtTheLimitAndRefusesMore) {
    Fixture f;
    auto tray = AttachmentTray::create();
    std::vector<std::string> paths;
    // The loop runs to the limit inclusive, which makes one file too many: with a limit of five,
    // six paths go in, five are attached and the sixth sets the error.
    for (std::size_t i = 0; i <= AttachmentImport::kMaxAttachments; ++i) {
        paths.push_back(f.file(std::to_string(i) + ".txt"));
    }
    ASSERT_TRUE(tray->import(paths));
    ASSERT_TRUE(spinUntil([&] { return !tray->importing(); }));
    EXPECT_TRUE(tray->full());
    EXPECT_EQ(tray->attachments().size(), AttachmentImport::kMaxAttachments);
    EXPECT_EQ(tray->error(), AttachmentImportError::tooMany().message());
    // A full tray refuses the next file at once.
    ASSERT_TRUE(tray->import({f.file("more.txt")}));
    ASSERT_TRUE(spinUntil([&] { return !tray->importing(); }));
    EXPECT_EQ(tray->attachments().size(), AttachmentImport::kMaxAttachments);
}

TEST(AttachmentTray, AClosedTrayDropsWhatArrivesLate) {
    Fixture f;
    auto tray = AttachmentTray::create();
    int heard = 0;
    tray->signalAdded().connect([&] { ++heard; });
    tray->signalImportEnded().connect([&] { ++heard; });
    // Watches the tray's lifetime without extending it; expiry is the sign that the import has let
    // go. Both signals share one counter, so zero rules out either.
    std::weak_ptr<AttachmentTray> weak = tray;
    ASSERT_TRUE(tray->import({f.file("a.txt")}));
    tray->close();
    // The import holds the tray until it has seen the close.
    tray.reset();
    ASSERT_TRUE(spinUntil([&] { return weak.expired(); }));
    EXPECT_EQ(heard, 0);
}

}  // namespace
}  // namespace qv
