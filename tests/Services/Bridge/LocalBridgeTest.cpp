/*
 * Drives a LocalBridge over real loopback sockets with a fake host behind it. A client must send
 * "AUTH" and the token on its first line; after "OK" it sends one JSON request line, gets one
 * reply line, and the connection ends. The fixture starts a bridge in a temporary folder and waits
 * for its token and port files before a test body runs. Clients that block run on threads of their
 * own, because the bridge accepts on the main loop that the tests spin. The remaining tests cover
 * time limits, the connection cap, load, failed writes and the line reader.
 */
#include "Services/Bridge/LocalBridge.h"

#include <gio/gio.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>

#include "Platform/Core/Async.h"
#include "Platform/Core/Files.h"
#include "Platform/Core/GObjectPtr.h"
#include "Services/Bridge/BridgeProtocol.h"
#include "Support/FileFaults.h"
#include "Support/LoopbackClient.h"
#include "Support/RunUntilDone.h"
#include "Support/TempDir.h"

using namespace std::chrono_literals;

namespace qv {
namespace {

// Answers the bridge from plain fields that tests set directly, and logs the calls that act on the
// app in the order they arrive. The log is how tests see what a request did and, just as much,
// what it did not do.
class FakeHost : public BridgeHost {
public:
    bool isReady = true;
    std::vector<BridgeSite> siteList;
    std::vector<std::string> calls;
    HeadlessResult result{.ok = true, .reply = "Done.", .committed = 1, .staged = 0};

    bool ready() const override { return isReady; }
    std::vector<BridgeSite> sites() const override { return siteList; }
    // The call is logged before the flags change. An index past the end would clear every flag, as
    // no site matches it.
    void activateSite(size_t index) override {
        calls.push_back("activate " + std::to_string(index));
        for (size_t i = 0; i < siteList.size(); ++i) siteList[i].active = i == index;
    }
    void setModel(const std::string& model) override { calls.push_back("model " + model); }
    // Zero answers at once; a test raises it to make a run outlast the idle limit.
    std::chrono::milliseconds runDelay{0};
    Task<HeadlessResult> runHeadless(std::string prompt, bool autoApprove) override {
        // The prompt is logged as received, blanks included, and " approve" is added only when the
        // flag is set. Logging comes before the delay, so a run that is still waiting is already
        // visible.
        calls.push_back("run " + prompt + (autoApprove ? " approve" : ""));
        if (runDelay.count() > 0) co_await sleepFor(runDelay);
        co_return result;
    }
    Task<Result<BridgeDebugReply, std::string>> debug(std::string target) override {
        calls.push_back("debug " + target);
        co_return BridgeDebugReply{"/tmp/brief.md", "prompt for " + target, "# Brief"};
    }
};

// The values are given by position, so they must follow the field order of BridgeSite. Branch,
// stack and deployment are the same for every site made here.
BridgeSite site(std::string name, std::string owner, std::string repo, bool active = false) {
    return {std::move(name), std::move(owner), std::move(repo), "main", "Hugo", "Netlify", active};
}

class LocalBridgeTest : public ::testing::Test {
protected:
    test::TempDir dir;
    // The bridge does not keep the host alive. This pointer does, and resetting it is how a test
    // takes the host away.
    std::shared_ptr<FakeHost> host = std::make_shared<FakeHost>();
    LocalBridge bridge{dir.path()};

    void SetUp() override {
        bridge.setHost(host);
        // Zero asks for no particular port, and the bridge picks one itself.
        bridge.start(0);
        ASSERT_TRUE(bridge.isRunning());
        // The bridge runs before its files are on disk, as they are written on a worker. Without
        // this wait, tests that read them would race with the writer.
        ASSERT_TRUE(test::spinUntil([&] { return bridge.published(); }));
    }
    void TearDown() override { bridge.stop(); }

    // Needs a running bridge: after stop() there is no token and the optional is empty.
    std::string token() const { return *bridge.token(); }

    // Returns everything the bridge sent until it closed the connection. A failed exchange is
    // recorded as a test failure and comes back as an empty string, so callers need no error path.
    std::string talk(test::ClientScript script) {
        auto got = test::runUntilDone(test::exchange(*bridge.port(), std::move(script)), 15s);
        EXPECT_TRUE(got.has_value()) << (got ? "" : got.error().detail);
        return got.value_or("");
    }
    // Logs in, waits for "OK", sends one request line and returns the reply line.
    std::string request(const std::string& line) {
        std::string all = talk({.first = "AUTH " + token() + "\n", .second = line + "\n"});
        // Cutting off the greeting leaves only the reply. If the login was refused, this check
        // fails and the text returned is not a reply.
        EXPECT_EQ(all.substr(0, 3), "OK\n");
        return all.size() > 3 ? all.substr(3) : "";
    }
};

int modeOf(const std::filesystem::path& p) {
    // The struct starts zeroed, so a file that cannot be examined gives mode 0, which differs from
    // the 0600 expected.
    struct stat st {};
    stat(p.c_str(), &st);
    return st.st_mode & 0777;
}

TEST_F(LocalBridgeTest, PublishesTokenAndPortFilesAndRemovesThemOnStop) {
    auto tokenText = files::read(dir / "bridge.token");
    ASSERT_TRUE(tokenText);
    // The token is 64 lower-case hex digits with no line feed after them, so the file can be
    // compared byte for byte. The port file is likewise just the number.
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
    // Starting a running bridge restarts it, with no stop() needed in between.
    bridge.start(0);
    ASSERT_TRUE(bridge.isRunning());
    EXPECT_NE(token(), old);
    EXPECT_EQ(talk({.first = "AUTH " + old + "\n", .second = "{\"op\":\"ping\"}\n"}),
              "ERR unauthorized\n");
    EXPECT_EQ(request(R"({"op":"ping"})"), "{\"ok\":true}\n");
}

// Written on a worker, the files still follow every start and stop in order: a restart leaves
// only the newest token on disk, and a stop right after a start leaves nothing.
TEST_F(LocalBridgeTest, FilesFollowEveryStartAndStopInOrder) {
    for (int i = 0; i < 5; ++i) {
        bridge.start(0);
        bridge.start(0);
    }
    ASSERT_TRUE(test::spinUntil([&] { return bridge.published(); }));
    EXPECT_EQ(LocalBridge::readPublishedToken(dir.path()), token());
    EXPECT_EQ(files::read(dir / "bridge.port"), std::to_string(*bridge.port()));

    // Stops follow starts with no wait, so a worker may still be writing for a start that is
    // already over. Only the final start may leave files behind.
    bridge.start(0);
    bridge.stop();
    bridge.start(0);
    bridge.stop();
    bridge.start(0);
    ASSERT_TRUE(test::spinUntil([&] { return bridge.published(); }));
    EXPECT_EQ(LocalBridge::readPublishedToken(dir.path()), token());
    // The workers of the earlier starts are done or write nothing now.
    bridge.stop();
    // After stop() this is false at once, without spinning the loop.
    EXPECT_FALSE(bridge.published());
    // Completions still queued on the main loop get to run before the files are looked for, so a
    // late one that put them back would be caught.
    test::drainMainLoop();
    EXPECT_FALSE(files::exists(dir / "bridge.token"));
    EXPECT_FALSE(files::exists(dir / "bridge.port"));
}

TEST_F(LocalBridgeTest, PreferredPortIsTriedFirstAndATakenOneFallsBack) {
    bridge.stop();
    // The second bridge has a folder of its own, so the two do not overwrite each other's files.
    // Its only purpose is to occupy a port.
    LocalBridge other(dir / "other");
    other.start(0);
    int taken = *other.port();
    bridge.start(taken);
    ASSERT_TRUE(bridge.isRunning());
    EXPECT_NE(*bridge.port(), taken);

    other.stop();
    // The port is free again, so the same request must now give exactly that port instead of a
    // fallback.
    bridge.start(taken);
    EXPECT_EQ(*bridge.port(), taken);
}

TEST_F(LocalBridgeTest, AuthLineVariants) {
    // Blanks and a carriage return around the token are tolerated, but the keyword must be upper
    // case and set apart from the token. The 70,000 bytes contain no line feed, so that refusal
    // cannot wait for the line to end. One stray byte after a correct token is enough to refuse
    // the login.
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
        // The trace is cut to 80 bytes, or the 70,000-byte case would flood a failure message.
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
    // The owners differ only in case, and the use request below names its site in capitals. It
    // must still find acme/blog-site, which is index 0.
    host->siteList = {site("Blog", "acme", "blog-site"), site("Shop", "Acme", "Shop", true)};
    // Sites are matched without regard to case, but op names are not: "PING" is unknown. A debug
    // target other than exactly "claude", or none at all, becomes codex. An empty line is answered
    // as a bad request and not ignored.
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
    // The rejected use requests leave no entry, so a request is checked in full before the host is
    // touched. The accepted one activates, sets the model and then runs. The double blanks come
    // from the prompt " fix it ", which is passed on untrimmed.
    EXPECT_EQ(host->calls,
              (std::vector<std::string>{"activate 0", "model m1", "run  fix it  approve",
                                        "debug claude", "debug codex", "debug codex"}));
}

TEST_F(LocalBridgeTest, UseSwitchesTheSiteEvenWhenTheRunRefusesAndCarriesTheError) {
    host->siteList = {site("Blog", "acme", "blog")};
    host->result = {.ok = false, .reply = "Empty prompt."};
    EXPECT_EQ(request(R"({"op":"use","site":"blog","prompt":"   ","approve":"yes"})"),
              "{\"ok\":false,\"reply\":\"Empty prompt.\",\"committed\":0,\"staged\":0}\n");
    // The string "yes" is not true, so the run is logged without approval. As the request has no
    // model field, setModel is not called. The log shows "run " followed by the three blanks of
    // the prompt.
    EXPECT_EQ(host->calls, (std::vector<std::string>{"activate 0", "run    "}));
    host->result = {.ok = false, .reply = "r", .staged = 2, .error = "Commit failed: conflict"};
    EXPECT_EQ(request(R"({"op":"use","site":"blog","prompt":"go","model":""})"),
              "{\"ok\":false,\"reply\":\"r\",\"committed\":0,\"staged\":2,\"error\":\"Commit "
              "failed: conflict\"}\n");
    // The first request logged two calls and the second logs activate, model and run, so index 3
    // is the model. A model that is present but empty is passed on, unlike one that is absent.
    EXPECT_EQ(host->calls.at(3), "model ");
}

TEST_F(LocalBridgeTest, AnswersNotReadyWithoutItsHost) {
    // Even a ping is refused while the host is not ready.
    host->isReady = false;
    EXPECT_EQ(request(R"({"op":"ping"})"), "{\"ok\":false,\"error\":\"app not ready\"}\n");
    host.reset();
    // An op that does not exist gets the same answer, which shows that the host is checked before
    // the op.
    EXPECT_EQ(request(R"({"op":"nonsense"})"), "{\"ok\":false,\"error\":\"app not ready\"}\n");
}

TEST_F(LocalBridgeTest, SilentClientIsDroppedAfterTheLoginLimit) {
    // Pins the usual limit, since the bridge below runs with a shorter one to keep the test quick.
    EXPECT_EQ(LocalBridge::kLoginLimit, 10s);
    test::TempDir quickDir;
    LocalBridge quick(quickDir.path(), 300ms);
    quick.setHost(host);
    quick.start(0);
    ASSERT_TRUE(quick.isRunning());
    auto start = std::chrono::steady_clock::now();
    // The line has no line feed, so the login never completes and only the timer can end this
    // connection.
    auto got = test::runUntilDone(test::exchange(*quick.port(), {.first = "AUTH "}), 15s);
    auto waited = std::chrono::steady_clock::now() - start;
    ASSERT_TRUE(got.has_value()) << got.error().detail;
    // The client is dropped without a word; unlike a wrong token, silence earns no error line.
    EXPECT_EQ(*got, "");
    EXPECT_GE(waited, 300ms);
    EXPECT_LT(waited, LocalBridge::kLoginLimit) << "dropped at the limit given, not the usual one";
    EXPECT_TRUE(test::spinUntil([&] { return quick.connectionCount() == 0; }));
    quick.stop();
}

// Blocking connects to the bridge from a thread of their own, so the bridge's main loop keeps
// accepting while the test waits.
int connectTo(int port) {
    // The caller owns the returned descriptor and must close it; -1 means that the connection
    // failed and nothing is left open. Port and address are put in network byte order, as the
    // socket calls require.
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<std::uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

TEST_F(LocalBridgeTest, ANewClientTakesThePlaceOfTheOldestOneNotLoggedIn) {
    // 32 clients that never log in hold every place; a 33rd with the token still gets served.
    std::vector<gobj::Ptr<GSocketConnection>> idle;
    auto client = gobj::adopt(g_socket_client_new());
    for (int i = 0; i < LocalBridge::kMaxConnections; ++i) {
        idle.push_back(gobj::adopt(g_socket_client_connect_to_host(
            client.get(), "127.0.0.1", *bridge.port(), nullptr, nullptr)));
        ASSERT_TRUE(idle.back());
        // Waiting for each connection to be counted before the next is made fixes their order of
        // age, so it is certain which one is the oldest.
        ASSERT_TRUE(test::spinUntil([&] { return bridge.connectionCount() == idle.size(); }));
    }
    EXPECT_EQ(request(R"({"op":"ping"})"), "{\"ok\":true}\n");
    // The first of them lost its place: it reads the end of the stream, the others do not.
    char byte = 0;
    GInputStream* first = g_io_stream_get_input_stream(G_IO_STREAM(idle.front().get()));
    // A read of 0 bytes is the end of the stream, while an error would give -1. The call blocks,
    // which is fine as the bridge has already closed this connection.
    EXPECT_EQ(g_input_stream_read(first, &byte, 1, nullptr, nullptr), 0);
    // With the cap at 32 this is 31: the first idle client lost its place to the newcomer, and the
    // newcomer has been served and is gone as well.
    EXPECT_EQ(bridge.connectionCount(), static_cast<size_t>(LocalBridge::kMaxConnections) - 1);
    for (auto& c : idle) g_io_stream_close(G_IO_STREAM(c.get()), nullptr, nullptr);
    EXPECT_TRUE(test::spinUntil([&] { return bridge.connectionCount() == 0; }));
}

TEST_F(LocalBridgeTest, SlowClientsWithoutTheTokenCannotKeepAValidClientOut) {
    // 40 clients trickle one byte each and reconnect whenever they are dropped, more than the
    // places there are.
    std::atomic<bool> stop{false};
    std::atomic<int> reconnects{0};
    // The port is copied before the thread starts, so the bridge itself is touched only from the
    // main thread. What the two threads share are the atomics.
    std::thread trickle([port = *bridge.port(), &stop, &reconnects] {
        // Here -1 marks a slot without a connection; the loop fills it on its next pass, also
        // after a failed connect.
        std::vector<int> fds(40, -1);
        while (!stop) {
            for (int& fd : fds) {
                // MSG_NOSIGNAL turns a write to a closed connection into an error return. Without
                // it the process would be ended by SIGPIPE as soon as the bridge drops a client.
                if (fd >= 0 && send(fd, "A", 1, MSG_NOSIGNAL) == 1) continue;
                if (fd >= 0) {
                    close(fd);
                    ++reconnects;
                }
                fd = connectTo(port);
            }
            std::this_thread::sleep_for(20ms);  // a slow client is what is under test
        }
        for (int fd : fds) {
            if (fd >= 0) close(fd);
        }
    });
    // More than 40 reconnects means that the bridge is already replacing clients at the cap, which
    // is the state the newcomers have to cope with.
    ASSERT_TRUE(test::spinUntil([&] {
        return bridge.connectionCount() == LocalBridge::kMaxConnections && reconnects > 40;
    }));
    // Each newcomer is served although every place is held (how fast is measured by
    // bench_BridgeNewcomers, not by a test that may share the machine): a starved one would
    // never be answered.
    for (int i = 0; i < 5; ++i) {
        // Token and request go out in one write, so the newcomer does not have to wait for "OK"
        // before sending its request.
        auto got = test::runUntilDone(
            test::exchange(*bridge.port(), {.first = "AUTH " + token() + "\n{\"op\":\"ping\"}\n"}),
            5s);
        EXPECT_EQ(got.value_or("failed"), "OK\n{\"ok\":true}\n");
    }
    // The flag must be set before the join, as the thread loops until it sees it. The thread then
    // closes its sockets, which lets the count fall to zero.
    stop = true;
    trickle.join();
    EXPECT_TRUE(test::spinUntil([&] { return bridge.connectionCount() == 0; }));
}

TEST_F(LocalBridgeTest, ASilentLoggedInClientIsClosedAfterTheIdleLimitButARunningRequestIsNot) {
    EXPECT_EQ(LocalBridge::kIdleLimit, 60s);
    test::TempDir quickDir;
    // The third argument is the idle limit; the login limit keeps its usual value, so the short
    // time can only come from the former.
    LocalBridge quick(quickDir.path(), LocalBridge::kLoginLimit, 300ms);
    quick.setHost(host);
    quick.start(0);
    ASSERT_TRUE(quick.isRunning());
    std::string tok = *quick.token();

    auto start = std::chrono::steady_clock::now();
    auto got =
        test::runUntilDone(test::exchange(*quick.port(), {.first = "AUTH " + tok + "\n"}), 15s);
    auto waited = std::chrono::steady_clock::now() - start;
    // The login succeeded, and then the connection was closed with no further text.
    EXPECT_EQ(got.value_or("failed"), "OK\n");
    EXPECT_GE(waited, 300ms);
    EXPECT_LT(waited, LocalBridge::kIdleLimit) << "closed at the limit given, not the usual one";
    EXPECT_TRUE(test::spinUntil([&] { return quick.connectionCount() == 0; }));

    // At the cap with every place held by a silent logged-in client, a newcomer is turned away
    // until the silence ends them.
    int fds[LocalBridge::kMaxConnections];
    // Each of these sends a valid login and nothing more. The descriptors are kept open, so the
    // client side does not end any of them.
    for (int& fd : fds) {
        fd = connectTo(*quick.port());
        ASSERT_GE(fd, 0);
        std::string auth = "AUTH " + tok + "\n";
        ASSERT_EQ(send(fd, auth.data(), auth.size(), MSG_NOSIGNAL),
                  static_cast<ssize_t>(auth.size()));
    }
    ASSERT_TRUE(
        test::spinUntil([&] { return quick.connectionCount() == LocalBridge::kMaxConnections; }));
    // A logged-in client is not pushed out as a silent stranger would be. The newcomer gets no
    // bytes at all, not even an error line, although its token is right.
    EXPECT_EQ(
        test::runUntilDone(
            test::exchange(*quick.port(), {.first = "AUTH " + tok + "\n{\"op\":\"ping\"}\n"}), 5s)
            .value_or("failed"),
        "");
    // The test has not closed its ends yet, so the idle limit alone brings the count to zero.
    EXPECT_TRUE(test::spinUntil([&] { return quick.connectionCount() == 0; }));
    for (int fd : fds) close(fd);

    // A run that takes longer than the limit is answered.
    host->siteList = {site("Blog", "acme", "blog")};
    // 600 ms is twice the idle limit of this bridge, so a timer still running during the request
    // would cut off the reply.
    host->runDelay = 600ms;
    got = test::runUntilDone(
        test::exchange(
            *quick.port(),
            {.first = "AUTH " + tok + "\n{\"op\":\"use\",\"site\":\"Blog\",\"prompt\":\"go\"}\n"}),
        15s);
    EXPECT_EQ(got.value_or("failed"),
              "OK\n{\"ok\":true,\"reply\":\"Done.\",\"committed\":1,\"staged\":0}\n");
    quick.stop();
}

TEST_F(LocalBridgeTest, ABurstOfAThousandConnectsNeedsNoRetry) {
    // 100 clients at once, each connecting ten times and talking until the bridge closes. A
    // connect whose first SYN the kernel dropped for a full listen queue is retried a second
    // later; the client's own socket counts that retransmission.
    std::atomic<int> finished{0};
    std::atomic<int> failed{0};
    std::atomic<int> answered{0};
    std::atomic<int> retried{0};
    std::vector<std::thread> clients;
    std::string script = "AUTH " + token() + "\n{\"op\":\"ping\"}\n";
    for (int c = 0; c < 100; ++c) {
        // Each thread counts its own outcomes in the atomics and makes no assertions; the main
        // thread judges the totals after the join.
        clients.emplace_back([&, port = *bridge.port()] {
            for (int i = 0; i < 10; ++i) {
                int fd = connectTo(port);
                if (fd < 0) {
                    ++failed;
                    continue;
                }
                tcp_info info{};
                socklen_t size = sizeof info;
                // If the kernel does not give the figures, the connection counts as retried, so
                // the check cannot pass for lack of data.
                if (getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &size) != 0 ||
                    info.tcpi_total_retrans > 0) {
                    ++retried;
                }
                send(fd, script.data(), script.size(), MSG_NOSIGNAL);
                std::string got;
                char buf[256];
                // Reads until the bridge closes or an error occurs. A client that lost its place
                // ends here with an incomplete text and is not counted as answered.
                for (ssize_t n; (n = recv(fd, buf, sizeof buf, 0)) > 0;) got.append(buf, n);
                if (got == "OK\n{\"ok\":true}\n") ++answered;
                close(fd);
            }
            ++finished;
            // The main loop may be asleep with nothing left to do, and an atomic alone does not
            // wake it. The wake-up makes it look at the count again.
            g_main_context_wakeup(nullptr);
        });
    }
    // Spinning is what lets the bridge accept at all, so the main thread must not simply join the
    // clients here.
    bool done = test::spinUntil([&] { return finished == 100; }, 20s);
    if (!done) bridge.stop();
    // The join comes before the assertion on purpose: leaving the test with joinable threads would
    // terminate the whole process.
    for (auto& t : clients) t.join();
    ASSERT_TRUE(done);
    EXPECT_EQ(failed, 0);
    EXPECT_EQ(retried, 0);
    // Most are answered; the rest lost their place to a newer connect before logging in.
    EXPECT_GT(answered, 500);
    EXPECT_TRUE(test::spinUntil([&] { return bridge.connectionCount() == 0; }));
}

TEST_F(LocalBridgeTest, LoadOfTwoHundredClientsInWavesLeavesNoDescriptorsBehind) {
    host->siteList = {site("Blog", "acme", "blog", true)};
    const std::string sitesReply =
        R"({"ok":true,"sites":[{"name":"Blog","slug":"acme/blog","branch":"main","techStack":"Hugo","deployment":"Netlify","active":true}]})"
        "\n";
    // Warm up once so lazily created GLib descriptors are not counted as leaks.
    request(R"({"op":"ping"})");
    int before = test::openDescriptorCount();

    // The lambda captures nothing and takes its strings by value, so the coroutine does not depend
    // on the closure. The pointer stays valid because runUntilDone returns before replies goes out
    // of scope.
    auto wave = [](int port, std::string tok, int from,
                   std::vector<std::string>* out) -> Task<void> {
        std::vector<Task<Result<std::string>>> clients;
        for (int i = 0; i < 20; ++i) {
            std::string op = (from + i) % 2 ? "sites" : "ping";
            clients.push_back(
                test::exchange(port, {.first = "AUTH " + tok + "\n{\"op\":\"" + op + "\"}\n"}));
        }
        // Awaiting in the order of creation keeps replies[i] matched to client i, whichever
        // finishes first.
        for (auto& c : clients) {
            auto got = co_await c;
            out->push_back(got.value_or("failed"));
        }
    };
    // Ten waves of 20 make the 200 clients. As w * 20 is even, even positions ping and odd ones
    // ask for the sites, in the wave and in the check alike.
    for (int w = 0; w < 10; ++w) {
        std::vector<std::string> replies;
        test::runUntilDone(wave(*bridge.port(), token(), w * 20, &replies), 20s);
        ASSERT_EQ(replies.size(), 20u);
        for (int i = 0; i < 20; ++i) {
            EXPECT_EQ(replies[i], (w * 20 + i) % 2 ? "OK\n" + sitesReply : "OK\n{\"ok\":true}\n");
        }
    }
    // Connections that are still closing hold descriptors, so they have to be gone before the
    // count below means anything.
    EXPECT_TRUE(test::spinUntil([&] { return bridge.connectionCount() == 0; }));
    // GLib may open a descriptor or two of its own lazily under load (worker wake-ups); a leak
    // per connection would show as hundreds.
    EXPECT_TRUE(test::spinUntil([&] { return test::openDescriptorCount() <= before + 2; }, 5s))
        << "before " << before << " after " << test::openDescriptorCount();
}

TEST_F(LocalBridgeTest, FilesThatCannotBeWrittenArePrintedAndPublishedAndNothingListens) {
    bridge.stop();
    test::TempDir folder;
    test::ReadOnlyFolder readOnly(folder.path());
    if (!readOnly.ready()) GTEST_SKIP() << "no way to make a read-only folder here";
    LocalBridge blocked(folder.path());
    // Capture starts before start(), because the message may be printed at any time after it.
    testing::internal::CaptureStderr();
    blocked.start(0);
    // The files are written on a worker: the failure is known once it has come back.
    ASSERT_TRUE(test::spinUntil([&] { return blocked.lastError().has_value(); }));
    const std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(blocked.isRunning());
    EXPECT_FALSE(blocked.port());
    ASSERT_TRUE(blocked.lastError());
    EXPECT_TRUE(blocked.lastError()->starts_with(
        "Could not publish the bridge's files: cannot write " + (folder / "bridge.token").string()))
        << *blocked.lastError();
    EXPECT_TRUE(printed.starts_with("bridge: cannot write " + (folder / "bridge.token").string()))
        << printed;
    // One line feed means that a single line was printed: the failure is reported once, not once
    // for each file.
    EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), 1);
}

TEST(BridgeLineReaderTest, KeepsBytesAfterALineAndCapsLongLines) {
    BridgeLineReader r;
    // Carriage returns at both ends are stripped. What follows the line feed stays in the buffer
    // and is joined to the next push, giving {"op":1} from two pieces.
    r.push("\rAUTH x\r\r\n{\"op\"");
    auto first = r.next();
    EXPECT_EQ(first.kind, BridgeLineReader::Kind::Line);
    EXPECT_EQ(first.line, "AUTH x");
    EXPECT_EQ(r.next().kind, BridgeLineReader::Kind::NeedMore);
    r.push(":1}\n");
    EXPECT_EQ(r.next().line, "{\"op\":1}");

    BridgeLineReader big;
    // Exactly the maximum without a line feed is still within bounds, so the reader asks for more.
    big.push(std::string(BridgeLineReader::kMaxLine, 'a'));
    EXPECT_EQ(big.next().kind, BridgeLineReader::Kind::NeedMore);
    big.push("b\n");  // the line feed arrives in the read that crosses the cap: still a line
    EXPECT_EQ(big.next().kind, BridgeLineReader::Kind::Line);
    // The line before was taken out, so this starts from an empty buffer. One byte over the
    // maximum with no line feed in sight is given up as no line.
    big.push(std::string(BridgeLineReader::kMaxLine + 1, 'a'));
    EXPECT_EQ(big.next().kind, BridgeLineReader::Kind::NoLine);

    BridgeLineReader end;
    end.push(" \t tail \r");
    // At the end of input an unterminated rest counts as a line, trimmed of blanks, tabs and
    // carriage returns. It is handed out once, and a second call finds nothing.
    EXPECT_EQ(end.finish().line, "tail");
    EXPECT_EQ(end.finish().kind, BridgeLineReader::Kind::NoLine);
}

}  // namespace
}  // namespace qv
