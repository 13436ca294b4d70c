#include "Platform/Core/BackgroundFileWriter.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Support/RunUntilDone.h"
#include "Support/TempDir.h"

namespace fs = std::filesystem;

namespace qv {
namespace {

// Threads of this process that are writers' (they name themselves).
int writerThreads() {
    int count = 0;
    for (const auto& task : fs::directory_iterator("/proc/self/task")) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        std::getline(comm, name);
        if (name == "qv-file-writer") ++count;
    }
    return count;
}

std::string contentOf(const fs::path& file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A store that writes seldom keeps no thread between writes, and a write still lands whole
// whether it starts a thread, finds one at work, or is left pending when the writer goes.
TEST(BackgroundFileWriterTest, HasAThreadOnlyWhileItHasSomethingToWrite) {
    test::TempDir dir;
    std::vector<std::unique_ptr<BackgroundFileWriter>> writers;
    for (const char* name : {"a.json", "b.json", "c.json"}) {
        writers.push_back(std::make_unique<BackgroundFileWriter>(dir / name, name));
    }
    EXPECT_EQ(writerThreads(), 0) << "writers with nothing to write started threads";

    // A write held on its thread: the thread is there while it works.
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::promise<void> producing;
    writers[0]->submit(
        [&producing, released] {
            producing.set_value();
            released.wait();
            return std::string("first");
        },
        false);
    producing.get_future().wait();
    EXPECT_EQ(writerThreads(), 1);
    // Submitted while the thread works: taken by the same thread, the newest content wins.
    writers[0]->submit([] { return std::string("second"); }, false);
    EXPECT_EQ(writerThreads(), 1);
    release.set_value();
    writers[0]->flush();
    EXPECT_EQ(contentOf(dir / "a.json"), "second");
    ASSERT_TRUE(test::spinUntil([] { return writerThreads() == 0; }))
        << "a writer kept its thread with nothing left to write";

    // After its thread ended, a writer starts another for the next write.
    writers[0]->submit([] { return std::string("third"); }, false);
    writers[0]->flush();
    EXPECT_EQ(contentOf(dir / "a.json"), "third");

    // A write still pending when its writer goes is written before the writer is gone.
    writers[1]->submit([] { return std::string("last words"); }, false);
    writers[1].reset();
    EXPECT_EQ(contentOf(dir / "b.json"), "last words");
    // One that never wrote leaves no file.
    writers[2].reset();
    EXPECT_FALSE(fs::exists(dir / "c.json"));
    writers.clear();
    EXPECT_TRUE(test::spinUntil([] { return writerThreads() == 0; }));
}

}  // namespace
}  // namespace qv
