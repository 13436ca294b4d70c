#include "Services/Inspection/InspectorMessageHandler.h"

#include <gtest/gtest.h>

#include <memory>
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

// A page posting in a loop: everything that arrived is taken in at the next turn, and the queue
// that held it does not stay at the size of the burst.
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
    drainMainLoop();
    EXPECT_EQ(handler.queued(), 0u);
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

}  // namespace
}  // namespace qv
