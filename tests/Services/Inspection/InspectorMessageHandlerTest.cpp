#include "Services/Inspection/InspectorMessageHandler.h"

#include <gtest/gtest.h>

#include <glib.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "Support/RunUntilDone.h"

namespace qv {
namespace {

using test::drainMainLoop;

TEST(InspectorMessageHandler, TakesObjectsUnderItsNameLaterAndInOrder) {
    auto model = std::make_shared<WebInspectorModel>();
    InspectorMessageHandler handler(model);
    handler.didReceive("qvInspector", R"({"type":"console","text":"first"})");
    handler.didReceive("qvInspector", R"({"type":"console","text":"second"})");
    EXPECT_TRUE(model->consoleLogs().empty()) << "intake must not run inside the callback";
    drainMainLoop();
    ASSERT_EQ(model->consoleLogs().size(), 2u);
    EXPECT_EQ(model->consoleLogs()[0].text, "first");
    EXPECT_EQ(model->consoleLogs()[1].text, "second");
}

TEST(InspectorMessageHandler, DropsOtherNamesAndBodies) {
    auto model = std::make_shared<WebInspectorModel>();
    InspectorMessageHandler handler(model);
    handler.didReceive("other", R"({"type":"console","text":"x"})");
    handler.didReceive("qvInspector", R"([{"type":"console"}])");
    handler.didReceive("qvInspector", R"("text")");
    handler.didReceive("qvInspector", R"({"type":"console")");
    handler.didReceive("qvInspector", R"({"type":"console","text":"\ud800")");
    handler.didReceive("qvInspector", R"({"type":"console","text":"\ud800"} trailing)");
    handler.didReceive("qvInspector", R"({"type":"console","text":"\x"})");
    handler.didReceive("qvInspector", "");
    drainMainLoop();
    EXPECT_TRUE(model->consoleLogs().empty());
}

TEST(InspectorMessageHandler, TextThatIsNotUnicodeIsShownNotDropped) {
    struct Case {
        const char* name;
        std::string body;
        ConsoleLog::Level level;
        std::string text;
    };
    const Case cases[] = {
        {"lone high surrogate", R"({"type":"console","level":"error","text":"a\ud800b"})",
         ConsoleLog::Level::Error, "a\uFFFDb"},
        {"lone low surrogate last", R"({"level":"warn","type":"console","text":"z\uDC00"})",
         ConsoleLog::Level::Warn, "z\uFFFD"},
        {"pair kept, then a lone one",
         R"({"type":"console","level":"info","text":"\ud83d\ude00\ud83d\"q\""})",
         ConsoleLog::Level::Info, "\U0001F600\uFFFD\"q\""},
        {"level that cannot be read", R"({"type":"console","level":7,"text":"\udfff"})",
         ConsoleLog::Level::Log, "\uFFFD"},
        {"unknown level", R"({"type":"console","level":"\ud800","text":"x"})",
         ConsoleLog::Level::Log, "x"},
        {"raw bytes that are not UTF-8",
         "{\"type\":\"console\",\"level\":\"log\",\"text\":\"caf\xE9\"}", ConsoleLog::Level::Log,
         "caf\uFFFD"},
        // The page sends its lines in batches; a lone surrogate must not cost the batch.
        {"lone surrogate in a batch",
         R"({"type":"batch","records":[{"type":"console","level":"warn","text":"lone \ud800 )"
         R"(surrogate"}],"dropped":0})",
         ConsoleLog::Level::Warn, "lone \uFFFD surrogate"},
        {"escaped backslash before u in a batch, then a lone low surrogate",
         R"({"type":"batch","records":[{"type":"console","level":"log","text":"\\ud800 \udc00"}]})",
         ConsoleLog::Level::Log, "\\ud800 \uFFFD"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto model = std::make_shared<WebInspectorModel>();
        InspectorMessageHandler handler(model);
        handler.didReceive("qvInspector", c.body);
        drainMainLoop();
        ASSERT_EQ(model->consoleLogs().size(), 1u);
        EXPECT_EQ(model->consoleLogs()[0].level, c.level);
        EXPECT_EQ(model->consoleLogs()[0].text, c.text);
    }

    // Other records read the same way, numbers included.
    auto model = std::make_shared<WebInspectorModel>();
    InspectorMessageHandler handler(model);
    handler.didReceive(
        "qvInspector",
        R"({"type":"network","method":"GET","url":"/a\ud800","status":404,"duration":12})");
    drainMainLoop();
    ASSERT_EQ(model->networkRequests().size(), 1u);
    EXPECT_EQ(model->networkRequests()[0].url, "/a\uFFFD");
    EXPECT_EQ(model->networkRequests()[0].status, 404);
}

TEST(InspectorMessageHandler, PendingMessagesOutliveTheHandler) {
    auto model = std::make_shared<WebInspectorModel>();
    {
        InspectorMessageHandler handler(model);
        handler.didReceive("qvInspector", R"({"type":"console","text":"late"})");
    }
    drainMainLoop();
    EXPECT_EQ(model->consoleLogs().size(), 1u);
}

// A page posting in a loop: everything that arrived is taken in, and the queue that held it does
// not stay at the size of the burst.
TEST(InspectorMessageHandler, AFloodIsTakenInAndLeavesNoQueueBehind) {
    auto model = std::make_shared<WebInspectorModel>();
    InspectorMessageHandler handler(model);
    constexpr int kMessages = 6'000;
    for (int i = 0; i < kMessages; ++i) {
        handler.didReceive("qvInspector", R"({"type":"console","level":")" +
                                              std::string(i % 7 == 0 ? "error" : "log") +
                                              R"(","text":"tick )" + std::to_string(i) + R"("})");
    }
    EXPECT_EQ(handler.queued(), static_cast<std::size_t>(kMessages));
    EXPECT_TRUE(model->consoleLogs().empty());
    ASSERT_TRUE(test::spinUntil([&] { return handler.queued() == 0; }));
    drainMainLoop();
    EXPECT_EQ(handler.queueCapacity(), 0u);
    ASSERT_EQ(model->consoleLogs().size(), WebInspectorModel::kMaxConsoleLogs);
    EXPECT_EQ(model->consoleLogs().front().text,
              "tick " + std::to_string(kMessages - WebInspectorModel::kMaxConsoleLogs));
    EXPECT_EQ(model->consoleLogs().back().text, "tick " + std::to_string(kMessages - 1));
    EXPECT_EQ(model->errorCount(), (kMessages + 6) / 7);

    // The next message starts a queue of its own.
    handler.didReceive("qvInspector", R"({"type":"console","text":"after"})");
    drainMainLoop();
    EXPECT_EQ(model->consoleLogs().back().text, "after");
}

std::string consoleBody(const std::string& level, const std::string& text) {
    return R"({"type":"console","level":")" + level + R"(","text":")" + text + R"("})";
}

// A burst is taken in a batch per main-loop turn, in arrival order, so the window draws between.
TEST(InspectorMessageHandler, ABurstIsTakenInOverSeveralTurns) {
    auto model = std::make_shared<WebInspectorModel>();
    InspectorMessageHandler handler(model);
    constexpr std::size_t kMessages = 2 * InspectorMessageHandler::kBatchMessages + 10;
    for (std::size_t i = 0; i < kMessages; ++i) {
        handler.didReceive("qvInspector", consoleBody("log", std::to_string(i)));
    }
    g_main_context_iteration(nullptr, FALSE);
    const std::size_t first = model->consoleLogs().size();
    EXPECT_GE(first, 1u);
    EXPECT_LE(first, InspectorMessageHandler::kBatchMessages);
    EXPECT_EQ(handler.queued(), kMessages - first);
    ASSERT_TRUE(test::spinUntil([&] { return handler.queued() == 0; }));
    ASSERT_EQ(model->consoleLogs().size(), kMessages);
    for (std::size_t i = 0; i < kMessages; ++i) {
        ASSERT_EQ(model->consoleLogs()[i].text, std::to_string(i));
    }

    // Bytes bound a batch too: a few large lines are not taken in one turn.
    const std::string line(WebInspectorModel::kMaxConsoleLineBytes, 'x');
    const std::size_t large = InspectorMessageHandler::kBatchBytes / line.size() + 4;
    for (std::size_t i = 0; i < large; ++i)
        handler.didReceive("qvInspector", consoleBody("log", line));
    g_main_context_iteration(nullptr, FALSE);
    EXPECT_GE(handler.queued(), 3u);
    ASSERT_TRUE(test::spinUntil([&] { return handler.queued() == 0; }));
    EXPECT_EQ(model->consoleLogs().size(), kMessages + large);
}

// More waiting than the store keeps: the oldest go unread, the newest are kept, and every error
// and warning still counts.
TEST(InspectorMessageHandler, PastTheStoresCapsTheOldestWaitingGo) {
    auto model = std::make_shared<WebInspectorModel>();
    InspectorMessageHandler handler(model);
    const std::size_t messages = InspectorMessageHandler::kMaxQueued + 3'000;
    int errors = 0;
    int warnings = 0;
    for (std::size_t i = 0; i < messages; ++i) {
        const char* level = i % 7 == 0 ? "error" : i % 5 == 0 ? "warn" : "log";
        errors += i % 7 == 0;
        warnings += i % 7 != 0 && i % 5 == 0;
        handler.didReceive("qvInspector", consoleBody(level, "tick " + std::to_string(i)));
    }
    EXPECT_EQ(handler.queued(), InspectorMessageHandler::kMaxQueued);
    ASSERT_TRUE(test::spinUntil([&] { return handler.queued() == 0; }));
    ASSERT_EQ(model->consoleLogs().size(), WebInspectorModel::kMaxConsoleLogs);
    EXPECT_EQ(model->consoleLogs().front().text,
              "tick " + std::to_string(messages - WebInspectorModel::kMaxConsoleLogs));
    EXPECT_EQ(model->consoleLogs().back().text, "tick " + std::to_string(messages - 1));
    EXPECT_EQ(model->errorCount(), errors);
    EXPECT_EQ(model->warnCount(), warnings);
    EXPECT_EQ(model->droppedMessages(), 3'000u);
}

// Long lines fill the queue's bytes long before its count: the oldest go past the byte bound,
// each one counted, and what waits never holds more than the bound.
TEST(InspectorMessageHandler, PastTheQueuesBytesTheOldestWaitingGo) {
    auto model = std::make_shared<WebInspectorModel>();
    InspectorMessageHandler handler(model);
    const std::string line(250'000, 'l');
    const std::size_t messages = 1'000;
    std::size_t mostBytes = 0;
    for (std::size_t i = 0; i < messages; ++i) {
        handler.didReceive("qvInspector",
                           consoleBody(i % 2 == 0 ? "error" : "log", std::to_string(i) + line));
        mostBytes = std::max(mostBytes, handler.queuedBytes());
    }
    EXPECT_LE(mostBytes, InspectorMessageHandler::kMaxQueuedBytes);
    const std::size_t kept = handler.queued();
    EXPECT_LT(kept, messages);
    EXPECT_EQ(model->droppedMessages(), messages - kept);
    // The queue's whole bound of long lines is read on the main loop: under a sanitizer on a
    // busy machine that takes longer than the common bound.
    ASSERT_TRUE(test::spinUntil([&] { return handler.queued() == 0; }, std::chrono::minutes(5)));
    EXPECT_EQ(handler.queuedBytes(), 0u);
    EXPECT_EQ(model->consoleLogs().back().text.substr(0, 3), "999");
    EXPECT_EQ(model->errorCount(), static_cast<int>(messages / 2));
    model->reset();
    EXPECT_EQ(model->droppedMessages(), 0u);
}

// A page's batch that waited past the queue's bound goes unread with every record it carried and
// every line the page had let go before it counted, errors and warnings among them.
TEST(InspectorMessageHandler, ABatchDroppedUnreadCountsAllItCarried) {
    auto model = std::make_shared<WebInspectorModel>();
    InspectorMessageHandler handler(model);
    const std::string batch =
        R"({"type":"batch","records":[{"type":"console","level":"error","text":"\"type\":\"x"},)"
        R"({"type":"network","url":"/a"},{"type":"console","level":"warn","text":"w"}],)"
        R"("dropped":10,"droppedErrors":4,"droppedWarnings":2})";
    for (std::size_t i = 0; i < InspectorMessageHandler::kMaxQueued + 1; ++i) {
        handler.didReceive("qvInspector", batch);
    }
    EXPECT_EQ(model->droppedMessages(), 13u) << "three records and the page's ten";
    EXPECT_EQ(model->errorCount(), 5);
    EXPECT_EQ(model->warnCount(), 3);
    ASSERT_TRUE(test::spinUntil([&] { return handler.queued() == 0; }));
}

// A message of any size, forged or not, becomes a record of bounded size with every field the
// record keeps: what comes after a long string is still read.
TEST(InspectorMessageHandler, ALargeMessageIsReadIntoABoundedRecord) {
    const std::size_t lineLimit = WebInspectorModel::kMaxConsoleLineBytes;
    struct Case {
        const char* name;
        std::string body;
        std::string text;  // the console line kept, or the address of the request
        std::optional<std::int64_t> status;
    } cases[] = {
        {"a long console error, level last",
         R"({"type":"console","text":")" + std::string(3'000'000, 'e') + R"(","level":"error"})",
         std::string(lineLimit, 'e'), std::nullopt},
        {"escapes across the bound",
         R"({"type":"console","text":")" + std::string(lineLimit - 1, 'a') +
             std::string(200'000, '\\') + std::string(200'000, '\\') + R"(","level":"error"})",
         std::string(lineLimit - 1, 'a') + "\\", std::nullopt},
        {"a long address before the status",
         R"({"type":"network","method":"GET","url":"/)" + std::string(1'000'000, 'u') +
             R"(","status":404,"nested":{"big":")" + std::string(400'000, 'n') + R"("}})",
         "/" + std::string(WebInspectorModel::kMaxNetworkURLBytes - 1, 'u'), 404},
        {"a lone surrogate in a long text",
         R"({"type":"console","level":"error","text":"\ud800)" + std::string(300'000, 'z') +
             R"("})",
         "\uFFFD" + std::string(lineLimit - 3, 'z'), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto model = std::make_shared<WebInspectorModel>();
        InspectorMessageHandler handler(model);
        handler.didReceive("qvInspector", c.body);
        ASSERT_TRUE(test::spinUntil([&] { return handler.queued() == 0; }));
        drainMainLoop();
        if (c.status) {
            ASSERT_EQ(model->networkRequests().size(), 1u);
            EXPECT_EQ(model->networkRequests()[0].url, c.text);
            EXPECT_EQ(model->networkRequests()[0].status, c.status);
        } else {
            ASSERT_EQ(model->consoleLogs().size(), 1u);
            EXPECT_EQ(model->consoleLogs()[0].level, ConsoleLog::Level::Error);
            EXPECT_EQ(model->consoleLogs()[0].text, c.text);
        }
    }
}

// The page's batches past the large-message size (a line of control characters, each written
// out as a six-character escape) keep every record and the counts they carry.
TEST(InspectorMessageHandler, ALargeBatchKeepsItsRecords) {
    std::string escaped;
    for (int i = 0; i < 65'536; ++i) escaped += "\\u0001";
    const std::string batch =
        R"({"type":"batch","records":[{"type":"console","level":"error","text":")" + escaped +
        R"("},{"type":"network","method":"GET","url":"/after","status":404},)"
        R"({"type":"console","level":"warn","text":"last \ud800"}],)"
        R"("dropped":7,"droppedErrors":2,"droppedWarnings":1})";
    ASSERT_GT(batch.size(), InspectorMessageHandler::kLargeBody);
    auto model = std::make_shared<WebInspectorModel>();
    InspectorMessageHandler handler(model);
    handler.didReceive("qvInspector", batch);
    ASSERT_TRUE(test::spinUntil([&] { return handler.queued() == 0; }));
    drainMainLoop();
    ASSERT_EQ(model->consoleLogs().size(), 2u);
    EXPECT_EQ(model->consoleLogs()[0].text,
              std::string(WebInspectorModel::kMaxConsoleLineBytes, '\x01'));
    EXPECT_EQ(model->consoleLogs()[1].text, "last \uFFFD");
    ASSERT_EQ(model->networkRequests().size(), 1u);
    EXPECT_EQ(model->networkRequests()[0].url, "/after");
    EXPECT_EQ(model->droppedMessages(), 7u);
    EXPECT_EQ(model->errorCount(), 3);
    EXPECT_EQ(model->warnCount(), 2);
}

}  // namespace
}  // namespace qv
