/*
 * Tests UpdateChecker on two levels: the static helpers that compare versions, judge addresses and
 * read a feed, and whole checks against a fake server. The fixture builds checkers whose folders
 * lie in its temporary folder. A test queues a response, runs check to its end with runUntilDone
 * and then reads available, upToDate, lastError and checking. The second argument of check tells
 * whether the user asked for it, which decides whether a problem is reported.
 */
#include "Services/Update/UpdateChecker.h"

#include <gtest/gtest.h>

#include "Support/FakeServer.h"
#include "Support/RunUntilDone.h"
#include "Support/TempDir.h"

namespace qv {
namespace {

// Pieces between dots are compared as numbers from the left, and a missing piece counts as zero,
// so 2 and 2.0 are equal. Unreadable pieces are dropped and the later ones move up: ..1..5 is read
// as 1.5, which beats 1.4. A string with no readable piece is not treated as zero, since 1.0 does
// not count as newer than abc.
TEST(UpdateChecker, ComparesVersionsByTheirNumericPieces) {
    struct Case {
        const char* version;
        const char* than;
        bool newer;
    };
    const Case cases[] = {
        {"1.10", "1.9", true},
        {"1.9", "1.10", false},
        {"2.0", "2", false},
        {"2", "2.0", false},
        {"1.2.1", "1.2", true},
        {"1.2", "1.2.1", false},
        {"1.2-beta", "1.1", false},  // only the piece 1 is read
        {"1.x.3", "1.2", true},      // read as 1.3
        {"..1..5", "1.4", true},
        {"+2", "1", true},
        {"-1", "0", false},
        {"abc", "0.0.1", false},
        {"1.0", "abc", false},
        {"", "1", false},
        {"0.0.1", "0.0.0", true},
        {"99999999999999999999.1", "0.2", true},  // a piece too large to read is dropped
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.version) + " vs " + c.than);
        EXPECT_EQ(UpdateChecker::isNewer(c.version, c.than), c.newer);
    }
}

TEST(UpdateChecker, AllowsHttpsAndLoopbackHttpOnly) {
    struct Case {
        const char* url;
        bool allowed;
    };
    const Case cases[] = {
        {"https://updates.example.com/qv-update.json", true},
        {"HTTPS://Updates.Example.com/x", true},
        {"http://127.0.0.1:8080/feed", true},
        {"http://localhost/feed", true},
        {"http://LOCALHOST/feed", true},
        {"http://[::1]:99/feed", true},
        {"http://example.com/feed", false},
        {"http://127.0.0.2/feed", false},
        {"ftp://example.com/feed", false},
        {"file:///etc/passwd", false},
        {"https:///no-host", false},
        {"", false},
        {"not a url", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(UpdateChecker::isAllowed(c.url), c.allowed);
    }
}

// Only the version is required, and it must be a string. An optional field of the wrong type
// counts as absent, so the url 5 becomes empty, and unknown fields are ignored. The checksum is
// trimmed and lowercased, the form in which UpdateArchive::sha256Hex writes digests.
TEST(UpdateChecker, ReadsTheFeedTolerantlyButNeedsAVersionString) {
    auto release = UpdateChecker::releaseFromFeed(
        *parseJson(R"({"version":"2.0","notes":"n","sha256":"  ABCDEF\n","url":5,"extra":true})"));
    ASSERT_TRUE(release);
    // The values stand in the order version, url, notes, sha256.
    EXPECT_EQ(*release, (UpdateChecker::Release{"2.0", "", "n", "abcdef"}));

    EXPECT_FALSE(UpdateChecker::releaseFromFeed(*parseJson(R"({"version":2})")));
    EXPECT_FALSE(UpdateChecker::releaseFromFeed(*parseJson(R"(["version","2"])")));
    EXPECT_FALSE(UpdateChecker::releaseFromFeed(*parseJson(R"({"url":"https://x"})")));
}

// gtest creates a new fixture object for each test, so requests and queued responses do not carry
// over from one test to the next. The checkers use a real HttpClient, which makes
// server_.requests() a record of what was really sent to this server.
class UpdateCheckerFeed : public ::testing::Test {
protected:
    // The defaults describe a running copy at 1.2.0 with no built-in feed, so a blank address
    // leaves nothing to ask.
    std::shared_ptr<UpdateChecker> makeChecker(std::string currentVersion = "1.2.0",
                                               std::string builtInFeedURL = "") {
        UpdateChecker::Environment env;
        env.http = std::make_shared<HttpClient>();
        env.currentVersion = std::move(currentVersion);
        env.cachesFolder = dir_ / "cache";
        env.privateTempFolder = dir_ / "tmp";
        env.builtInFeedURL = std::move(builtInFeedURL);
        return std::make_shared<UpdateChecker>(std::move(env));
    }

    test::TempDir dir_;
    test::FakeServer server_;
};

TEST_F(UpdateCheckerFeed, PublishesOnlyANewerRelease) {
    struct Case {
        const char* feedVersion;
        bool offered;
    };
    const Case cases[] = {
        {"1.3", true}, {"1.2", false}, {"1.2.0.0", false}, {"1.1.9", false}, {"banana", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.feedVersion);
        // A new checker for each case keeps an earlier offer from influencing the next result.
        auto checker = makeChecker();
        // The response is queued before the check starts. Inside the raw string \n is a JSON
        // escape, so the checksum arrives as AB with a line break and is published as ab.
        server_.enqueue(test::FakeResponse::json(
            200, std::string(R"({"version":")") + c.feedVersion +
                     R"(","url":"https://dl.example/Q.zip","notes":"Fixes","sha256":"AB\n"})"));
        test::runUntilDone(checker->check(server_.url("/qv-update.json"), true));
        EXPECT_FALSE(checker->checking());
        EXPECT_EQ(checker->lastError(), std::nullopt);
        if (c.offered) {
            EXPECT_EQ(
                checker->available(),
                (UpdateChecker::Release{c.feedVersion, "https://dl.example/Q.zip", "Fixes", "ab"}));
            EXPECT_FALSE(checker->upToDate());
        } else {
            EXPECT_EQ(checker->available(), std::nullopt);
            EXPECT_TRUE(checker->upToDate());
        }
    }
    // One request for each case; the assertion also guards the indexing below.
    ASSERT_EQ(server_.requests().size(), std::size(cases));
    EXPECT_EQ(server_.requests()[0].method, "GET");
    EXPECT_EQ(server_.requests()[0].path, "/qv-update.json");
}

TEST_F(UpdateCheckerFeed, WithoutAnyFeedNothingIsRequestedAndTheUserIsToldWhereToSetOne) {
    auto checker = makeChecker();
    // Blanks are trimmed first, and with an empty built-in feed nothing remains.
    EXPECT_EQ(checker->resolvedFeedURL(" \t\n"), "");
    int changes = 0;
    checker->signalChanged().connect([&] { ++changes; });

    test::runUntilDone(checker->check("", false));
    test::runUntilDone(checker->check("  ", false));
    // A check at launch without a feed must not even emit the signal, so listeners are not woken
    // for nothing.
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(checker->lastError(), std::nullopt);

    test::runUntilDone(checker->check(" ", true));
    EXPECT_EQ(checker->lastError(),
              "No update feed is set. Enter the address of your feed in Settings › About.");
    EXPECT_FALSE(checker->checking());
    // The error arrives with a single signal; no separate change announces a running check,
    // because no request is started.
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(server_.requests().empty());
}

// One checker runs both checks, and the recorded paths tell which feed was asked. The first
// address is blank and falls back to the built-in feed; the second is used after the blanks around
// it are trimmed.
TEST_F(UpdateCheckerFeed, TheBuiltInFeedServesABlankSettingAndASetFeedWins) {
    auto checker = makeChecker("1.2.0", server_.url("/built-in/qv-update.json"));
    EXPECT_EQ(checker->builtInFeedURL(), server_.url("/built-in/qv-update.json"));
    server_.enqueue(test::FakeResponse::json(200, R"({"version":"1.3"})"));
    test::runUntilDone(checker->check(" ", false));
    ASSERT_TRUE(checker->available());
    EXPECT_EQ(checker->available()->version, "1.3");

    // 1.2 equals the running 1.2.0, so the offer of 1.3 from the first check must give way to up
    // to date.
    server_.enqueue(test::FakeResponse::json(200, R"({"version":"1.2"})"));
    test::runUntilDone(checker->check("  " + server_.url("/own/qv-update.json") + "\n", true));
    EXPECT_TRUE(checker->upToDate());
    ASSERT_EQ(server_.requests().size(), 2u);
    EXPECT_EQ(server_.requests()[0].path, "/built-in/qv-update.json");
    EXPECT_EQ(server_.requests()[1].path, "/own/qv-update.json");
}

// Each response is tried twice, once as a check by the user and once as a launch check. The
// outcome is the same apart from lastError, which stays empty for the launch check.
TEST_F(UpdateCheckerFeed, UserInitiatedChecksReportProblemsAndLaunchChecksStayQuiet) {
    struct Case {
        const char* name;
        test::FakeResponse response;
        const char* message;
    };
    // In the last case the notes alone are kMaxFeedBytes long, so the JSON around them pushes the
    // body past the limit. The feed is otherwise valid and offers 9.0, which leaves its size as
    // the only ground for refusal.
    std::vector<Case> cases = {
        {"404", test::FakeResponse::text(404, "nope"), "Feed request failed."},
        {"not json", test::FakeResponse::text(200, "<html>"), "The update feed is not valid JSON."},
        {"array", test::FakeResponse::json(200, R"(["1.3"])"), "Feed is missing a version."},
        {"number", test::FakeResponse::json(200, R"({"version":1.3})"),
         "Feed is missing a version."},
        {"past the bound",
         test::FakeResponse::json(200, R"({"version":"9.0","notes":")" +
                                           std::string(UpdateChecker::kMaxFeedBytes, 'n') +
                                           R"("})"),
         "The update feed is larger than 1 MiB."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (bool userInitiated : {true, false}) {
            auto checker = makeChecker();
            server_.enqueue(c.response);
            test::runUntilDone(checker->check(server_.url("/feed"), userInitiated));
            EXPECT_FALSE(checker->checking());
            EXPECT_EQ(checker->available(), std::nullopt);
            // A failed check says nothing about the version, so it must not pass for up to date,
            // not even when the failure is kept quiet.
            EXPECT_FALSE(checker->upToDate());
            if (userInitiated) {
                EXPECT_EQ(checker->lastError(), c.message);
            } else {
                EXPECT_EQ(checker->lastError(), std::nullopt);
            }
        }
    }
}

// Covers two kinds of refusal with separate messages: an address that parses but breaks the https
// rule, and one that cannot be parsed at all.
TEST_F(UpdateCheckerFeed, RefusedAddressesNeverReachTheNetwork) {
    auto checker = makeChecker();
    int changes = 0;
    checker->signalChanged().connect([&] { ++changes; });

    test::runUntilDone(checker->check("http://example.com/qv-update.json", false));
    EXPECT_EQ(checker->lastError(), std::nullopt);
    // The refusal at launch leaves no trace: no error and no signal.
    EXPECT_EQ(changes, 0);

    test::runUntilDone(checker->check("http://example.com/qv-update.json", true));
    EXPECT_EQ(checker->lastError(), "Feed must use https (loopback may use http for testing).");
    EXPECT_FALSE(checker->checking());

    // The bracket of the IPv6 host is never closed, so there is no valid URL whose scheme or host
    // could be judged.
    test::runUntilDone(checker->check("http://[::1", true));
    EXPECT_EQ(checker->lastError(), "That feed URL isn't valid.");
    EXPECT_TRUE(server_.requests().empty());
}

TEST_F(UpdateCheckerFeed, ATransportFailureIsDescribedAndClearsTheOffer) {
    auto checker = makeChecker();
    server_.enqueue(test::FakeResponse::json(200, R"({"version":"9.0"})"));
    test::runUntilDone(checker->check(server_.url("/feed"), false));
    // An offer must exist first, or its absence after the failure would prove nothing.
    ASSERT_TRUE(checker->available());

    // A closed port: the request itself fails.
    std::string deadUrl;
    {
        test::FakeServer gone;
        deadUrl = gone.url("/feed");
    }
    // The same checker is used again, so the offer of 9.0 has to be withdrawn by the failed
    // request.
    test::runUntilDone(checker->check(deadUrl, true));
    EXPECT_EQ(checker->available(), std::nullopt);
    ASSERT_TRUE(checker->lastError());
    // The wording depends on how the connection fails, so the test only asks for some text.
    EXPECT_FALSE(checker->lastError()->empty());
}

// 0.0.0 stands for a copy without a version. It has readable pieces, so 0.1 compares as newer,
// whereas a string without digits would give no offer, as 1.0 against abc shows.
TEST_F(UpdateCheckerFeed, AnyVersionBeatsARunningCopyWithoutOne) {
    auto checker = makeChecker("0.0.0");
    server_.enqueue(test::FakeResponse::json(200, R"({"version":"0.1"})"));
    test::runUntilDone(checker->check(server_.url("/feed"), true));
    ASSERT_TRUE(checker->available());
    // A feed without a url still yields an offer, so code that uses a release must expect an empty
    // address.
    EXPECT_EQ(checker->available()->url, "");
}

}  // namespace
}  // namespace qv
