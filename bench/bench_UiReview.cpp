// Review and saved-conversation targets (Xvfb, cairo renderer fixed so runs compare):
//   - line diff of 1,999 x 2,001 lines (the largest table) within 25 ms; 5,000 x 5,000 lines
//     past the bound (the linear fallback) within 5 ms;
//   - highlighting 10,000 lines of script within 40 ms;
//   - the review sheet of a 5,000-line pair, from the click to the first painted frame that
//     shows the diff, within 300 ms;
//   - the conversations sheet over 1,000 conversations, to its first painted frame, within
//     250 ms. For information, a plain GTK sheet listing the same conversations in a list view,
//     timed in turns with it: what a new window's first frame costs GTK and the X server alone.
// Run inside an X server: xvfb-run -a ./bench_UiReview (prints figures; exit 1 when a target is
// missed). Build without sanitizers for figures worth comparing.
#include <adwaita.h>
#include <gtkmm.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "App/ScreenContext.h"
#include "BenchTargets.h"
#include "BenchWindows.h"
#include "Controllers/Chat/ConversationsController.h"
#include "Controllers/Diff/DiffEngine.h"
#include "Controllers/Diff/ReviewController.h"
#include "Controllers/Diff/SyntaxHighlight.h"
#include "Engine/AgentEngine.h"
#include "Platform/Core/Keychain.h"
#include "Platform/Core/Preferences.h"
#include "Platform/Core/SecretStore.h"
#include "Services/Conversations/ConversationStore.h"
#include "Services/Inspection/BrowserController.h"
#include "Services/Notifications/AppNotifications.h"
#include "Services/Settings/SettingsStore.h"
#include "Views/Chat/ConversationsSheet.h"
#include "Views/Diff/ReviewSheet.h"
#include "Views/Shared/Layout.h"

namespace {

namespace fs = std::filesystem;
using namespace qv;
using Clock = std::chrono::steady_clock;

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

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

qv::bench::Targets targets;

// A transient window of the sheet's size listing the conversations' titles and times in a
// plain GTK list view, from its creation to its first painted frame, in milliseconds.
double plainListSheet(Gtk::Window& parent, const std::vector<qv::ConversationRef>& conversations) {
    const auto start = Clock::now();
    auto titles = Gtk::StringList::create({});
    for (const auto& conversation : conversations) titles->append(conversation->title);
    auto factory = Gtk::SignalListItemFactory::create();
    factory->signal_setup().connect([](const Glib::RefPtr<Gtk::ListItem>& item) {
        auto* row = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 2);
        row->append(*Gtk::make_managed<Gtk::Label>());
        row->append(*Gtk::make_managed<Gtk::Label>("2 messages"));
        item->set_child(*row);
    });
    factory->signal_bind().connect([](const Glib::RefPtr<Gtk::ListItem>& item) {
        auto* row = item->get_child();
        auto text = std::dynamic_pointer_cast<Gtk::StringObject>(item->get_item());
        if (row && text)
            static_cast<Gtk::Label*>(row->get_first_child())->set_text(text->get_string());
    });
    auto* list = Gtk::make_managed<Gtk::ListView>(Gtk::SingleSelection::create(titles), factory);
    Gtk::Window sheet;
    sheet.set_default_size(520, 520);
    sheet.set_modal(true);
    sheet.set_transient_for(parent);
    Gtk::Box column(Gtk::Orientation::VERTICAL, 8);
    column.append(*Gtk::make_managed<Gtk::Label>("Saved Conversations"));
    column.append(*Gtk::make_managed<Gtk::SearchEntry>());
    Gtk::ScrolledWindow scroller;
    scroller.set_vexpand(true);
    scroller.set_child(*list);
    column.append(scroller);
    sheet.set_child(column);
    sheet.present();
    const double took = ms(nextPaint(sheet) - start);
    sheet.unset_child();
    sheet.destroy();
    while (g_main_context_pending(nullptr)) g_main_context_iteration(nullptr, FALSE);
    return took;
}

bool report(const char* what, double value, double limit, const char* unit) {
    // A colon ends the target's name on its line.
    std::string name = what;
    std::replace(name.begin(), name.end(), ':', ',');
    return targets.check(name, value, unit, limit);
}

// The best of a few runs: the figure of the code, not of the machine's other load.
template <class Work>
double bestOf(int runs, Work work) {
    double best = 1e9;
    for (int i = 0; i < runs; ++i) {
        const auto start = Clock::now();
        work();
        best = std::min(best, ms(Clock::now() - start));
    }
    return best;
}

std::string scriptLine(int i) {
    switch (i % 4) {
        case 0:
            return "const value" + std::to_string(i) + " = \"a string // with slashes\"; // note";
        case 1:
            return "  if (count > " + std::to_string(i) + ".5) { return await load(item); }";
        case 2:
            return "  /* block */ let label = `template ${name}` + 'single';";
        default:
            return "export default function render" + std::to_string(i) + "() {}";
    }
}

// Old and new texts of `n` and `m` lines where every third line differs, nothing shared at the
// ends.
std::pair<std::string, std::string> pair(int n, int m) {
    std::string a;
    std::string b;
    for (int i = 0; i < n; ++i) a += (i % 3 ? scriptLine(i) : "old " + std::to_string(i)) + "\n";
    for (int j = 0; j < m; ++j) b += (j % 3 ? scriptLine(j) : "new " + std::to_string(j)) + "\n";
    return {"head\n" + a + "tail", "HEAD\n" + b + "TAIL"};
}

struct World {
    fs::path dir;
    AppNotifications notifications;
    std::shared_ptr<SettingsStore> settings;
    std::shared_ptr<AgentEngine> engine;
    std::shared_ptr<ConversationStore> conversations;
    ScreenContext context;

    World() {
        gchar* made = g_dir_make_tmp("qv-bench-XXXXXX", nullptr);
        dir = made;
        g_free(made);
        auto keychain = std::make_shared<Keychain>(std::make_shared<MemorySecretStore>());
        settings = std::make_shared<SettingsStore>(dir / "settings.json", keychain);
        SiteWorkspace site;
        site.name = "Bench";
        site.gitOwner = "acme";
        site.gitRepo = "site";
        settings->setWorkspaces({site});
        settings->setActiveWorkspaceID(site.id);
        auto browser = std::make_shared<BrowserController>(notifications);
        auto preferences = std::make_shared<Preferences>(dir / "preferences.ini");
        engine =
            std::make_shared<AgentEngine>(settings, browser, preferences, AgentEngine::Options{});
        conversations = std::make_shared<ConversationStore>(dir / "conversations.json");
        for (int i = 0; i < 1000; ++i) {
            ChatMessage message;
            message.role = ChatRole::User;
            message.text = "Conversation " + std::to_string(i) + " about the hero section";
            conversations->save("Conversation " + std::to_string(i), {message}, site.id,
                                std::nullopt);
        }
        context.settings = settings;
        context.engine = engine;
        context.conversations = conversations;
        context.preferences = preferences;
        context.notifications = &notifications;
    }
    ~World() {
        conversations->flush();
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }
};

}  // namespace

int main() {
    qv::bench::startWindows();
    bool ok = true;

    {
        auto [a, b] = pair(1999 - 2, 2001 - 2);
        std::size_t rows = 0;
        const double took = bestOf(5, [&] { rows = DiffEngine::diff(a, b).size(); });
        ok &= report("diff 1,999 x 2,001 lines (table)", took, 25, "ms");
        auto [c, d] = pair(5000 - 2, 5000 - 2);
        const double fallback = bestOf(5, [&] { rows = DiffEngine::diff(c, d).size(); });
        ok &= report("diff 5,000 x 5,000 lines (fallback)", fallback, 5, "ms");
        (void)rows;
    }
    {
        std::vector<std::string> lines;
        for (int i = 0; i < 10000; ++i) lines.push_back(scriptLine(i));
        std::size_t tokens = 0;
        SyntaxHighlight::tokens(lines[0], SyntaxHighlight::Lang::Js);  // compiles the expression
        const double took = bestOf(5, [&] {
            for (const std::string& line : lines) {
                tokens += SyntaxHighlight::tokens(line, SyntaxHighlight::Lang::Js).size();
            }
        });
        ok &= report("highlight 10,000 lines of script", took, 40, "ms");
    }

    World world;
    Gtk::Window window;
    window.set_decorated(false);
    window.set_default_size(1000, 800);
    window.present();
    nextPaint(window);

    {
        auto [a, b] = pair(5000, 5000);
        PendingChange change;
        change.path = "assets/app.js";
        change.oldContent = a;
        change.newContent = b;
        std::vector<double> samples;
        for (int run = 0; run < 3; ++run) {
            const auto start = Clock::now();
            auto* sheet = layout::make<ReviewSheet>(ReviewController::create(
                {.engine = world.engine, .settings = world.settings}, change));
            sheet->set_transient_for(window);
            sheet->present();
            while (sheet->textViews().empty() && ms(Clock::now() - start) < 10'000) {
                g_main_context_iteration(nullptr, TRUE);
            }
            const Clock::time_point shown = nextPaint(*sheet);
            samples.push_back(ms(shown - start));
            sheet->destroy();  // a sheet from its layout goes with its window
            while (g_main_context_pending(nullptr)) g_main_context_iteration(nullptr, FALSE);
        }
        std::sort(samples.begin(), samples.end());
        ok &=
            report("review sheet of 5,000 lines: click to the painted diff", samples[1], 300, "ms");
    }
    {
        std::vector<double> samples, plainSamples;
        for (int run = 0; run < 3; ++run) {
            const auto start = Clock::now();
            auto* sheet = layout::make<ConversationsSheet>(
                std::make_shared<ConversationsController>(ConversationsController::Dependencies{
                    .engine = world.context.engine,
                    .settings = world.context.settings,
                    .conversations = world.context.conversations}));
            sheet->set_transient_for(window);
            sheet->present();
            samples.push_back(ms(nextPaint(*sheet) - start));
            sheet->destroy();  // a sheet from its layout goes with its window
            while (g_main_context_pending(nullptr)) g_main_context_iteration(nullptr, FALSE);
            plainSamples.push_back(plainListSheet(window, world.conversations->conversations()));
        }
        std::sort(samples.begin(), samples.end());
        std::sort(plainSamples.begin(), plainSamples.end());
        std::printf("conversations sheet of 1,000: %.1f ms; a plain GTK list sheet %.1f ms\n",
                    samples[1], plainSamples[1]);
        ok &= report("conversations sheet of 1,000: first painted frame", samples[1], 250, "ms");
    }
    (void)ok;
    return targets.verdict();
}
