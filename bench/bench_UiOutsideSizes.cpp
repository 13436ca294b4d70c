// Outside sizes: what a page, a model, a local runtime or a file can hand the program, each with
// the inputs that froze or swelled it before. Under Xvfb with the cairo renderer (fixed, so runs
// compare). For every row: the longest main-loop turn from the input's arrival until it is on
// screen (or handled) at most 50 ms; where the input is large, the process's proportional set
// size within 50 MiB of before once the input has stopped.
//   brief    the debug brief sheet with a 10 KB console error, a 10 KB failed address, twelve
//            64 KiB errors and a 10 KB last error
//   error    a model's error: a 1 MB error text on the Agent screen, and an HTTP 500 with a
//            100 MB body read through the providers' road (PSS too)
//   network  2,500 network records with 512 KB addresses (PSS too)
//   flood    100,000 console messages posted 10,000 between turns
//   sync     the sync folder reporting changes while our own write takes 2 s on a slow disk
//   runtime  a runtime that lists models but never answers a chat: the call falls back within
//            the probe's limit; a 10 KB model name on the On-Device card
//   review   the review sheet of a one-line 1 MB diff, unified then side by side
//   sites    the Sites screen with a 1 MB site name stored before names were bounded (or
//            brought in by sync), from its building until 3 s after it shows
//   settings the program started on a 60 MB settings.json (three sites whose agent memory and
//            rules are 10 MB each), from its first frame for 10 s; PSS against the same sites
//            with short texts, beyond the file's own size
//   emoji    100 KB of joined emoji as an answer, its longest turn held against a plain label
//            showing the same screenful in the same run (at most 1.25 times; see emoji())
// Run inside an X server: xvfb-run -a ./bench_UiOutsideSizes [row]. Prints one line per target
// and a verdict (BenchTargets.h); exits 1 when a target missed.
#include <adwaita.h>
#include <gtkmm.h>
#include <libsoup/soup.h>

#include <glib-unix.h>
#include <signal.h>
#include <sys/wait.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "BenchRuns.h"
#include "BenchTargets.h"
#include "BenchWindows.h"
#include "Controllers/Chat/ChatController.h"
#include "Controllers/Diff/ReviewController.h"
#include "Controllers/Preview/DebugBriefController.h"
#include "Controllers/Settings/OnDeviceTexts.h"
#include "Controllers/Sites/SitesController.h"
#include "DesignSystem/Components/LongText.h"
#include "Engine/AgentEngine.h"
#include "Platform/Core/DiscoveredOnDeviceModel.h"
#include "Platform/Core/HeapTrim.h"
#include "Platform/Core/Http.h"
#include "Platform/Core/Json.h"
#include "Platform/Core/KeyValueSync.h"
#include "Platform/Core/Keychain.h"
#include "Platform/Core/OnDeviceModel.h"
#include "Platform/Core/Preferences.h"
#include "Platform/Core/SecretStore.h"
#include "Providers/OnDeviceProvider.h"
#include "Providers/OpenAICompatibleProvider.h"
#include "Services/Inspection/BrowserController.h"
#include "Services/Inspection/BrowserPage.h"
#include "Services/Inspection/InspectorMessageHandler.h"
#include "Services/Inspection/WebInspectorModel.h"
#include "Services/Notifications/AppNotifications.h"
#include "Services/Settings/SettingsStore.h"
#include "Views/Chat/ChatView.h"
#include "Views/Diff/DiffTextView.h"
#include "Views/Diff/ReviewSheet.h"
#include "Views/Preview/DebugBriefSheet.h"
#include "Views/Shared/Layout.h"
#include "Views/Sites/SiteThumbnails.h"
#include "Views/Sites/SitesView.h"

namespace qv {
// The engine's own steps, taken here as a failed run takes them.
class AgentEngineTestPeer {
public:
    static void setLastError(AgentEngine& e, std::optional<std::string> error) {
        e.setLastError(std::move(error));
    }
};
}  // namespace qv

namespace {

namespace fs = std::filesystem;
using namespace qv;
using Clock = std::chrono::steady_clock;

using bench::ms;
using bench::pssMiB;
using bench::Turns;

bench::Targets targets;

// After the input has stopped: what the program does once a burst is over has been done.
double pssAfterQuiet(Turns& turns) {
    turns.during(std::chrono::milliseconds(3000));
    releaseFreeHeap();
    return pssMiB();
}

// The end of the window's next paint. The loop is woken every 100 ms while it waits, so the
// bound holds when no paint comes (a window not yet realized has no frame clock; one not mapped
// is not painted).
Clock::time_point nextPaint(Gtk::Window& window, Turns& turns) {
    const auto deadline = Clock::now() + std::chrono::seconds(30);
    const guint wake = g_timeout_add(
        100, +[](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
    GdkFrameClock* clock = nullptr;
    while ((clock = gtk_widget_get_frame_clock(GTK_WIDGET(window.gobj()))) == nullptr &&
           Clock::now() < deadline) {
        turns.turn();
    }
    struct Mark {
        bool painted = false;
        Clock::time_point at;
    } mark;
    if (clock != nullptr) {
        gulong handler = g_signal_connect_swapped(clock, "after-paint", G_CALLBACK(+[](Mark* m) {
                                                      m->painted = true;
                                                      m->at = Clock::now();
                                                  }),
                                                  &mark);
        gdk_frame_clock_request_phase(clock, GDK_FRAME_CLOCK_PHASE_PAINT);
        while (!mark.painted && Clock::now() < deadline) turns.turn();
        g_signal_handler_disconnect(clock, handler);
    }
    g_source_remove(wake);
    if (!mark.painted) std::printf("  no paint within 30 s\n");
    return mark.painted ? mark.at : Clock::now();
}

void collect(Gtk::Widget& widget, std::vector<LongText*>& out) {
    if (auto* text = dynamic_cast<LongText*>(&widget)) out.push_back(text);
    for (Gtk::Widget* child = widget.get_first_child(); child; child = child->get_next_sibling()) {
        collect(*child, out);
    }
}

// Paints until every long text in the window has every piece laid out.
void settle(Gtk::Window& window, Turns& turns) {
    const auto deadline = Clock::now() + std::chrono::seconds(120);
    for (;;) {
        nextPaint(window, turns);
        std::vector<LongText*> texts;
        collect(window, texts);
        // Only text on screen lays out: one in a part not shown waits until it is.
        if (std::all_of(texts.begin(), texts.end(),
                        [](LongText* t) { return !t->get_mapped() || t->settled(); })) {
            break;
        }
        if (Clock::now() > deadline) {
            std::printf("  long texts not laid out within 120 s\n");
            break;
        }
    }
    nextPaint(window, turns);
}

bool turnTarget(const std::string& row, const Turns& turns) {
    return targets.check(row + ", longest main-loop turn", turns.longest, "ms", 50);
}

// A page double that answers the markup read at once.
class Page : public BrowserPage {
public:
    std::optional<std::string> currentUrl() const override { return url; }
    void load(const std::string&) override {}
    Task<Result<PageValue>> evaluate(std::string, Cancellable) override {
        co_return PageValue{.kind = PageValue::Kind::Text, .text = "<html><title>B</title></html>"};
    }
    Task<Result<PageValue>> callFunction(std::string, Json, Cancellable) override {
        co_return PageValue{};
    }
    Task<Result<std::vector<std::uint8_t>>> snapshotPng(Cancellable) override {
        co_return fail(ErrorCode::Unavailable, "no image");
    }
    std::string url = "https://bench.example/";
};

struct World {
    fs::path dir;
    AppNotifications notifications;
    std::shared_ptr<SettingsStore> settings;
    std::shared_ptr<BrowserController> browser;
    std::shared_ptr<Preferences> preferences;
    std::shared_ptr<AgentEngine> engine;

    explicit World(bool withSite = true) {
        gchar* made = g_dir_make_tmp("qv-bench-XXXXXX", nullptr);
        dir = made;
        g_free(made);
        auto keychain = std::make_shared<Keychain>(std::make_shared<MemorySecretStore>());
        settings = std::make_shared<SettingsStore>(dir / "settings.json", keychain);
        if (withSite) {
            SiteWorkspace site;
            site.name = "Bench";
            site.gitOwner = "acme";
            site.gitRepo = "site";
            settings->setWorkspaces({site});
            settings->setActiveWorkspaceID(site.id);
        }
        browser = std::make_shared<BrowserController>(notifications);
        preferences = std::make_shared<Preferences>(dir / "preferences.ini");
        engine = std::make_shared<AgentEngine>(settings, browser, preferences);
    }
    ~World() {
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }
};

struct Window {
    Gtk::Window window;
    Turns warmup;
    explicit Window(int width = 1180, int height = 900) {
        window.set_decorated(false);
        window.set_default_size(width, height);
        window.present();
        nextPaint(window, warmup);
    }
    ~Window() {
        window.unset_child();
        nextPaint(window, warmup);
    }
};

std::string unbroken(std::size_t bytes, char first = 'a') {
    std::string out(bytes, 'x');
    for (std::size_t i = 0; i < bytes; ++i) out[i] = static_cast<char>(first + (i * 7) % 26);
    return out;
}

// Opens the brief sheet of `world`, captured and laid out, with its turns in `turns`.
DebugBriefSheet* openBrief(World& world, Turns& turns) {
    DebugBriefController::Dependencies deps;
    deps.settings = world.settings;
    deps.browser = world.browser;
    deps.engine = world.engine;
    deps.appVersion = "bench";
    auto controller = DebugBriefController::create(std::move(deps));
    DebugBriefSheet* sheet = nullptr;
    turns.run([&] {
        sheet = layout::make<DebugBriefSheet>(controller, [](const std::string&) {});
        sheet->set_default_size(640, 640);
        sheet->present();
    });
    if (!turns.until([&] { return controller->isCaptured(); })) {
        std::printf("  brief: not captured within 120 s\n");
    }
    settle(*sheet, turns);
    return sheet;
}

bool brief() {
    {
        // A brief of a quiet page first, opened and closed, so that what any first sheet loads
        // once (fonts, icons, styles) is not counted against the long texts.
        World quiet(false);
        quiet.browser->registerPage(std::make_shared<Page>());
        Turns warm;
        openBrief(quiet, warm)->destroy();
        warm.during(std::chrono::milliseconds(300));
    }
    World world(false);
    auto page = std::make_shared<Page>();
    world.browser->registerPage(page);
    auto ingest = [&](Json message) { world.browser->inspector()->ingest(message); };
    ingest(Json{{"type", "console"}, {"level", "error"}, {"text", unbroken(10 * 1024)}});
    for (int i = 0; i < 12; ++i) {
        ingest(Json{{"type", "console"}, {"level", "error"}, {"text", unbroken(64 * 1024, 'b')}});
    }
    ingest(Json{{"type", "network"},
                {"method", "GET"},
                {"url", "https://bench.example/" + unbroken(10 * 1024)},
                {"status", 500}});
    AgentEngineTestPeer::setLastError(*world.engine,
                                      "Provider error 500: " + unbroken(10 * 1024, 'c'));
    Turns turns;
    DebugBriefSheet* sheet = openBrief(world, turns);
    std::printf("  brief: captured and laid out\n");
    sheet->destroy();
    return turnTarget("brief with twelve 64 KiB errors and 10 KB texts", turns);
}

// A loopback server whose every answer is an HTTP 500 with a body of `bytes`. It runs on a
// thread of its own, with its own main context, so that writing the body is not in the
// program's turns.
struct ErrorServer {
    std::string body;
    GMainContext* context = g_main_context_new();
    GMainLoop* loop = g_main_loop_new(context, FALSE);
    std::promise<int> listening;
    int port = 0;
    std::thread thread;

    explicit ErrorServer(std::size_t bytes) : body(bytes, 'e') {
        std::future<int> bound = listening.get_future();
        thread = std::thread([this] { serve(); });
        port = bound.get();
    }
    ~ErrorServer() {
        g_main_context_invoke(
            context,
            +[](gpointer l) {
                g_main_loop_quit(static_cast<GMainLoop*>(l));
                return G_SOURCE_REMOVE;
            },
            loop);
        thread.join();
        g_main_loop_unref(loop);
        g_main_context_unref(context);
    }

    void serve() {
        g_main_context_push_thread_default(context);
        SoupServer* server = soup_server_new(nullptr, nullptr);
        soup_server_add_handler(
            server, nullptr,
            +[](SoupServer*, SoupServerMessage* message, const char*, GHashTable*, gpointer self) {
                const std::string& text = static_cast<ErrorServer*>(self)->body;
                soup_server_message_set_status(message, 500, nullptr);
                soup_server_message_set_response(message, "text/plain", SOUP_MEMORY_STATIC,
                                                 text.data(), text.size());
            },
            this, nullptr);
        soup_server_listen_local(server, 0, SOUP_SERVER_LISTEN_IPV4_ONLY, nullptr);
        GSList* uris = soup_server_get_uris(server);
        listening.set_value(g_uri_get_port(static_cast<GUri*>(uris->data)));
        g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
        g_main_loop_run(loop);
        soup_server_disconnect(server);
        g_object_unref(server);
        g_main_context_pop_thread_default(context);
    }
};

bool modelError() {
    bool ok = true;
    {
        World world;
        Window w;
        auto* chat =
            Gtk::make_managed<ChatView>(ChatController::create({.engine = world.engine,
                                                                .settings = world.settings,
                                                                .preferences = world.preferences}));
        w.window.set_child(*chat);
        // The Agent screen's own first frames (its entrance) pass before the error comes, so
        // the turns measured are the error's.
        nextPaint(w.window, w.warmup);
        w.warmup.during(std::chrono::milliseconds(2000));
        Turns turns;
        turns.run([&] {
            AgentEngineTestPeer::setLastError(*world.engine,
                                              "Provider error 500: " + unbroken(1 << 20));
        });
        for (int frame = 0; frame < 10; ++frame) nextPaint(w.window, turns);
        ok &= turnTarget("1 MB error on the Agent screen, ten frames", turns);
    }
    {
        const double before = pssMiB();
        std::string message;
        Turns turns;
        {
            ErrorServer server(100u * 1024 * 1024);
            OpenAICompatibleProvider::Config config;
            config.id = "custom";
            config.displayName = "Custom";
            config.baseURL = "http://127.0.0.1:" + std::to_string(server.port) + "/v1";
            config.apiKey = "bench-key-0123";
            auto provider =
                std::make_shared<OpenAICompatibleProvider>(config, std::make_shared<HttpClient>());
            LLMMessage hello;
            hello.role = "user";
            hello.content = "Hi";
            bool done = false;
            auto call = [](std::shared_ptr<OpenAICompatibleProvider> p, LLMMessage m,
                           std::string* out, bool* finished) -> Task<void> {
                Task<LLMResult> streaming =
                    p->stream({m}, {}, "m", LLMStreamCallbacks{}, Cancellable());
                LLMResult result = co_await streaming;
                *out = result ? std::string("no error") : result.error().message();
                *finished = true;
            };
            detach(call(provider, hello, &message, &done));
            turns.until([&] { return done; });
        }
        const double after = pssAfterQuiet(turns);
        std::printf("  error body: %zu bytes of error text; PSS %.1f MiB before, %.1f after\n",
                    message.size(), before, after);
        ok &= turnTarget("HTTP 500 with a 100 MB body", turns);
        ok &= targets.check("HTTP 500 with a 100 MB body, error text", message.size() / 1024.0,
                            "KiB", 20);
        ok &= targets.check("HTTP 500 with a 100 MB body, PSS once over, over before",
                            after - before, "MiB", 50);
    }
    return ok;
}

bool network() {
    auto store = std::make_shared<WebInspectorModel>();
    InspectorMessageHandler handler(store);
    const std::string url = "https://bench.example/" + unbroken(512 * 1024);
    const double before = pssMiB();
    Turns turns;
    // The web process hands over one message per main-loop dispatch.
    for (int i = 0; i < 2500; ++i) {
        turns.run([&] {
            handler.didReceive(InspectorMessageHandler::kName,
                               R"({"type":"network","method":"GET","url":")" + url +
                                   R"(","status":200,"duration":3})");
        });
        turns.turn(false);
    }
    turns.until([&] { return handler.queued() == 0; });
    const double after = pssAfterQuiet(turns);
    std::printf("  network: %zu records kept; PSS %.1f MiB before, %.1f after\n",
                store->networkRequests().size(), before, after);
    bool ok = turnTarget("2,500 records with 512 KB addresses", turns);
    ok &= targets.check("2,500 records with 512 KB addresses, PSS once over, over before",
                        after - before, "MiB", 50);
    return ok;
}

bool flood() {
    auto store = std::make_shared<WebInspectorModel>();
    InspectorMessageHandler handler(store);
    Turns turns;
    for (int i = 0; i < 100'000; i += 10'000) {
        turns.run([&] {
            for (int j = i; j < i + 10'000; ++j) {
                handler.didReceive(InspectorMessageHandler::kName,
                                   R"({"type":"console","level":"log","text":"tick )" +
                                       std::to_string(j) + R"( of a page posting in a loop"})");
            }
        });
        turns.turn(false);
    }
    turns.until([&] { return handler.queued() == 0; });
    std::printf("  flood: %zu lines kept, %d errors\n", store->consoleLogs().size(),
                store->errorCount());
    return turnTarget("100,000 console messages, 10,000 between turns", turns);
}

bool syncFolder() {
    gchar* made = g_dir_make_tmp("qv-bench-sync-XXXXXX", nullptr);
    const fs::path folder = made;
    g_free(made);
    bool ok = true;
    {
        // A disk whose writes take 2 s each, as with a slow fsync.
        FolderKeyValueSync ours(folder,
                                [] { std::this_thread::sleep_for(std::chrono::seconds(2)); });
        FolderKeyValueSync other(folder);
        int seen = 0;
        ours.signalExternalChange().connect([&] { ++seen; });
        Turns turns;
        turns.run([&] { ours.setData("app.sync.v1", R"({"v":1})"); });
        turns.during(std::chrono::milliseconds(200));
        other.setData("app.other.v1", R"({"w":1})");
        other.flush();
        turns.run([&] { (void)ours.data("app.sync.v1"); });
        turns.during(std::chrono::milliseconds(3500));
        ok &= turnTarget("sync folder changes while our write takes 2 s", turns);
    }
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    return ok;
}

// A local runtime that lists one model and takes every chat without answering it.
struct HoldingRuntime {
    SoupServer* server = soup_server_new(nullptr, nullptr);
    int port = 0;
    HoldingRuntime() {
        soup_server_add_handler(
            server, nullptr,
            +[](SoupServer*, SoupServerMessage* message, const char* path, GHashTable*, gpointer) {
                if (std::string(path) == "/v1/models") {
                    static const char list[] = R"({"data":[{"id":"local"}]})";
                    soup_server_message_set_status(message, 200, nullptr);
                    soup_server_message_set_response(message, "application/json",
                                                     SOUP_MEMORY_STATIC, list, sizeof list - 1);
                    return;
                }
                soup_server_message_pause(message);
            },
            nullptr, nullptr);
        soup_server_listen_local(server, 0, SOUP_SERVER_LISTEN_IPV4_ONLY, nullptr);
        GSList* uris = soup_server_get_uris(server);
        port = g_uri_get_port(static_cast<GUri*>(uris->data));
        g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
    }
    ~HoldingRuntime() {
        soup_server_disconnect(server);
        g_object_unref(server);
    }
};

// Answers from the configured provider's place.
class Hosted : public LLMProvider {
public:
    std::string id() const override { return "openai"; }
    std::string defaultModel() const override { return "hosted"; }
    ModelCapabilities capabilities(std::string_view) const override { return {}; }
    Task<LLMResult> complete(LLMContext, std::vector<ToolSpec>, std::string, Cancellable) override {
        LLMResponse response;
        response.content = "hosted answer";
        co_return response;
    }
};

bool runtime() {
    bool ok = true;
    {
        HoldingRuntime held;
        DiscoveredOnDeviceModel::Options options;
        options.candidates = {LoopbackAddress{"127.0.0.1", held.port}};
        options.owner = [](const LoopbackAddress&) { return ListenerOwner::ThisUser; };
        auto model =
            std::make_shared<DiscoveredOnDeviceModel>(std::make_shared<HttpClient>(), options);
        Turns turns;
        bool looked = false;
        auto look = [](std::shared_ptr<DiscoveredOnDeviceModel> m, bool* done) -> Task<void> {
            Task<void> looking = m->lookNow();
            co_await looking;
            *done = true;
        };
        detach(look(model, &looked));
        turns.until([&] { return looked; });
        auto provider = std::make_shared<OnDeviceProvider>(
            model,
            []() -> Task<std::shared_ptr<LLMProvider>> { co_return std::make_shared<Hosted>(); });
        std::string answer;
        bool done = false;
        auto call = [](std::shared_ptr<OnDeviceProvider> p, std::string* out,
                       bool* finished) -> Task<void> {
            LLMMessage hello;
            hello.role = "user";
            hello.content = "Hi";
            Task<LLMResult> streaming =
                p->stream({hello}, {}, "System Model", LLMStreamCallbacks{}, Cancellable());
            LLMResult result = co_await streaming;
            *out = result && result->content ? *result->content : "failed";
            *finished = true;
        };
        const auto start = Clock::now();
        detach(call(provider, &answer, &done));
        turns.until([&] { return done; }, std::chrono::seconds(300));
        const double seconds = ms(Clock::now() - start) / 1000.0;
        std::printf("  runtime: \"%s\" after %.2f s\n", answer.c_str(), seconds);
        ok &= turnTarget("a runtime that never answers a chat", turns);
        ok &= targets.check("a runtime that never answers a chat, hosted answer after", seconds,
                            "s", options.probeLimit.count() / 1000.0 + 1);
    }
    {
        Window w(640, 480);
        OnDeviceStatus status{.availability = OnDeviceAvailability::Available,
                              .address = "127.0.0.1:11434",
                              .model = unbroken(10 * 1024)};
        Turns turns;
        auto* label = Gtk::make_managed<Gtk::Label>();
        turns.run([&] {
            // As the On-Device tab's card shows its explanation.
            label->set_wrap(true);
            label->set_wrap_mode(Pango::WrapMode::WORD_CHAR);
            label->set_text(on_device_texts::card(status).explanation);
            w.window.set_child(*label);
        });
        nextPaint(w.window, turns);
        nextPaint(w.window, turns);
        ok &= turnTarget("a 10 KB model name on the On-Device card", turns);
    }
    return ok;
}

bool review() {
    World world;
    Window w;
    PendingChange change;
    change.path = "assets/app.min.js";
    const std::string line = unbroken(1 << 20);
    change.oldContent = line + "a";
    change.newContent = line + "b";
    bool ok = true;
    {
        // A short review first, opened and closed, so that what any first sheet loads once
        // (fonts, icons, styles) is not counted against the long line.
        PendingChange small = change;
        small.oldContent = "a";
        small.newContent = "b";
        Turns warm;
        auto* first = layout::make<ReviewSheet>(
            ReviewController::create({.engine = world.engine, .settings = world.settings}, small));
        first->present();
        warm.until([&] { return !first->textViews().empty(); });
        for (int frame = 0; frame < 3; ++frame) nextPaint(*first, warm);
        first->sideBySideToggle().set_active(true);
        for (int frame = 0; frame < 3; ++frame) nextPaint(*first, warm);
        delete first;
        warm.during(std::chrono::milliseconds(300));
    }
    Turns turns;
    ReviewSheet* sheet = nullptr;
    auto controller =
        ReviewController::create({.engine = world.engine, .settings = world.settings}, change);
    turns.run([&] {
        sheet = layout::make<ReviewSheet>(controller);
        sheet->present();
    });
    // Until the diff is all in its views: the turns that fill them count.
    auto filled = [&] {
        std::vector<DiffTextView*> views = sheet->textViews();
        return !views.empty() &&
               std::all_of(views.begin(), views.end(), [](DiffTextView* v) { return v->filled(); });
    };
    turns.until(filled);
    for (int frame = 0; frame < 5; ++frame) nextPaint(*sheet, turns);
    ok &= turnTarget("review of a one-line 1 MB diff, unified", turns);
    Turns side;
    side.run([&] { sheet->sideBySideToggle().set_active(true); });
    side.until(filled);
    for (int frame = 0; frame < 5; ++frame) nextPaint(*sheet, side);
    side.during(std::chrono::milliseconds(500));
    ok &= turnTarget("review of a one-line 1 MB diff, side by side", side);
    delete sheet;
    return ok;
}

bool sites() {
    World world(false);
    std::vector<SiteWorkspace> stored;
    for (int i = 0; i < 3; ++i) {
        SiteWorkspace site;
        site.name = i == 0 ? unbroken(1 << 20) : "Site " + std::to_string(i + 1);
        site.gitOwner = "acme";
        site.gitRepo = "site-" + std::to_string(i + 1);
        stored.push_back(site);
    }
    world.settings->setWorkspaces(stored);
    world.settings->setActiveWorkspaceID(stored.front().id);
    SitesController::Dependencies context;
    context.settings = world.settings;
    // No page is loaded for a thumbnail: the cards show their placeholders.
    SiteThumbnails thumbnails(SiteThumbnails::Options{.maxLoads = 0});
    Window w(1180, 900);
    Turns turns;
    turns.run([&] {
        w.window.set_child(
            *Gtk::make_managed<SitesView>(std::make_shared<SitesController>(context), thumbnails));
    });
    nextPaint(w.window, turns);
    turns.during(std::chrono::milliseconds(3000));
    const bool ok = turnTarget("the Sites screen with a 1 MB stored site name", turns);
    w.window.unset_child();
    return ok;
}

struct Launch {
    double longestTurn = -1;  // ms, after the first frame; negative when no frame came
    double pss = 0;           // MiB, 10 s after the first frame
};

double pssOfMiB(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/smaps_rollup");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("Pss:", 0) == 0) return std::atof(line.c_str() + 4) / 1024.0;
    }
    return 0;
}

// Starts the program itself on `settingsDir`, in a profile of its own under `dir`, and ends it
// as the session would 10 s after its first frame.
Launch launchOn(const fs::path& dir, const fs::path& settingsDir) {
    std::map<std::string, std::string> env = qv::bench::launchEnvironment(dir, settingsDir);
    env["QV_BENCH_FIRST_FRAME"] = (dir / "first-frame").string();
    env["QV_BENCH_LOOP_STATS"] = (dir / "turns").string();
    fs::remove(dir / "first-frame");
    fs::remove(dir / "turns");
    gchar** environ = g_get_environ();
    for (const auto& [name, value] : env) {
        environ = g_environ_setenv(environ, name.c_str(), value.c_str(), TRUE);
    }
    std::string program = (fs::read_symlink("/proc/self/exe").parent_path() / "quorvane").string();
    gchar* argv[] = {program.data(), nullptr};
    GPid pid = 0;
    const bool started = g_spawn_async(nullptr, argv, environ, G_SPAWN_DO_NOT_REAP_CHILD, nullptr,
                                       nullptr, &pid, nullptr);
    g_strfreev(environ);
    Launch out;
    if (!started) return out;
    gint64 shown = 0;
    const auto deadline = Clock::now() + std::chrono::seconds(60);
    while (Clock::now() < deadline && ::waitpid(pid, nullptr, WNOHANG) == 0) {
        if (fs::exists(dir / "first-frame")) {
            shown = g_get_monotonic_time();
            break;
        }
        g_usleep(1000);
    }
    if (shown != 0) {
        g_usleep(10 * G_USEC_PER_SEC);
        out.pss = pssOfMiB(pid);
    }
    ::kill(pid, SIGTERM);
    ::waitpid(pid, nullptr, 0);
    if (shown == 0) return out;
    std::ifstream turns(dir / "turns");
    long long start = 0, duration = 0;
    out.longestTurn = 0;
    while (turns >> start >> duration) {
        if (start >= shown) out.longestTurn = std::max(out.longestTurn, duration / 1000.0);
    }
    return out;
}

// A site's agent memory and rules grow with use; this is what makes a settings file large.
fs::path writeSettings(const fs::path& dir, std::size_t textBytes) {
    const std::string line =
        "Remember: the hero image is served from /img/hero.webp; keep the footer links in sync "
        "with the navigation.\n";
    std::string text;
    text.reserve(textBytes + line.size());
    while (text.size() < textBytes) text += line;
    Json root = Json::object();
    root["workspaces"] = Json::array();
    std::optional<Uuid> first;
    for (int i = 0; i < 3; ++i) {
        SiteWorkspace site;
        site.name = "Site " + std::to_string(i + 1);
        site.gitOwner = "acme";
        site.gitRepo = "site-" + std::to_string(i + 1);
        site.memory = text;
        site.customRules = text;
        if (!first) first = site.id;
        root["workspaces"].push_back(site.toJson());
    }
    root["activeWorkspaceID"] = first->str();
    root["hasCompletedOnboarding"] = true;
    const fs::path settings = dir / "settings";
    fs::create_directories(settings);
    std::ofstream(settings / "settings.json") << dumpJson(root);
    return settings;
}

bool settingsFile() {
    gchar* made = g_dir_make_tmp("qv-bench-XXXXXX", nullptr);
    const fs::path dir = made;
    g_free(made);
    const fs::path ordinary = writeSettings(dir / "ordinary", 2000);
    const fs::path large = writeSettings(dir / "large", 10u << 20);
    const double fileMiB = fs::file_size(large / "settings.json") / 1048576.0;
    // Once first, so that the fonts and icon caches are warm for both.
    launchOn(dir / "ordinary", ordinary);
    const Launch before = launchOn(dir / "ordinary", ordinary);
    const Launch after = launchOn(dir / "large", large);
    std::error_code ignored;
    fs::remove_all(dir, ignored);
    std::printf(
        "  settings: ordinary file, longest turn %.1f ms, PSS %.1f MiB; %.1f MB file, PSS "
        "%.1f MiB\n",
        before.longestTurn, before.pss, fileMiB, after.pss);
    auto shown = [](double value) {
        return value < 0 ? std::nullopt : std::optional<double>(value);
    };
    bool ok = targets.check("a 60 MB settings.json, longest main-loop turn after the first frame",
                            shown(after.longestTurn), "ms", 50);
    ok &= targets.check("a 60 MB settings.json, PSS over the ordinary file's beyond its size",
                        after.pss - before.pss - fileMiB, "MiB", 50);
    return ok;
}

std::string joinedEmoji() {
    std::string text;
    const std::string family = "\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466";
    while (text.size() < 100 * 1024) text += family;
    return text;
}

// The program's case: 100 KB of joined emoji given to a long text in a scrolled window. Its
// longest turn, and what it has on screen once laid out (the pieces in the first screenful,
// one line break between pieces as they are shown).
double emojiInProgram(std::string& onScreen) {
    World world;
    Window w(900, 1000);
    auto* shown = Gtk::make_managed<LongText>(860);
    auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
    scroller->set_child(*shown);
    w.window.set_child(*scroller);
    nextPaint(w.window, w.warmup);
    const std::string text = joinedEmoji();
    Turns turns;
    turns.run([&] { shown->setText(text); });
    settle(w.window, turns);
    onScreen.clear();
    const int seen = scroller->get_height();
    for (std::size_t i = 0; i < shown->pieceCount() && shown->piece(i).y < seen; ++i) {
        if (!onScreen.empty()) onScreen += '\n';
        onScreen += shown->piece(i).shown;
    }
    return turns.longest;
}

// The anchor: a plain GTK window of the same size whose scrolled window shows a plain wrapping,
// selectable label of the same width holding only what the program had on screen. Only the turn
// that first paints it is timed: the label is laid out while unseen (GTK draws nothing of a widget
// of no opacity), because a plain label lays out its screenful in one turn, which the program
// spreads over several; timing that too would make the anchor heavier than what the program does.
double emojiInPlainGtk(const std::string& onScreen) {
    Window w(900, 1000);
    auto* label = Gtk::make_managed<Gtk::Label>();
    label->set_wrap(true);
    label->set_wrap_mode(Pango::WrapMode::WORD_CHAR);
    label->set_xalign(0);
    label->set_selectable(true);
    // A wrapping label asks for its widest char count as its natural width; one char and a
    // width request hold it at the program's width.
    label->set_max_width_chars(1);
    label->set_size_request(860, -1);
    label->set_halign(Gtk::Align::START);
    label->set_valign(Gtk::Align::START);
    label->set_opacity(0);
    auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
    scroller->set_child(*label);
    w.window.set_child(*scroller);
    nextPaint(w.window, w.warmup);
    label->set_text(onScreen);
    for (int frame = 0; frame < 3; ++frame) nextPaint(w.window, w.warmup);
    Turns turns;
    turns.run([&] { label->set_opacity(1); });
    for (int frame = 0; frame < 3; ++frame) nextPaint(w.window, turns);
    return turns.longest;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The longest turn here is the first paint of a screenful of colour emoji, which cairo scales
// glyph by glyph in software under Xvfb: GTK's own floor, which a plain label showing the same
// screenful pays in its first paint as well. So the target is the program's longest turn against
// that anchor's, in alternating rounds of this run (the median of the rounds' ratios); the
// absolute figures are printed for information.
bool emoji() {
    std::string onScreen;
    // Once each first, so that what the first emoji loads (the font, its glyphs) counts in no
    // round; the program's first figure is printed as it was.
    const double first = emojiInProgram(onScreen);
    emojiInPlainGtk(onScreen);
    std::printf(
        "  emoji: first showing, longest main-loop turn %.1f ms; %zu bytes on screen of "
        "%zu\n",
        first, onScreen.size(), joinedEmoji().size());
    // A round's first paint of the screenful lands on one of two timings some 15 ms apart, in the
    // program and the anchor alike and independently: nine rounds keep the median ratio from
    // following a few rounds where the two fell apart.
    std::vector<double> programs, anchors, ratios;
    for (int round = 0; round < 9; ++round) {
        double program = 0;
        double anchor = 0;
        if (round % 2 == 0) {
            program = emojiInProgram(onScreen);
            anchor = emojiInPlainGtk(onScreen);
        } else {
            anchor = emojiInPlainGtk(onScreen);
            program = emojiInProgram(onScreen);
        }
        programs.push_back(program);
        anchors.push_back(anchor);
        ratios.push_back(program / std::max(anchor, 0.001));
        std::printf("  emoji round %d: program %.1f ms, plain label %.1f ms, ratio %.2f\n",
                    round + 1, program, anchor, ratios.back());
    }
    std::printf("  emoji: program median %.1f ms, plain label median %.1f ms\n", median(programs),
                median(anchors));
    return targets.check(
        "100 KB of joined emoji, longest main-loop turn against a plain label of the same "
        "screenful",
        median(ratios), "x", 1.25);
}

}  // namespace

int main(int argc, char** argv) {
    qv::bench::startWindows();
    Turns::install();
    const std::string only = argc > 1 ? argv[1] : "";
    auto want = [&](const char* name) { return only.empty() || only == name; };
    std::printf("load average at start: ");
    std::fflush(stdout);
    std::system("cut -d' ' -f1-3 /proc/loadavg");
    if (want("brief")) brief();
    if (want("error")) modelError();
    if (want("network")) network();
    if (want("flood")) flood();
    if (want("sync")) syncFolder();
    if (want("runtime")) runtime();
    if (want("review")) review();
    if (want("sites")) sites();
    if (want("settings")) settingsFile();
    if (want("emoji")) emoji();
    return targets.verdict();
}
