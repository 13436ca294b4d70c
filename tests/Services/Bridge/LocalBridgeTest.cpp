#include "Services/Bridge/LocalBridge.h"

#include <gio/gio.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "Platform/Core/Files.h"
#include "Platform/Core/GObjectPtr.h"
#include "Services/Bridge/BridgeProtocol.h"
#include "Support/LoopbackClient.h"
#include "Support/RunUntilDone.h"
#include "Support/TempDir.h"

using namespace std::chrono_literals;

namespace qv {
namespace {

class FakeHost : public BridgeHost {
public:
    bool isReady = true;
    std::vector<BridgeSite> siteList;
    std::vector<std::string> calls;
    HeadlessResult result{.ok = true, .reply = "Done.", .committed = 1, .staged = 0};

    bool ready() const override { return isReady; }
    std::vector<BridgeSite> sites() const override { return siteList; }
    void activateSite(size_t index) override {
        calls.push_back("activate " + std::to_string(index));
        for (size_t i = 0; i < siteList.size(); ++i) siteList[i].active = i == index;
    }
    void setModel(const std::string& model) override { calls.push_back("model " + model); }
    Task<HeadlessResult> runHeadless(std::string prompt, bool autoApprove) override {
        calls.push_back("run " + prompt + (autoApprove ? " approve" : ""));
        co_return result;
    }
    Task<Result<BridgeDebugReply, std::string>> debug(std::string target) override {
        calls.push_back("debug " + target);
        co_return BridgeDebugReply{"/tmp/brief.md", "prompt for " + target, "# Brief"};
    }
};

BridgeSite site(std::string name, std::string owner, std::string repo, bool active = false) {
    return {std::move(name), std::move(owner), std::move(repo), "main", "Hugo", "Netlify", active};
}

class LocalBridgeTest : public ::testing::Test {
protected:
    test::TempDir dir;
    std::shared_ptr<FakeHost> host = std::make_shared<FakeHost>();
    LocalBridge bridge{dir.path()};

    void SetUp() override {
        bridge.setHost(host);
        bridge.start(0);
        ASSERT_TRUE(bridge.isRunning());
    }
    void TearDown() override { bridge.stop(); }

    std::string token() const { return *bridge.token(); }

    std::string talk(test::ClientScript script) {
        auto got = test::runUntilDone(test::exchange(*bridge.port(), std::move(script)), 15s);
        EXPECT_TRUE(got.has_value()) << (got ? "" : got.error().detail);
        return got.value_or("");
    }
    // Logs in, waits for "OK", sends one request line and returns the reply line.
    std::string request(const std::string& line) {
        std::string all = talk({.first = "AUTH " + token() + "\n", .second = line + "\n"});
        EXPECT_EQ(all.substr(0, 3), "OK\n");
        return all.size() > 3 ? all.substr(3) : "";
    }
};

int modeOf(const std::filesystem::path& p) {
    struct stat st {};
    stat(p.c_str(), &st);
    return st.st_mode & 0777;
}

TEST_F(LocalBridgeTest, PublishesTokenAndPortFilesAndRemovesThemOnStop) {
    auto tokenText = files::read(dir / "bridge.token");
    ASSERT_TRUE(tokenText);
    EXPECT_EQ(tokenText->size(), 64u);
    EXPECT_EQ(tokenText->find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_EQ(*tokenText, token());
    EXPECT_EQ(modeOf(dir / "bridge.token"), 0600);
    EXPECT_EQ(files::read(dir / "bridge.port"), std::to_string(*bridge.port()));
    EXPECT_GE(*bridge.port(), 49152);
    EXPECT_LE(*bridge.port(), 65000);
    EXPECT_EQ(LocalBridge::readPublishedToken(dir.path()), token());

    bridge.stop();
    EXPECT_FALSE(bridge.isRunning());
    EXPECT_FALSE(bridge.port().has_value());
    EXPECT_FALSE(bridge.token().has_value());
    EXPECT_FALSE(files::exists(dir / "bridge.token"));
    EXPECT_FALSE(files::exists(dir / "bridge.port"));
    EXPECT_EQ(LocalBridge::readPublishedToken(dir.path()), std::nullopt);
    bridge.stop();  // idle stop is harmless
}

TEST_F(LocalBridgeTest, RestartDrawsANewTokenAndRefusesTheOldOne) {
    std::string old = token();
    bridge.start(0);
    ASSERT_TRUE(bridge.isRunning());
    EXPECT_NE(token(), old);
    EXPECT_EQ(talk({.first = "AUTH " + old + "\n", .second = "{\"op\":\"ping\"}\n"}),
              "ERR unauthorized\n");
    EXPECT_EQ(request(R"({"op":"ping"})"), "{\"ok\":true}\n");
}

TEST_F(LocalBridgeTest, PreferredPortIsTriedFirstAndATakenOneFallsBack) {
    bridge.stop();
    LocalBridge other(dir / "other");
    other.start(0);
    int taken = *other.port();
    bridge.start(taken);
    ASSERT_TRUE(bridge.isRunning());
    EXPECT_NE(*bridge.port(), taken);

    other.stop();
    bridge.start(taken);
    EXPECT_EQ(*bridge.port(), taken);
}

TEST_F(LocalBridgeTest, AuthLineVariants) {
    struct Case {
        std::string first;
        bool accepted;
    } cases[] = {
        {"AUTH " + token() + "\n", true},
        {"AUTH  \t" + token() + "  \r\n", true},
        {"auth " + token() + "\n", false},
        {"AUTH" + token() + "\n", false},
        {"AUTH " + token().substr(1) + "\n", false},
        {"AUTH " + std::string(64, 'A') + "\n", false},
        {"AUTH \n", false},
        {"\n", false},
        {std::string(70'000, 'x'), false},
        {"AUTH " + token() + "\xff\n", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first.substr(0, 80));
        std::string got = talk({.first = c.first, .second = "{\"op\":\"ping\"}\n"});
        EXPECT_EQ(got, c.accepted ? "OK\n{\"ok\":true}\n" : "ERR unauthorized\n");
    }
    // Nothing at all before the client closes its side.
    EXPECT_EQ(talk({.first = "", .closeSendSide = true}), "ERR unauthorized\n");
}

TEST_F(LocalBridgeTest, RequestInTheSameWriteAsTheLoginIsAnswered) {
    EXPECT_EQ(talk({.first = "AUTH " + token() + "\n{\"op\":\"ping\"}\n"}), "OK\n{\"ok\":true}\n");
    // An unterminated last line counts once the client stops sending.
    EXPECT_EQ(talk({.first = "AUTH " + token() + "\n  {\"op\":\"ping\"}  ", .closeSendSide = true}),
              "OK\n{\"ok\":true}\n");
}

TEST_F(LocalBridgeTest, RepliesToEveryOpAndError) {
    host->siteList = {site("Blog", "acme", "blog-site"), site("Shop", "Acme", "Shop", true)};
    struct Case {
        std::string request;
        std::string reply;
    } cases[] = {
        {R"({"op":"ping","extra":1})", R"({"ok":true})"},
        {R"({"op":"sites"})",
         R"({"ok":true,"sites":[{"name":"Blog","slug":"acme/blog-site","branch":"main","techStack":"Hugo","deployment":"Netlify","active":false},{"name":"Shop","slug":"Acme/Shop","branch":"main","techStack":"Hugo","deployment":"Netlify","active":true}]})"},
        {R"(["ping"])", R"({"ok":false,"error":"bad request"})"},
        {R"({"op":1})", R"({"ok":false,"error":"bad request"})"},
        {R"({"op":"ping")", R"({"ok":false,"error":"bad request"})"},
        {"{\"op\":\"ping\xff\"}", R"({"ok":false,"error":"bad request"})"},
        {"", R"({"ok":false,"error":"bad request"})"},
        {R"({"op":"PING"})", R"({"ok":false,"error":"unknown op PING"})"},
        {R"({"op":"use","site":"Blog"})", R"({"ok":false,"error":"use requires site and prompt"})"},
        {R"({"op":"use","site":5,"prompt":"x"})",
         R"({"ok":false,"error":"use requires site and prompt"})"},
        {R"({"op":"use","site":"Nope Site","prompt":"x"})",
         R"({"ok":false,"error":"no site named Nope Site"})"},
        {R"({"op":"use","site":"ACME/BLOG-SITE","prompt":" fix it ","model":"m1","approve":true})",
         R"({"ok":true,"reply":"Done.","committed":1,"staged":0})"},
        {R"({"op":"debug","for":"claude"})",
         R"({"ok":true,"briefPath":"/tmp/brief.md","prompt":"prompt for claude","markdown":"# Brief"})"},
        {R"({"op":"debug","for":"Claude"})",
         R"({"ok":true,"briefPath":"/tmp/brief.md","prompt":"prompt for codex","markdown":"# Brief"})"},
        {R"({"op":"debug"})",
         R"({"ok":true,"briefPath":"/tmp/brief.md","prompt":"prompt for codex","markdown":"# Brief"})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.request);
        EXPECT_EQ(request(c.request), c.reply + "\n");
    }
    EXPECT_EQ(host->calls,
              (std::vector<std::string>{"activate 0", "model m1", "run  fix it  approve",
                                        "debug claude", "debug codex", "debug codex"}));
}

TEST_F(LocalBridgeTest, UseSwitchesTheSiteEvenWhenTheRunRefusesAndCarriesTheError) {
    host->siteList = {site("Blog", "acme", "blog")};
    host->result = {.ok = false, .reply = "Empty prompt."};
    EXPECT_EQ(request(R"({"op":"use","site":"blog","prompt":"   ","approve":"yes"})"),
              "{\"ok\":false,\"reply\":\"Empty prompt.\",\"committed\":0,\"staged\":0}\n");
    EXPECT_EQ(host->calls, (std::vector<std::string>{"activate 0", "run    "}));
    host->result = {.ok = false, .reply = "r", .staged = 2, .error = "Commit failed: conflict"};
    EXPECT_EQ(request(R"({"op":"use","site":"blog","prompt":"go","model":""})"),
              "{\"ok\":false,\"reply\":\"r\",\"committed\":0,\"staged\":2,\"error\":\"Commit "
              "failed: conflict\"}\n");
    EXPECT_EQ(host->calls.at(3), "model ");
}

TEST_F(LocalBridgeTest, AnswersNotReadyWithoutItsHost) {
    host->isReady = false;
    EXPECT_EQ(request(R"({"op":"ping"})"), "{\"ok\":false,\"error\":\"app not ready\"}\n");
    host.reset();
    EXPECT_EQ(request(R"({"op":"nonsense"})"), "{\"ok\":false,\"error\":\"app not ready\"}\n");
}

TEST_F(LocalBridgeTest, SilentClientIsDroppedAfterTheLoginLimit) {
    EXPECT_EQ(LocalBridge::kLoginLimit, 10s);
    test::TempDir quickDir;
    LocalBridge quick(quickDir.path(), 300ms);
    quick.setHost(host);
    quick.start(0);
    ASSERT_TRUE(quick.isRunning());
    auto start = std::chrono::steady_clock::now();
    auto got = test::runUntilDone(test::exchange(*quick.port(), {.first = "AUTH "}), 15s);
    auto waited = std::chrono::steady_clock::now() - start;
    ASSERT_TRUE(got.has_value()) << got.error().detail;
    EXPECT_EQ(*got, "");
    EXPECT_GE(waited, 300ms);
    EXPECT_LT(waited, 5s);
    EXPECT_TRUE(test::spinUntil([&] { return quick.connectionCount() == 0; }));
    quick.stop();
}

TEST_F(LocalBridgeTest, LimitsConcurrentConnectionsAndForgetsClosedOnes) {
    // 32 clients that never log in hold every slot; the 33rd is closed unanswered.
    std::vector<gobj::Ptr<GSocketConnection>> idle;
    auto client = gobj::adopt(g_socket_client_new());
    for (int i = 0; i < LocalBridge::kMaxConnections; ++i) {
        idle.push_back(gobj::adopt(g_socket_client_connect_to_host(
            client.get(), "127.0.0.1", *bridge.port(), nullptr, nullptr)));
        ASSERT_TRUE(idle.back());
        // Let the bridge accept before the next connect fills the listen backlog.
        ASSERT_TRUE(test::spinUntil([&] { return bridge.connectionCount() == idle.size(); }));
    }
    EXPECT_EQ(talk({.first = "AUTH " + token() + "\n{\"op\":\"ping\"}\n"}), "");
    for (auto& c : idle) g_io_stream_close(G_IO_STREAM(c.get()), nullptr, nullptr);
    EXPECT_TRUE(test::spinUntil([&] { return bridge.connectionCount() == 0; }));
    EXPECT_EQ(request(R"({"op":"ping"})"), "{\"ok\":true}\n");
}

TEST_F(LocalBridgeTest, LoadOfTwoHundredClientsInWavesLeavesNoDescriptorsBehind) {
    host->siteList = {site("Blog", "acme", "blog", true)};
    const std::string sitesReply =
        R"({"ok":true,"sites":[{"name":"Blog","slug":"acme/blog","branch":"main","techStack":"Hugo","deployment":"Netlify","active":true}]})"
        "\n";
    // Warm up once so lazily created GLib descriptors are not counted as leaks.
    request(R"({"op":"ping"})");
    int before = test::openDescriptorCount();

    auto wave = [](int port, std::string tok, int from,
                   std::vector<std::string>* out) -> Task<void> {
        std::vector<Task<Result<std::string>>> clients;
        for (int i = 0; i < 20; ++i) {
            std::string op = (from + i) % 2 ? "sites" : "ping";
            clients.push_back(
                test::exchange(port, {.first = "AUTH " + tok + "\n{\"op\":\"" + op + "\"}\n"}));
        }
        for (auto& c : clients) {
            auto got = co_await c;
            out->push_back(got.value_or("failed"));
        }
    };
    for (int w = 0; w < 10; ++w) {
        std::vector<std::string> replies;
        test::runUntilDone(wave(*bridge.port(), token(), w * 20, &replies), 20s);
        ASSERT_EQ(replies.size(), 20u);
        for (int i = 0; i < 20; ++i) {
            EXPECT_EQ(replies[i], (w * 20 + i) % 2 ? "OK\n" + sitesReply : "OK\n{\"ok\":true}\n");
        }
    }
    EXPECT_TRUE(test::spinUntil([&] { return bridge.connectionCount() == 0; }));
    // GLib may open a descriptor or two of its own lazily under load (worker wake-ups); a leak
    // per connection would show as hundreds.
    EXPECT_TRUE(test::spinUntil([&] { return test::openDescriptorCount() <= before + 2; }, 5s))
        << "before " << before << " after " << test::openDescriptorCount();
}

TEST(BridgeLineReaderTest, KeepsBytesAfterALineAndCapsLongLines) {
    BridgeLineReader r;
    r.push("\rAUTH x\r\r\n{\"op\"");
    auto first = r.next();
    EXPECT_EQ(first.kind, BridgeLineReader::Kind::Line);
    EXPECT_EQ(first.line, "AUTH x");
    EXPECT_EQ(r.next().kind, BridgeLineReader::Kind::NeedMore);
    r.push(":1}\n");
    EXPECT_EQ(r.next().line, "{\"op\":1}");

    BridgeLineReader big;
    big.push(std::string(BridgeLineReader::kMaxLine, 'a'));
    EXPECT_EQ(big.next().kind, BridgeLineReader::Kind::NeedMore);
    big.push("b\n");  // the line feed arrives in the read that crosses the cap: still a line
    EXPECT_EQ(big.next().kind, BridgeLineReader::Kind::Line);
    big.push(std::string(BridgeLineReader::kMaxLine + 1, 'a'));
    EXPECT_EQ(big.next().kind, BridgeLineReader::Kind::NoLine);

    BridgeLineReader end;
    end.push(" \t tail \r");
    EXPECT_EQ(end.finish().line, "tail");
    EXPECT_EQ(end.finish().kind, BridgeLineReader::Kind::NoLine);
}

}  // namespace
}  // namespace qv
