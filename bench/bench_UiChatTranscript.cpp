// Chat transcript targets, measured under Xvfb with the cairo renderer (fixed, so runs compare):
//   - 1,000 messages of 20 to 3,000 characters: opening the chat, and loading the conversation
//     into an open chat, reach their first painted frame within 150 ms with at most 40 rows built;
//   - paging from the bottom to the top: mean frame at most 35 ms, none over 100 ms;
//   - an answer streaming to 32 KB, from the engine's publication to the end of the next painted
//     frame, with 1,000 messages open: mean and 99th percentile at most 1.25 times those of the
//     same chunks streamed into plain GTK (a label a paragraph), in stretches of 50 chunks taken
//     in turns with it; and the 1,000-message mean within 20% of the 10-message one. Each chunk
//     comes right after the last one was painted, so its time is mostly the wait for the frame
//     clock's next tick, GTK's pacing, whatever the work: fixed bounds of 6 and 16 ms were under
//     that floor, and the plain stream shows it in the same run.
// Run inside an X server: xvfb-run -a ./bench_UiChatTranscript (prints figures; exit 1 when a
// target is missed). Build without sanitizers for figures worth comparing.
#include <adwaita.h>
#include <gtkmm.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <numeric>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "App/ScreenContext.h"
#include "BenchTargets.h"
#include "BenchWindows.h"
#include "Controllers/Chat/ChatController.h"
#include "Engine/AgentEngine.h"
#include "Platform/Core/Keychain.h"
#include "Platform/Core/Preferences.h"
#include "Platform/Core/SecretStore.h"
#include "Services/Inspection/BrowserController.h"
#include "Services/Notifications/AppNotifications.h"
#include "Services/Settings/SettingsStore.h"
#include "Views/Chat/ChatView.h"
#include "Views/Chat/TranscriptView.h"

namespace qv {
// The engine's run-loop state, set here the way a run would.
class AgentEngineTestPeer {
public:
    static void setState(AgentEngine& e, AgentState s) { e.setState(s); }
    static void beginStream(AgentEngine& e) { e.beginStream(); }
};
}  // namespace qv

namespace {

namespace fs = std::filesystem;
using namespace qv;
using Clock = std::chrono::steady_clock;

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

void iterate() {
    while (g_main_context_pending(nullptr)) g_main_context_iteration(nullptr, FALSE);
}

// Runs the main loop until the window's next frame has been painted; returns when it was.
Clock::time_point nextPaint(Gtk::Window& window) {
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
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (!mark.painted && Clock::now() < deadline) g_main_context_iteration(nullptr, TRUE);
    g_signal_handler_disconnect(clock, handler);
    return mark.at;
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

struct Figures {
    double mean = 0;
    double p99 = 0;
    double max = 0;
};

Figures summarize(std::vector<double> samples) {
    Figures f;
    if (samples.empty()) return f;
    std::sort(samples.begin(), samples.end());
    f.mean = std::accumulate(samples.begin(), samples.end(), 0.0) / samples.size();
    f.p99 = samples[std::min(samples.size() - 1, samples.size() * 99 / 100)];
    f.max = samples.back();
    return f;
}

qv::bench::Targets targets;

bool report(const char* what, double value, double limit, const char* unit) {
    // A colon ends the target's name on its line.
    std::string name = what;
    std::replace(name.begin(), name.end(), ':', ',');
    return targets.check(name, value, unit, limit);
}

// The answer as the engine publishes it, chunk by chunk, to 32 KB.
std::vector<std::string> answerSteps() {
    std::vector<std::string> steps;
    std::string answer;
    int sentence = 0;
    while (answer.size() < 32 * 1024) {
        answer += "Sentence " + std::to_string(sentence++) + " of the answer goes on a while. ";
        if (sentence % 12 == 0) answer += "\n\n";
        steps.push_back(answer);
    }
    return steps;
}

// The same answer in plain GTK, laid out the way a plain GTK program would stream it: one
// wrapping label a paragraph in a scrolled window of the chat's size, only the last paragraph's
// label set at each chunk. It stays at its top, which costs GTK no more than following.
class PlainStream {
public:
    PlainStream() {
        window_.set_decorated(false);
        window_.set_default_size(900, 900);
        scroller_.set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
        scroller_.set_child(column_);
        window_.set_child(scroller_);
        window_.present();
        nextPaint(window_);
        nextPaint(window_);
    }
    double publish(const std::string& text) {
        iterate();
        const auto start = Clock::now();
        size_t at = 0;
        for (size_t index = 0; at <= text.size(); ++index) {
            const size_t end = std::min(text.find("\n\n", at), text.size());
            if (index == paragraphs_.size()) {
                auto* label = Gtk::make_managed<Gtk::Label>();
                label->set_wrap(true);
                label->set_wrap_mode(Pango::WrapMode::WORD_CHAR);
                label->set_xalign(0);
                column_.append(*label);
                paragraphs_.push_back(label);
            }
            const std::string paragraph = text.substr(at, end - at);
            if (paragraphs_[index]->get_text().raw() != paragraph)
                paragraphs_[index]->set_text(paragraph);
            at = end + 2;
        }
        return ms(nextPaint(window_) - start);
    }

private:
    Gtk::Window window_;
    Gtk::ScrolledWindow scroller_;
    Gtk::Box column_{Gtk::Orientation::VERTICAL, 12};
    std::vector<Gtk::Label*> paragraphs_;
};

// Streams an answer to 32 KB in chunks and times each publication to its painted frame. With
// `plain`, each stretch of chunks goes to the plain stream too, right after, into `plainSamples`.
std::vector<double> streamAnswer(World& world, Gtk::Window& window, PlainStream* plain = nullptr,
                                 std::vector<double>* plainSamples = nullptr) {
    constexpr size_t kStretch = 50;
    AgentEngine& engine = *world.engine;
    AgentEngineTestPeer::setState(engine, AgentState::Thinking);
    AgentEngineTestPeer::beginStream(engine);
    const std::vector<std::string> steps = answerSteps();
    std::vector<double> samples;
    for (size_t i = 0; i < steps.size(); ++i) {
        world.clock += 40'000;
        iterate();
        const auto start = Clock::now();
        engine.appendStreamText(steps[i]);
        const auto painted = nextPaint(window);
        samples.push_back(ms(painted - start));
        if (plain != nullptr && ((i + 1) % kStretch == 0 || i + 1 == steps.size())) {
            for (size_t j = i + 1 - (i % kStretch + 1); j <= i; ++j) {
                plainSamples->push_back(plain->publish(steps[j]));
            }
        }
    }
    AgentEngineTestPeer::setState(engine, AgentState::Done);
    iterate();
    return samples;
}

}  // namespace

int main(int argc, char** argv) {
    qv::bench::startWindows();
    (void)argc;
    (void)argv;
    bool ok = true;

    // Opening the chat on a long conversation.
    {
        World world;
        world.engine->setTranscript(conversation(1000));
        Gtk::Window window;
        window.set_decorated(false);
        window.set_default_size(900, 900);
        window.present();
        nextPaint(window);
        const auto start = Clock::now();
        auto* chat = Gtk::make_managed<ChatView>(
            ChatController::create({.engine = world.context.engine,
                                    .settings = world.context.settings,
                                    .preferences = world.context.preferences}));
        chat->setPaneWidth(900);
        window.set_child(*chat);
        const auto painted = nextPaint(window);
        ok &= report("open 1,000 messages: first painted frame", ms(painted - start), 150, "ms");
        ok &= report("open 1,000 messages: rows built", double(chat->transcript().rows().built()),
                     40, "rows");

        // Loading the conversation again into the open chat.
        SavedConversation saved;
        saved.title = "Long";
        saved.messages = conversation(1000);
        nextPaint(window);
        const auto loadStart = Clock::now();
        world.engine->loadConversation(saved);
        const auto loaded = nextPaint(window);
        ok &= report("loadConversation 1,000 messages: first painted frame", ms(loaded - loadStart),
                     150, "ms");
        ok &= report("loadConversation 1,000 messages: rows built",
                     double(chat->transcript().rows().built()), 40, "rows");

        // Paging from the bottom to the top, one step per frame.
        auto adjustment = chat->transcript().scroller().get_vadjustment();
        std::vector<double> frames;
        auto last = nextPaint(window);
        for (int step = 0; step < 5000; ++step) {
            const double value = adjustment->get_value();
            if (value <= 0 && chat->transcript().rows().built() >= 1000) break;
            adjustment->set_value(std::max(0.0, value - 400));
            const auto painted2 = nextPaint(window);
            frames.push_back(ms(painted2 - last));
            last = painted2;
        }
        const Figures paging = summarize(frames);
        std::printf("paging to the top: %zu frames, %zu rows built\n", frames.size(),
                    chat->transcript().rows().built());
        ok &= report("paging: mean frame", paging.mean, 35, "ms");
        ok &= report("paging: longest frame", paging.max, 100, "ms");
        window.unset_child();
    }

    // Streaming an answer with 10 and with 1,000 messages open; with 1,000, the same answer
    // streams into plain GTK in turns with it.
    double shortMean = 0;
    for (std::size_t count : {std::size_t(10), std::size_t(1000)}) {
        World world;
        world.engine->setTranscript(conversation(count));
        Gtk::Window window;
        window.set_decorated(false);
        window.set_default_size(900, 900);
        auto* chat = Gtk::make_managed<ChatView>(
            ChatController::create({.engine = world.context.engine,
                                    .settings = world.context.settings,
                                    .preferences = world.context.preferences}));
        chat->setPaneWidth(900);
        window.set_child(*chat);
        window.present();
        nextPaint(window);
        nextPaint(window);
        std::optional<PlainStream> plain;
        std::vector<double> plainSamples;
        if (count == 1000) plain.emplace();
        const Figures f =
            summarize(streamAnswer(world, window, plain ? &*plain : nullptr, &plainSamples));
        const std::string label = "stream to 32 KB, " + std::to_string(count) + " messages";
        if (count == 10) {
            shortMean = f.mean;
            std::printf("%-58s %9.2f ms mean, p99 %.2f ms\n", label.c_str(), f.mean, f.p99);
        } else {
            const Figures p = summarize(plainSamples);
            std::printf("%s: mean %.2f ms, p99 %.2f ms; plain GTK mean %.2f ms, p99 %.2f ms\n",
                        label.c_str(), f.mean, f.p99, p.mean, p.p99);
            ok &= report((label + ": mean, against plain GTK's").c_str(),
                         f.mean / std::max(p.mean, 0.001), 1.25, "x");
            ok &= report((label + ": p99, against plain GTK's").c_str(),
                         f.p99 / std::max(p.p99, 0.001), 1.25, "x");
            ok &= report("  ... mean against 10 messages", f.mean / std::max(shortMean, 0.001), 1.2,
                         "x");
        }
        window.unset_child();
    }
    (void)ok;
    return targets.verdict();
}
