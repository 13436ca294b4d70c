// Long text on screen, measured under Xvfb with the cairo renderer (fixed, so runs compare).
//   - One unbroken line of 10 KB, 100 KB and 1 MB as an answer, as a commit message in the
//     History details, as a tool summary and as a console line (the store cuts it at 64 KiB):
//     from the text arriving until it is laid out, shown and scrolled through, no main-loop turn
//     over 50 ms, and the main thread's total for 1 MB at most 12 times that for 100 KB.
//   - An answer of 40 KB streamed in 2,000 chunks into a 1,000-message transcript, each
//     publication to its painted frame, the end of the answer included: 99th percentile at most
//     16 ms, longest at most 50 ms.
//   - Opening a saved conversation of 1,000 messages to its first painted frame: at most 150 ms;
//     paging up through it a screenful at a time: mean frame at most 35 ms, longest at most 100.
// Run inside an X server: xvfb-run -a ./bench_UiLongText [answer|commit|tool|console|stream|open].
// Prints one line per target and a verdict (BenchTargets.h); exits 1 when a target missed.
#include <adwaita.h>
#include <gtkmm.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "App/ScreenContext.h"
#include "BenchTargets.h"
#include "BenchWindows.h"
#include "Controllers/Chat/ChatController.h"
#include "Controllers/Preview/InspectorController.h"
#include "Controllers/Preview/InspectorFormat.h"
#include "DesignSystem/Components/LongText.h"
#include "Engine/AgentEngine.h"
#include "Platform/Core/Keychain.h"
#include "Platform/Core/Preferences.h"
#include "Platform/Core/SecretStore.h"
#include "Services/Inspection/BrowserController.h"
#include "Services/Inspection/WebInspectorModel.h"
#include "Services/Notifications/AppNotifications.h"
#include "Services/Settings/SettingsStore.h"
#include "Views/Chat/ChatView.h"
#include "Views/Chat/TranscriptView.h"
#include "Views/History/CommitDetails.h"
#include "Views/Preview/ConsolePanel.h"

namespace qv {
// The engine's run-loop steps, taken here the way a run takes them.
class AgentEngineTestPeer {
public:
    static void setState(AgentEngine& e, AgentState s) { e.setState(s); }
    static void beginStream(AgentEngine& e) { e.beginStream(); }
    static void finishAnswer(AgentEngine& e, ChatMessage answer) {
        e.endStream();
        e.appendToTranscript(std::move(answer));
        e.setLiveToolEvents({});
        e.clearLiveStreams();
        e.setState(AgentState::Done);
    }
};
}  // namespace qv

namespace {

namespace fs = std::filesystem;
using namespace qv;
using Clock = std::chrono::steady_clock;

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

bench::Targets targets;

// Main-loop turns: the time each iteration spends outside its wait for events.
struct Turns {
    static inline double polled = 0;
    static inline GPollFunc original = nullptr;
    double longest = 0;
    double total = 0;

    static gint timedPoll(GPollFD* fds, guint count, gint timeout) {
        const auto start = Clock::now();
        const gint result = original(fds, count, timeout);
        polled += ms(Clock::now() - start);
        return result;
    }
    static void install() {
        original = g_main_context_get_poll_func(nullptr);
        g_main_context_set_poll_func(nullptr, &Turns::timedPoll);
    }
    void turn() {
        run([] { g_main_context_iteration(nullptr, TRUE); });
    }
    // Counts `work` as one turn: what a turn of the real program does when the text arrives.
    template <typename Work>
    void run(Work&& work) {
        polled = 0;
        const auto start = Clock::now();
        work();
        const double busy = std::max(0.0, ms(Clock::now() - start) - polled);
        longest = std::max(longest, busy);
        total += busy;
    }
};

// Runs the main loop until the window's next frame has been painted.
Clock::time_point nextPaint(Gtk::Window& window, Turns* turns = nullptr) {
    GdkFrameClock* clock = gtk_widget_get_frame_clock(GTK_WIDGET(window.gobj()));
    struct Mark {
        bool painted = false;
        Clock::time_point at;
    } mark;
    gulong handler = g_signal_connect_swapped(clock, "after-paint", G_CALLBACK(+[](Mark* m) {
                                                  m->painted = true;
                                                  m->at = Clock::now();
                                              }),
                                              &mark);
    gdk_frame_clock_request_phase(clock, GDK_FRAME_CLOCK_PHASE_PAINT);
    const auto deadline = Clock::now() + std::chrono::seconds(20);
    while (!mark.painted && Clock::now() < deadline) {
        if (turns) {
            turns->turn();
        } else {
            g_main_context_iteration(nullptr, TRUE);
        }
    }
    g_signal_handler_disconnect(clock, handler);
    return mark.at;
}

void collect(Gtk::Widget& widget, std::vector<LongText*>& out) {
    if (auto* text = dynamic_cast<LongText*>(&widget)) out.push_back(text);
    for (Gtk::Widget* child = widget.get_first_child(); child; child = child->get_next_sibling()) {
        collect(*child, out);
    }
}

bool settled(Gtk::Widget& root) {
    std::vector<LongText*> texts;
    collect(root, texts);
    return std::all_of(texts.begin(), texts.end(), [](LongText* t) { return t->settled(); });
}

// Paints until every long text in the window has every piece laid out.
void settle(Gtk::Window& window, Turns* turns) {
    const auto deadline = Clock::now() + std::chrono::seconds(120);
    do {
        nextPaint(window, turns);
    } while (!settled(window) && Clock::now() < deadline);
    nextPaint(window, turns);
}

// Scrolls from one end to the other a screenful at a time, painting each step. Returns each
// frame's time from the scroll to its paint.
std::vector<double> scrollThrough(Gtk::Window& window, Gtk::ScrolledWindow& scroller, bool up,
                                  Turns* turns) {
    auto adjustment = scroller.get_vadjustment();
    std::vector<double> frames;
    for (int step = 0; step < 20000; ++step) {
        const double page = std::max(1.0, adjustment->get_page_size());
        const double value = adjustment->get_value();
        const double end = up ? 0.0 : adjustment->get_upper() - page;
        if (up ? value <= end : value >= end - 0.5) break;
        const auto start = Clock::now();
        adjustment->set_value(up ? std::max(end, value - page) : std::min(end, value + page));
        frames.push_back(ms(nextPaint(window, turns) - start));
    }
    return frames;
}

Gtk::ScrolledWindow* firstScroller(Gtk::Widget& widget) {
    if (auto* scroller = dynamic_cast<Gtk::ScrolledWindow*>(&widget)) return scroller;
    for (Gtk::Widget* child = widget.get_first_child(); child; child = child->get_next_sibling()) {
        if (Gtk::ScrolledWindow* found = firstScroller(*child)) return found;
    }
    return nullptr;
}

void expandAll(Gtk::Widget& widget) {
    if (auto* expander = dynamic_cast<Gtk::Expander*>(&widget)) expander->set_expanded(true);
    for (Gtk::Widget* child = widget.get_first_child(); child; child = child->get_next_sibling()) {
        expandAll(*child);
    }
}

// Minified code, a data URI or base64: no space and no line break.
std::string unbrokenLine(std::size_t bytes) {
    static const char alphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/=;:{}()";
    std::mt19937 random(11);
    std::uniform_int_distribution<std::size_t> pick(0, sizeof alphabet - 2);
    std::string out(bytes, 'x');
    for (char& c : out) c = alphabet[pick(random)];
    return out;
}

std::vector<ChatMessage> conversation(std::size_t count) {
    std::mt19937 random(7);
    std::uniform_int_distribution<int> length(20, 3000);
    std::vector<ChatMessage> messages;
    for (std::size_t i = 0; i < count; ++i) {
        ChatMessage m;
        m.role = i % 2 == 0 ? ChatRole::User : ChatRole::Assistant;
        const int n = length(random);
        m.text.reserve(n);
        for (int c = 0; c < n; ++c) m.text += (c % 7 == 6) ? ' ' : char('a' + (c * 5 + i) % 26);
        messages.push_back(std::move(m));
    }
    return messages;
}

struct World {
    fs::path dir;
    AppNotifications notifications;
    std::shared_ptr<Preferences> preferences;
    std::shared_ptr<AgentEngine> engine;
    ScreenContext context;
    std::int64_t clock = 1'000'000'000;

    World() {
        gchar* made = g_dir_make_tmp("qv-bench-XXXXXX", nullptr);
        dir = made;
        g_free(made);
        auto keychain = std::make_shared<Keychain>(std::make_shared<MemorySecretStore>());
        auto settings = std::make_shared<SettingsStore>(dir / "settings.json", keychain);
        SiteWorkspace site;
        site.name = "Bench";
        site.gitOwner = "acme";
        site.gitRepo = "site";
        settings->setWorkspaces({site});
        auto browser = std::make_shared<BrowserController>(notifications);
        preferences = std::make_shared<Preferences>(dir / "preferences.ini");
        AgentEngine::Options options;
        options.wallClock = [this] { return clock; };
        engine = std::make_shared<AgentEngine>(settings, browser, preferences, options);
        context.settings = settings;
        context.engine = engine;
        context.preferences = preferences;
        context.notifications = &notifications;
    }
    ~World() {
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }
};

struct Window {
    Gtk::Window window;
    explicit Window(int width = 900, int height = 1000) {
        window.set_decorated(false);
        window.set_default_size(width, height);
        window.present();
        nextPaint(window);
    }
    ~Window() {
        window.unset_child();
        nextPaint(window);
    }
};

struct Cost {
    double longest = 0;
    double total = 0;
    // The longest text on screen in a long text view, in bytes.
    std::size_t shown = 0;
};

// One long line shown one way: `show` puts it on screen; the clock runs from there until it is
// laid out and scrolled through to its other end.
using Show = std::function<Gtk::ScrolledWindow*(Window&, World&, const std::string&, Turns&)>;

Cost measure(const Show& show, const std::string& text, bool scrollUp) {
    World world;
    world.engine->setTranscript(conversation(10));
    Window w;
    Turns turns;
    Gtk::ScrolledWindow* scroller = show(w, world, text, turns);
    nextPaint(w.window, &turns);
    settle(w.window, &turns);
    if (scroller) scrollThrough(w.window, *scroller, scrollUp, &turns);
    std::vector<LongText*> texts;
    collect(w.window, texts);
    std::size_t shown = 0;
    for (LongText* t : texts) {
        if (t->get_mapped()) shown = std::max(shown, t->text().size());
    }
    return {turns.longest, turns.total, shown};
}

// `shownBytes`: how much of the text the view shows in a long text view, at most (a console
// row shows its first characters, a tool summary its first lines in a label of its own).
bool longLines(const char* kind, const Show& show, bool scrollUp,
               std::size_t shownBytes = std::numeric_limits<std::size_t>::max()) {
    bool ok = true;
    double total100k = 0;
    // What loading modules, fonts and glyphs costs once per process is left out; what a short
    // text costs the same way is the floor of this machine and renderer.
    measure(show, "Short.", scrollUp);
    const Cost floor = measure(show, "Short.", scrollUp);
    std::printf("  %s of a few bytes: longest main-loop turn %.1f ms, main thread total %.1f ms\n",
                kind, floor.longest, floor.total);
    for (std::size_t size : {std::size_t(10'000), std::size_t(100'000), std::size_t(1'000'000)}) {
        const Cost cost = measure(show, unbrokenLine(size), scrollUp);
        const std::string name = std::string(kind) + " " + std::to_string(size / 1000) + " KB";
        // A figure for text that never reached the screen would measure nothing.
        if (cost.shown + 8 < std::min(size, shownBytes)) {
            targets.unmeasured(name + ": longest main-loop turn",
                               "only " + std::to_string(cost.shown) + " bytes were shown,", "ms",
                               50);
            ok = false;
            continue;
        }
        ok &= targets.check(name + ": longest main-loop turn", cost.longest, "ms", 50);
        std::printf("  %s: main thread total %.1f ms\n", name.c_str(), cost.total);
        if (size == 100'000) total100k = cost.total;
        if (size == 1'000'000) {
            ok &= targets.check(std::string(kind) + ": main thread 1 MB against 100 KB",
                                cost.total / std::max(total100k, 0.001), "x", 12);
        }
    }
    return ok;
}

Gtk::ScrolledWindow* showAnswer(Window& w, World& world, const std::string& text, Turns& turns) {
    auto* chat = Gtk::make_managed<ChatView>(
        ChatController::create({.engine = world.context.engine,
                                .settings = world.context.settings,
                                .preferences = world.context.preferences}));
    chat->setPaneWidth(900);
    w.window.set_child(*chat);
    nextPaint(w.window);
    nextPaint(w.window);
    AgentEngine& engine = *world.engine;
    AgentEngineTestPeer::setState(engine, AgentState::Thinking);
    AgentEngineTestPeer::beginStream(engine);
    world.clock += 40'000;
    // The whole line arrives in one chunk, is painted streaming, then ends the answer.
    turns.run([&] { engine.appendStreamText(text); });
    nextPaint(w.window, &turns);
    ChatMessage answer;
    answer.role = ChatRole::Assistant;
    answer.text = text;
    turns.run([&] { AgentEngineTestPeer::finishAnswer(engine, answer); });
    return &chat->transcript().scroller();
}

Gtk::ScrolledWindow* showToolSummary(Window& w, World& world, const std::string& text,
                                     Turns& turns) {
    auto* chat = Gtk::make_managed<ChatView>(
        ChatController::create({.engine = world.context.engine,
                                .settings = world.context.settings,
                                .preferences = world.context.preferences}));
    chat->setPaneWidth(900);
    w.window.set_child(*chat);
    nextPaint(w.window);
    ChatMessage message;
    message.role = ChatRole::Assistant;
    message.text = "Done.";
    ToolEvent event;
    event.name = "read_file";
    event.summary = text;
    event.status = ToolEvent::Status::Success;
    message.toolEvents = {event};
    std::vector<ChatMessage> messages = world.engine->transcript();
    messages.push_back(message);
    turns.run([&] {
        world.engine->setTranscript(messages);
        expandAll(chat->transcript());
    });
    return &chat->transcript().scroller();
}

Gtk::ScrolledWindow* showCommit(Window& w, World&, const std::string& text, Turns& turns) {
    CommitEntry commit;
    commit.sha = "0123456789abcdef0123456789abcdef01234567";
    commit.message = text;
    commit.author = "Someone";
    CommitDetails* details = nullptr;
    turns.run([&] {
        // As History places it: a column of its own width at the end of the screen.
        auto* row = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL);
        auto* list = Gtk::make_managed<Gtk::Box>();
        list->set_hexpand(true);
        auto* column = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL);
        column->set_size_request(340, -1);
        details = Gtk::make_managed<CommitDetails>(commit, std::nullopt);
        details->set_vexpand(true);
        column->append(*details);
        row->append(*list);
        row->append(*column);
        w.window.set_child(*row);
    });
    return details;
}

Gtk::ScrolledWindow* showConsoleLine(Window& w, World&, const std::string& text, Turns& turns) {
    auto inspector = std::make_shared<WebInspectorModel>();
    auto* panel = Gtk::make_managed<ConsolePanel>(std::make_shared<InspectorController>(
        InspectorController::Dependencies{.records = inspector}));
    w.window.set_child(*panel);
    nextPaint(w.window);
    turns.run([&] {
        inspector->ingest(Json{{"type", "console"}, {"level", "log"}, {"text", text}});
    });
    static std::vector<std::shared_ptr<WebInspectorModel>> kept;
    kept.push_back(inspector);
    return firstScroller(*panel);
}

bool streaming() {
    World world;
    world.engine->setTranscript(conversation(1000));
    Window w;
    auto* chat = Gtk::make_managed<ChatView>(
        ChatController::create({.engine = world.context.engine,
                                .settings = world.context.settings,
                                .preferences = world.context.preferences}));
    chat->setPaneWidth(900);
    w.window.set_child(*chat);
    nextPaint(w.window);
    settle(w.window, nullptr);
    AgentEngine& engine = *world.engine;
    AgentEngineTestPeer::setState(engine, AgentState::Thinking);
    AgentEngineTestPeer::beginStream(engine);
    std::string answer;
    // Every main-loop turn from the first chunk to the painted end of the answer.
    std::vector<double> turns;
    double latest = 0;
    auto record = [&](Turns& t) {
        turns.push_back(t.longest);
        latest = std::max(latest, t.longest);
    };
    int word = 0;
    for (int chunk = 0; chunk < 2000; ++chunk) {
        // 20 bytes a chunk: words, with a paragraph now and then.
        std::string piece = "word" + std::to_string(word++ % 1000) + " ";
        while (piece.size() < 20) piece += 'x';
        if (chunk % 150 == 149) piece.back() = '\n';
        answer += piece;
        world.clock += 40'000;
        Turns publish;
        publish.run([&] { engine.appendStreamText(answer); });
        record(publish);
        GdkFrameClock* clock = gtk_widget_get_frame_clock(GTK_WIDGET(w.window.gobj()));
        bool painted = false;
        gulong handler = g_signal_connect_swapped(
            clock, "after-paint", G_CALLBACK(+[](bool* p) { *p = true; }), &painted);
        gdk_frame_clock_request_phase(clock, GDK_FRAME_CLOCK_PHASE_PAINT);
        while (!painted) {
            Turns one;
            one.turn();
            record(one);
        }
        g_signal_handler_disconnect(clock, handler);
    }
    ChatMessage done;
    done.role = ChatRole::Assistant;
    done.text = answer;
    Turns end;
    end.run([&] { AgentEngineTestPeer::finishAnswer(engine, done); });
    nextPaint(w.window, &end);
    nextPaint(w.window, &end);
    record(end);
    std::printf("  stream: longest turn from the end of the answer to its painted frame %.2f ms\n",
                end.longest);
    std::sort(turns.begin(), turns.end());
    const double p99 = turns[std::min(turns.size() - 1, turns.size() * 99 / 100)];
    bool ok = targets.check("stream 40 KB in 2,000 chunks, 1,000 messages: p99 main-loop turn", p99,
                            "ms", 16);
    ok &= targets.check("stream 40 KB in 2,000 chunks, 1,000 messages: longest main-loop turn",
                        latest, "ms", 50);
    return ok;
}

bool opening() {
    World world;
    world.engine->setTranscript(conversation(2));
    Window w(900, 1000);
    auto* chat = Gtk::make_managed<ChatView>(
        ChatController::create({.engine = world.context.engine,
                                .settings = world.context.settings,
                                .preferences = world.context.preferences}));
    chat->setPaneWidth(900);
    w.window.set_child(*chat);
    nextPaint(w.window);
    nextPaint(w.window);
    SavedConversation saved;
    saved.title = "Long";
    saved.messages = conversation(1000);
    const auto start = Clock::now();
    world.engine->loadConversation(saved);
    const double first = ms(nextPaint(w.window) - start);
    bool ok = targets.check("open 1,000 messages: first painted frame", first, "ms", 150);
    std::printf("  open: %zu rows built at the first frame\n", chat->transcript().rows().built());
    settle(w.window, nullptr);
    std::vector<double> frames;
    auto adjustment = chat->transcript().scroller().get_vadjustment();
    for (int step = 0; step < 20000; ++step) {
        const double value = adjustment->get_value();
        if (value <= 0 && chat->transcript().rows().built() >= 1000) break;
        const auto begin = Clock::now();
        adjustment->set_value(std::max(0.0, value - adjustment->get_page_size()));
        frames.push_back(ms(nextPaint(w.window) - begin));
    }
    const double mean =
        frames.empty() ? 0 : std::accumulate(frames.begin(), frames.end(), 0.0) / frames.size();
    const double longest = frames.empty() ? 0 : *std::max_element(frames.begin(), frames.end());
    std::printf("  paging: %zu frames to the top\n", frames.size());
    ok &= targets.check("page up through 1,000 messages: mean frame", mean, "ms", 35);
    ok &= targets.check("page up through 1,000 messages: longest frame", longest, "ms", 100);
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    qv::bench::startWindows();
    Turns::install();
    const std::string only = argc > 1 ? argv[1] : "";
    bool ok = true;
    auto want = [&](const char* name) { return only.empty() || only == name; };
    if (want("answer")) ok &= longLines("answer", showAnswer, true);
    if (want("commit")) ok &= longLines("commit message", showCommit, false);
    if (want("tool")) ok &= longLines("tool summary", showToolSummary, true, 0);
    if (want("console"))
        ok &= longLines("console line", showConsoleLine, false,
                        inspector_format::kConsoleRowCharacters);
    if (want("stream")) ok &= streaming();
    if (want("open")) ok &= opening();
    (void)ok;
    return targets.verdict();
}
