/*
 * Feeds JSON messages into WebInspectorModel and checks the records, counters, filtered views and
 * change signals that come out. Messages enter through ingest, which goes by "type" to file a
 * console line, a network request, performance figures or an inspected element, or to unpack a
 * batch of records. Later tests push past the model's limits on record counts, bytes of text and
 * counters, mostly sizing their input from the model's own constants. Tests share no state: a
 * model lives for one test, or for one row of a table.
 */
#include "Services/Inspection/WebInspectorModel.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace qv {
namespace {

Json parse(const char* text) { return Json::parse(text); }

// A console message is kept even when its fields are unusable. A level that is missing, unknown
// ("debug") or not a string becomes Log, and a text that is missing or not a string becomes empty.
TEST(WebInspectorModel, ConsoleLevelsTextsAndDefaults) {
    WebInspectorModel model;
    model.ingest(parse(R"({"type":"console","level":"warn","text":"careful"})"));
    model.ingest(parse(R"({"type":"console","level":"debug","text":"dbg"})"));
    model.ingest(parse(R"({"type":"console","text":"no level"})"));
    model.ingest(parse(R"({"type":"console","level":"error"})"));
    // Both fields have the wrong JSON type. The number 7 is not turned into "7"; the record is
    // still added, with level Log and no text.
    model.ingest(parse(R"({"type":"console","level":5,"text":7})"));

    const auto& logs = model.consoleLogs();
    ASSERT_EQ(logs.size(), 5u);
    EXPECT_EQ(logs[0].level, ConsoleLog::Level::Warn);
    EXPECT_EQ(logs[0].text, "careful");
    EXPECT_EQ(logs[1].level, ConsoleLog::Level::Log);
    EXPECT_EQ(logs[2].level, ConsoleLog::Level::Log);
    EXPECT_EQ(logs[2].text, "no level");
    EXPECT_EQ(logs[3].level, ConsoleLog::Level::Error);
    EXPECT_EQ(logs[3].text, "");
    EXPECT_EQ(logs[4].level, ConsoleLog::Level::Log);
    EXPECT_EQ(logs[4].text, "");
    EXPECT_NE(logs[0].id, logs[1].id);
}

// A number field is filled only from a whole number that fits std::int64_t; otherwise it stays
// empty while the rest of the record is kept. So 5.0 gives 5, but 12.5, "200" and null give
// nothing.
TEST(WebInspectorModel, NetworkFieldsTakeOnlyWholeNumbers) {
    using Number = std::optional<std::int64_t>;
    struct Case {
        const char* message;
        std::string method;
        std::string url;
        Number status;
        Number durationMs;
        Number sizeBytes;
    };
    // Stands for a field that is absent, null or refused. It is not the same as zero: the second
    // row sends status 0 and expects 0 back.
    const Number none;
    // The last row holds numbers too large for the field: 18446744073709551615 is 2^64 - 1, above
    // the signed maximum of 2^63 - 1, and must not wrap to -1. A method that is missing or not a
    // string becomes "GET", while a given one keeps its case, as "post" does.
    const std::vector<Case> cases = {
        {R"({"type":"network","method":"post","url":"/a","status":404,"duration":12,"size":null})",
         "post", "/a", 404, 12, none},
        {R"({"type":"network","method":"GET","url":"/b","status":0,"duration":3})", "GET", "/b", 0,
         3, none},
        {R"({"type":"network","url":"/c","status":200,"duration":12.5,"size":2048})", "GET", "/c",
         200, none, 2048},
        {R"({"type":"network","method":1,"url":false,"status":"200","duration":5.0})", "GET", "",
         none, 5, none},
        {R"({"type":"network","status":1e300,"size":18446744073709551615})", "GET", "", none, none,
         none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        WebInspectorModel model;
        model.ingest(parse(c.message));
        // Stops the row here if nothing was stored, because the next line reads element 0.
        ASSERT_EQ(model.networkRequests().size(), 1u);
        const NetworkRequest& got = model.networkRequests()[0];
        EXPECT_EQ(got.method, c.method);
        EXPECT_EQ(got.url, c.url);
        EXPECT_EQ(got.status, c.status);
        EXPECT_EQ(got.durationMs, c.durationMs);
        EXPECT_EQ(got.sizeBytes, c.sizeBytes);
    }
}

// The second message names only loadTime, so domReady and transferKB go back to empty instead of
// keeping 300 and 14. Merging would mix figures from two messages.
TEST(WebInspectorModel, PerformanceIsReplacedWhole) {
    WebInspectorModel model;
    model.ingest(parse(R"({"type":"performance","loadTime":812,"domReady":300,"transferKB":14})"));
    EXPECT_EQ(model.performance(), (PerformanceMetrics{812, 300, 14}));
    model.ingest(parse(R"({"type":"performance","loadTime":900})"));
    EXPECT_EQ(model.performance(), (PerformanceMetrics{900, std::nullopt, std::nullopt}));
}

// The second message leaves out classes, xpath and styles. They must come out empty, not carry
// over "a b" and the rest from the first element.
TEST(WebInspectorModel, ElementKeepsOnlyTheLatest) {
    WebInspectorModel model;
    model.ingest(parse(R"({"type":"element","tag":"p","id":"","classes":"a b","selector":"p.a.b",
        "xpath":"/html[1]/body[1]/p[1]","styles":"display:block;"})"));
    model.ingest(parse(R"({"type":"element","tag":"div","id":"main","selector":"#main"})"));
    // An assertion rather than an expectation, since the next line dereferences the optional.
    ASSERT_TRUE(model.inspectedElement());
    EXPECT_EQ(*model.inspectedElement(), (InspectedElement{"div", "main", "", "#main", "", ""}));
}

TEST(WebInspectorModel, MalformedMessagesChangeNothing) {
    WebInspectorModel model;
    int changes = 0;
    // The signals go into one list by address, which compiles only while all four have the same
    // type. One counter then catches a change announced by any of them.
    for (auto* signal : {&model.signalConsoleLogs(), &model.signalNetworkRequests(),
                         &model.signalPerformance(), &model.signalInspectedElement()}) {
        signal->connect([&changes] { ++changes; });
    }
    // In order: no type, a type that is not a string, a missing type beside a valid level, an
    // unknown type, and two JSON values that are not objects. The last one is the bare string
    // "console", which must not pass for a type.
    for (const char* text : {R"({})", R"({"type":3,"text":"x"})", R"({"level":"error"})",
                             R"({"type":"alert","text":"x"})", R"([1,2])", R"("console")"}) {
        model.ingest(parse(text));
    }
    EXPECT_EQ(changes, 0);
    EXPECT_TRUE(model.consoleLogs().empty());
    EXPECT_TRUE(model.networkRequests().empty());
}

// The console signal fires for the console message only; the network message that follows leaves
// the count at 1.
TEST(WebInspectorModel, OneChangePerAcceptedMessage) {
    WebInspectorModel model;
    int logChanges = 0;
    model.signalConsoleLogs().connect([&logChanges] { ++logChanges; });
    model.ingest(parse(R"({"type":"console","text":"a"})"));
    model.ingest(parse(R"({"type":"network","url":"/x"})"));
    EXPECT_EQ(logChanges, 1);
}

TEST(WebInspectorModel, CountsFilterAndReset) {
    WebInspectorModel model;
    for (const char* level : {"log", "error", "info", "warn", "error", "log"}) {
        // The text repeats the level, so the list of filtered texts shows directly which levels a
        // filter let through.
        Json message = {{"type", "console"}, {"level", level}, {"text", level}};
        model.ingest(message);
    }
    model.ingest(parse(R"({"type":"network","status":500})"));
    // Only console levels count: two "error" lines give 2, and the network request with status 500
    // adds nothing.
    EXPECT_EQ(model.errorCount(), 2);
    EXPECT_EQ(model.warnCount(), 1);

    // Reads the model through a reference at each call, so the same lambda shows the result of
    // whichever filter was set last.
    auto texts = [&model] {
        std::vector<std::string> out;
        for (const ConsoleLog& log : model.filteredLogs()) out.push_back(log.text);
        return out;
    };
    EXPECT_EQ(texts().size(), 6u);
    model.setConsoleFilter(WebInspectorModel::ConsoleFilter::Logs);
    // The Logs filter also lets "info" through, and the kept lines stay in the order they arrived.
    EXPECT_EQ(texts(), (std::vector<std::string>{"log", "info", "log"}));
    model.setConsoleFilter(WebInspectorModel::ConsoleFilter::Warnings);
    EXPECT_EQ(texts(), (std::vector<std::string>{"warn"}));
    model.setConsoleFilter(WebInspectorModel::ConsoleFilter::Errors);
    EXPECT_EQ(texts(), (std::vector<std::string>{"error", "error"}));

    // Everything is filled before the reset so that the checks below mean something. The reset
    // clears what came from messages but keeps inspect mode and the chosen filter.
    model.setInspectMode(true);
    model.ingest(parse(R"({"type":"element","tag":"a"})"));
    model.ingest(parse(R"({"type":"performance","loadTime":1})"));
    model.reset();
    EXPECT_TRUE(model.consoleLogs().empty());
    EXPECT_TRUE(model.networkRequests().empty());
    EXPECT_EQ(model.performance(), PerformanceMetrics{});
    EXPECT_FALSE(model.inspectedElement());
    EXPECT_TRUE(model.inspectMode());
    EXPECT_EQ(model.consoleFilter(), WebInspectorModel::ConsoleFilter::Errors);
}

// A page's batch: its records in order, at most kMaxBatchRecords of them, no batch inside a
// batch, and the counts of what the page let go added to the store's, however large or odd.
TEST(WebInspectorModel, ABatchIsTakenInRecordByRecordWithThePagesCounts) {
    // The console texts, dropped count and error and warning totals expected once the batch is
    // taken in.
    struct Case {
        const char* name;
        std::string batch;
        std::vector<std::string> texts;
        std::size_t dropped;
        int errors;
        int warnings;
    };
    // Builds a batch five records over the bound, with texts "0", "1" and so on. The index test
    // leaves out the comma before the first record, which would make the JSON invalid.
    std::string many = R"({"type":"batch","records":[)";
    for (std::size_t i = 0; i < WebInspectorModel::kMaxBatchRecords + 5; ++i) {
        many += std::string(i ? "," : "") + R"({"type":"console","text":")" + std::to_string(i) +
                R"("})";
    }
    many += "]}";
    std::vector<std::string> firstOnes;
    for (std::size_t i = 0; i < WebInspectorModel::kMaxBatchRecords; ++i) {
        firstOnes.push_back(std::to_string(i));
    }
    // In the first row one error record plus droppedErrors 2 gives 3, and one warning plus
    // droppedWarnings 1 gives 2. In the second the inner batch's records and its dropped count of
    // 5 are both ignored. In the last row the five records past the bound are left out of the
    // texts and do not raise the dropped count either.
    const Case cases[] = {
        {"records and counts",
         R"({"type":"batch","records":[{"type":"console","level":"error","text":"a"},)"
         R"({"type":"network","url":"/x"},{"type":"console","level":"warn","text":"b"}],)"
         R"("dropped":7,"droppedErrors":2,"droppedWarnings":1})",
         {"a", "b"},
         7,
         3,
         2},
        {"a batch inside a batch is not read",
         R"({"type":"batch","records":[{"type":"batch","records":[{"type":"console","text":"in"}],)"
         R"("dropped":5},{"type":"console","text":"out"}]})",
         {"out"},
         0,
         0,
         0},
        {"counts that are not whole numbers from 0 count nothing",
         R"({"type":"batch","records":"none","dropped":-3,"droppedErrors":2.5,)"
         R"("droppedWarnings":"9"})",
         {},
         0,
         0,
         0},
        {"counts past the cap stop at it",
         R"({"type":"batch","records":[],"dropped":99999999999999,"droppedErrors":99999999999999})",
         {},
         WebInspectorModel::kMaxCount,
         std::numeric_limits<int>::max(),
         0},
        {"records past the batch's bound are not read", many, firstOnes, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WebInspectorModel model;
        model.ingest(Json::parse(c.batch));
        // Once more: a count at its cap stays there.
        if (c.dropped == WebInspectorModel::kMaxCount) model.ingest(Json::parse(c.batch));
        std::vector<std::string> texts;
        for (const ConsoleLog& log : model.consoleLogs()) texts.push_back(log.text);
        EXPECT_EQ(texts, c.texts);
        EXPECT_EQ(model.droppedMessages(), c.dropped);
        EXPECT_EQ(model.errorCount(), c.errors);
        EXPECT_EQ(model.warnCount(), c.warnings);
    }
}

// The raw value doubles as the title, and reading it back must give the same filter. Matching is
// case-sensitive, so "all" finds nothing.
TEST(WebInspectorModel, FilterRawValuesAreTitles) {
    std::vector<std::string> titles;
    for (auto filter : WebInspectorModel::kAllConsoleFilters) {
        titles.emplace_back(rawValue(filter));
        EXPECT_EQ(consoleFilterFromRaw(rawValue(filter)), filter);
    }
    EXPECT_EQ(titles, (std::vector<std::string>{"All", "Logs", "Warnings", "Errors"}));
    EXPECT_FALSE(consoleFilterFromRaw("all"));
}

TEST(WebInspectorModel, KeepsTheNewestRecordsAndCountsEveryErrorAndWarning) {
    WebInspectorModel model;
    int logChanges = 0;
    model.signalConsoleLogs().connect([&] { ++logChanges; });
    const char* levels[] = {"error", "warn", "log"};
    // The levels take turns, so 12,000 messages hold 4,000 errors and 4,000 warnings.
    for (int i = 0; i < 12'000; ++i) {
        model.ingest(
            Json{{"type", "console"}, {"level", levels[i % 3]}, {"text", std::to_string(i)}});
    }
    for (int i = 0; i < 2'500; ++i) {
        model.ingest(Json{{"type", "network"}, {"url", "/" + std::to_string(i)}});
    }
    ASSERT_EQ(model.consoleLogs().size(), WebInspectorModel::kMaxConsoleLogs);
    // Of the texts 0 to 11999 the last 5,000 remain, so the oldest kept is 7000. The totals below
    // still say 4,000 each, so they cannot be worked out from the kept lines.
    EXPECT_EQ(model.consoleLogs().front().text, "7000");
    EXPECT_EQ(model.consoleLogs().back().text, "11999");
    // Dropping an old line to make room for a new one announces no extra change.
    EXPECT_EQ(logChanges, 12'000);
    EXPECT_EQ(model.errorCount(), 4'000);
    EXPECT_EQ(model.warnCount(), 4'000);
    ASSERT_EQ(model.networkRequests().size(), WebInspectorModel::kMaxNetworkRequests);
    // The same rule for requests: of /0 to /2499 the newest 2,000 remain, starting at /500.
    EXPECT_EQ(model.networkRequests().front().url, "/500");
    EXPECT_EQ(model.networkRequests().back().url, "/2499");

    model.reset();
    EXPECT_EQ(model.errorCount(), 0);
    EXPECT_EQ(model.warnCount(), 0);
}

// Long lines fill the kept text's bound long before the count: the oldest go, every error
// still counts, and a clear starts the total again.
TEST(WebInspectorModel, KeptConsoleTextIsBoundedInBytes) {
    WebInspectorModel model;
    // Exactly as long as a line may be, so nothing is cut and the number of lines that fit is a
    // plain division of the two limits.
    const std::string line(WebInspectorModel::kMaxConsoleLineBytes, 'l');
    for (int i = 0; i < 1'000; ++i) {
        model.ingest(Json{{"type", "console"}, {"level", "error"}, {"text", line}});
    }
    std::size_t bytes = 0;
    for (const ConsoleLog& log : model.consoleLogs()) bytes += log.text.size();
    EXPECT_LE(bytes, WebInspectorModel::kMaxConsoleBytes);
    EXPECT_EQ(model.consoleLogs().size(),
              WebInspectorModel::kMaxConsoleBytes / WebInspectorModel::kMaxConsoleLineBytes);
    EXPECT_EQ(model.errorCount(), 1'000);
    model.reset();
    model.ingest(Json{{"type", "console"}, {"text", line}});
    EXPECT_EQ(model.consoleLogs().size(), 1u);
}

TEST(WebInspectorModel, AConsoleLineIsCutAt64KiBOnACharacterBoundary) {
    // One byte short of the limit, so whatever is appended starts on the last byte allowed.
    const std::string a(WebInspectorModel::kMaxConsoleLineBytes - 1, 'a');
    // The field kept is the expected length in bytes. With limit L, the four-byte row has L - 2
    // letters and then the character, L + 2 bytes in all. Cutting at L would split the character,
    // so only the L - 2 letters stay.
    struct Case {
        std::string text;
        std::size_t kept;
    } cases[] = {
        {a + "b", a.size() + 1},                     // exactly the limit: whole
        {a + "bc", a.size() + 1},                    // one byte over
        {a + "\u00e9", a.size()},                    // a two-byte character across the limit
        {a.substr(1) + "\U0001F600", a.size() - 1},  // a four-byte one
        {std::string(1'000'000, 'x'), WebInspectorModel::kMaxConsoleLineBytes},
    };
    for (const Case& c : cases) {
        WebInspectorModel model;
        model.ingest(Json{{"type", "console"}, {"text", c.text}});
        const std::string& kept = model.consoleLogs().back().text;
        EXPECT_EQ(kept.size(), c.kept);
        // The kept text must be a plain prefix of the input, with no mark added where it was cut.
        EXPECT_EQ(kept, c.text.substr(0, c.kept));
    }
}

TEST(WebInspectorModel, ARequestsAddressAndMethodAreCutOnACharacterBoundary) {
    const std::size_t urlLimit = WebInspectorModel::kMaxNetworkURLBytes;
    const std::size_t methodLimit = WebInspectorModel::kMaxNetworkMethodBytes;
    const std::string path = "/" + std::string(urlLimit - 2, 'p');
    // The method and the URL have separate limits, so each row gives the bytes expected to survive
    // of each.
    struct Case {
        const char* name;
        std::string method;
        std::string url;
        std::size_t methodKept;
        std::size_t urlKept;
    } cases[] = {
        {"short ones whole", "PROPFIND", "/a?b=c", 8, 6},
        {"exactly the limits", std::string(methodLimit, 'M'), path + "q", methodLimit, urlLimit},
        {"one byte over", std::string(methodLimit + 1, 'M'), path + "qr", methodLimit, urlLimit},
        {"a character across the limit", std::string(methodLimit - 1, 'M') + "\u00e9",
         path + "\u20ac", methodLimit - 1, urlLimit - 1},
        {"half a megabyte", "GET", "/" + std::string(512 * 1024, 'u'), 3, urlLimit},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WebInspectorModel model;
        model.ingest(
            Json{{"type", "network"}, {"method", c.method}, {"url", c.url}, {"status", 414}});
        ASSERT_EQ(model.networkRequests().size(), 1u);
        const NetworkRequest& kept = model.networkRequests().back();
        EXPECT_EQ(kept.method, c.method.substr(0, c.methodKept));
        EXPECT_EQ(kept.url, c.url.substr(0, c.urlKept));
        EXPECT_EQ(kept.status, 414) << "the rest of the record is whole";
    }
}

// A NUL in page text is shown as its symbol and hides nothing after it.
TEST(WebInspectorModel, ANulShowsAsItsSymbol) {
    WebInspectorModel model;
    // The length is passed because a string built from the bare literal would end at the NUL: 6
    // bytes, the NUL and 5 more make 12.
    model.ingest(Json{{"type", "console"}, {"text", std::string("before\0after", 12)}});
    model.ingest(Json{{"type", "network"}, {"url", std::string("/a\0b", 4)}});
    EXPECT_EQ(model.consoleLogs().back().text, "before\u2400after");
    EXPECT_EQ(model.networkRequests().back().url, "/a\u2400b");
}

}  // namespace
}  // namespace qv
