/*
 * Draws the sites screen, one card and the three sheets in chosen states and checks how many files
 * test::renderGallery returns, which is two for each size asked for. Every rendering gets a name,
 * a builder lambda that returns the widget, and a list of sizes. The fixture's world holds six
 * stored sites and its thumbnails hold drawn pictures, and the builders read both. A sheet is
 * first brought to its state, then the main loop is drained, and only then does SheetContent take
 * the content out of its window.
 */
#include <cairo.h>
#include <gdk/gdk.h>
#include <gtest/gtest.h>

#include "Controllers/Shared/TokenPresence.h"
#include "Controllers/Shell/ShellTestKit.h"
#include "Services/Deploy/DeploymentService.h"
#include "Services/Settings/SettingsStoreOperations.h"
#include "Support/FakeServer.h"
#include "Support/RunUntilDone.h"
#include "Support/Ui/Gallery.h"
#include "Views/Shared/Layout.h"
#include "Views/Sites/AddSiteSheet.h"
#include "Views/Sites/DeploymentSheet.h"
#include "Views/Sites/MemorySheet.h"
#include "Views/Sites/SiteCard.h"
#include "Views/Sites/SitesView.h"

namespace qv {
namespace {

using namespace std::chrono_literals;
using test::FakeRequest;
using test::FakeResponse;
using test::FakeServer;
namespace ops = settings_store_operations;

// A stand-in for a page's snapshot: a bar, a headline and a few lines of text.
Glib::RefPtr<Gdk::Texture> pagePicture(double hue) {
    const int width = 480;
    const int height = 270;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 0.98, 0.98, 0.97);
    cairo_paint(cr);
    // Not a true hue: the number raises red and lowers blue. 0.1 gives red 0.25 and blue 0.71, a
    // bluish bar, while 0.9 gives red 0.65 and blue 0.39, so the pictures can be told apart.
    cairo_set_source_rgb(cr, 0.2 + 0.5 * hue, 0.45, 0.75 - 0.4 * hue);
    cairo_rectangle(cr, 0, 0, width, 44);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 0.15, 0.15, 0.18);
    cairo_rectangle(cr, 32, 80, 260, 22);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 0.7, 0.7, 0.72);
    // The lines shrink by 37 pixels each, with widths 400, 363, 326, 289 and 252. The last one
    // ends at y = 122 + 88 + 10 = 220, inside the height of 270.
    for (int i = 0; i < 5; ++i) {
        cairo_rectangle(cr, 32, 122 + i * 22, 400 - i * 37, 10);
        cairo_fill(cr);
    }
    cairo_destroy(cr);
    // Cairo may still hold drawing back, so the surface is flushed before its pixels are read
    // directly.
    cairo_surface_flush(surface);
    // g_bytes_new copies the pixels, which lets the surface be destroyed below. The size is
    // counted in strides, not in width, because a row may be padded.
    GBytes* bytes =
        g_bytes_new(cairo_image_surface_get_data(surface),
                    static_cast<gsize>(cairo_image_surface_get_stride(surface)) * height);
    // GDK_MEMORY_DEFAULT is the layout of Cairo's ARGB32 in memory, so no conversion is needed.
    // The texture keeps its own reference to the bytes.
    GdkTexture* texture =
        gdk_memory_texture_new(width, height, GDK_MEMORY_DEFAULT, bytes,
                               static_cast<gsize>(cairo_image_surface_get_stride(surface)));
    g_bytes_unref(bytes);
    cairo_surface_destroy(surface);
    // With false the wrapper takes over the reference that gdk_memory_texture_new returned. With
    // true it would add one more and the texture would leak.
    return Glib::wrap(texture, false);
}

// Spaces become dashes and letters become lower case, so "Atlas Docs" gives "atlas-docs". Other
// characters stay as they are.
std::string slug(const std::string& name) {
    std::string out;
    for (char c : name) out += c == ' ' ? '-' : static_cast<char>(std::tolower(c));
    return out;
}

// Builds a site without storing it. With no live address the "liveURL" key is left out altogether
// rather than set to an empty text.
SiteWorkspace site(std::string name, TechStack stack, DeploymentType host,
                   std::optional<std::string> live) {
    SiteWorkspace s;
    s.name = std::move(name);
    s.gitOwner = "octo";
    // Reads s.name and not the parameter, which has been moved from by now.
    s.gitRepo = slug(s.name);
    s.techStack = stack;
    s.deployment = host;
    if (live) s.deploymentConfig["liveURL"] = *live;
    return s;
}

// Sheets are windows: their content is moved into the gallery's frame, kept alive meanwhile.
struct SheetContent {
    std::vector<std::unique_ptr<Gtk::Window>> sheets;
    // Takes the content out of a sheet and keeps the emptied window in the vector until this
    // object goes, at the end of the test. The extra reference must come before unset_child(),
    // because the window lets go of its own there and the content could be destroyed with it.
    Gtk::Widget* operator()(std::unique_ptr<Gtk::Window> sheet) {
        Gtk::Widget* content = sheet->get_child();
        content->reference();
        sheet->unset_child();
        sheets.push_back(std::move(sheet));
        return content;
    }
};

// Each test gets a fixture of its own, so pictures and keys stored by one test don't reach the
// next.
class SitesGallery : public ::testing::Test {
protected:
    void SetUp() override {
        // The order matters, as tests and pictures pick sites by index: 0 is Orchard, 1 is Atlas
        // Docs. The live addresses cover one without a scheme and one that is missing.
        std::vector<SiteWorkspace> sites = {
            site("Orchard", TechStack::Hugo, DeploymentType::Netlify, "https://orchard.example"),
            site("Atlas Docs", TechStack::Astro, DeploymentType::Vercel, "atlas.example/docs"),
            site("Harbor Shop", TechStack::Nextjs, DeploymentType::CloudflarePages,
                 "https://harbor.example"),
            site("Field Notes", TechStack::Jekyll, DeploymentType::GithubPages, std::nullopt),
            site("Studio", TechStack::Sveltekit, DeploymentType::SshFtp, "https://studio.example"),
            site("Portfolio", TechStack::VanillaHTML, DeploymentType::GithubPages,
                 "https://portfolio.example"),
        };
        for (const auto& s : sites) ops::addWorkspace(*world.settings, s);
        // A picture is filed under the site's id together with its address. Harbor Shop has an
        // address but gets no picture, so the list also shows a card still without one.
        thumbnails.keep({sites[0].id, "https://orchard.example"}, pagePicture(0.1));
        thumbnails.keep({sites[4].id, "https://studio.example"}, pagePicture(0.6));
        thumbnails.keep({sites[5].id, "https://portfolio.example"}, pagePicture(0.9));
    }

    test::ShellWorld world;
    // Never loads a page: the pictures above stand in for the snapshots.
    SiteThumbnails thumbnails{SiteThumbnails::Options{.maxLoads = 0}};
};

TEST_F(SitesGallery, TheListAtItsWidths) {
    auto files = test::renderGallery(
        "sites-list",
        [&] {
            auto* view = Gtk::make_managed<SitesView>(
                std::make_shared<SitesController>(world.sitesDependencies()), thumbnails);
            // A new screen tries failed pages again; this one failed since.
            thumbnails.keep({world.settings->workspaces()[1].id, "https://atlas.example/docs"}, {});
            return view;
        },
        {{760, 800}, {1000, 800}, {1180, 780}, {1500, 900}, {1600, 1000}});
    // Five sizes with two files each.
    EXPECT_EQ(files.size(), 10u);

    // A second world to which no site is added, so the screen shows its empty state.
    test::ShellWorld empty;
    auto none = test::renderGallery(
        "sites-empty",
        [&] {
            return Gtk::make_managed<SitesView>(
                std::make_shared<SitesController>(empty.sitesDependencies()), thumbnails);
        },
        {{1000, 700}});
    EXPECT_EQ(none.size(), 2u);
}

TEST_F(SitesGallery, ACardWithItsStatusLine) {
    auto files = test::renderGallery(
        "sites-card",
        [&] {
            // Site 0 is Orchard, which has a kept picture, so the card is drawn with its preview
            // filled.
            auto item = SiteItem::create(world.settings->workspaces()[0], 0);
            item->setActive(true);
            item->setVSCodeStatus("Couldn't find VSCode — is the `code` CLI installed?");
            auto* card = Gtk::make_managed<SiteCard>(SiteCard::Actions{}, thumbnails);
            card->bind(item);
            // No SitesView surrounds this card, so the test itself tells it that it is in view.
            card->setInView(true);
            // Start alignment keeps the card at its own size instead of stretching over the 440 by
            // 520 frame. The width is fixed at 400 and -1 leaves the height to the content.
            card->set_valign(Gtk::Align::START);
            card->set_halign(Gtk::Align::START);
            card->set_size_request(400, -1);
            return card;
        },
        {{440, 520}});
    EXPECT_EQ(files.size(), 2u);
}

TEST_F(SitesGallery, TheAddSiteSheet) {
    FakeServer github;
    // The three repositories differ on purpose: one has a homepage, one is private and one has a
    // default branch other than "main".
    github.route("GET", "/user/repos", [](const FakeRequest&) {
        return FakeResponse::json(
            200,
            R"([{"id":1,"name":"orchard","full_name":"octo/orchard","owner":{"login":"octo"},)"
            R"("default_branch":"main","homepage":"https://orchard.example/","private":false},)"
            R"({"id":2,"name":"harbor-shop","full_name":"octo/harbor-shop","owner":{"login":"octo"},)"
            R"("default_branch":"main","private":true},)"
            R"({"id":3,"name":"atlas","full_name":"octo/atlas","owner":{"login":"octo"},)"
            R"("default_branch":"trunk","private":false}])");
    });
    // A list that takes its time, and one GitHub refuses.
    FakeServer slow;
    slow.route("GET", "/user/repos", [](const FakeRequest&) {
        FakeResponse later = FakeResponse::json(200, "[]");
        later.delay = 3s;
        return later;
    });
    FakeServer failing;
    failing.route("GET", "/user/repos", [](const FakeRequest&) {
        return FakeResponse::json(500, R"({"message":"Server Error"})");
    });
    SheetContent content;
    // A state that names no server uses github. Without token, the keychain of its world stays
    // empty.
    struct State {
        const char* name;
        bool token;
        std::function<void(AddSiteSheet&)> arrange;
        FakeServer* server = nullptr;
    };
    // Each arrange function stops at the moment to be drawn. The loading state waits for nothing,
    // so its reply, three seconds away, is still outstanding.
    const State states[] = {
        {"sites-add-loading", true, [](AddSiteSheet&) {}, &slow},
        {"sites-add-list-failed", true,
         [](AddSiteSheet& sheet) {
             test::spinUntil([&] { return sheet.controller().form().loadError.has_value(); });
         },
         &failing},
        {"sites-add-repos", true,
         [](AddSiteSheet& sheet) {
             // Rows exist only once the reply has been handled, so all three are awaited before
             // the first is picked.
             test::spinUntil([&] { return sheet.repoRowTitles().size() == 3; });
             sheet.pickRow(0);
         }},
        {"sites-add-no-token", false, [](AddSiteSheet&) {}},
        {"sites-add-manual-problems", true,
         [](AddSiteSheet& sheet) {
             // The owner is a whole address instead of an account name and the hook uses plain
             // http. save() comes last, so the form is drawn after an attempt with these values.
             sheet.controller().setSource(AddSiteSource::Manual);
             sheet.controller().setName("Blog");
             sheet.controller().setOwner("https://gitlab.com/a/b");
             sheet.controller().setRepo("b");
             sheet.controller().setDeployment(DeploymentType::Netlify);
             sheet.controller().setDeployHookURL("http://example.com/h");
             sheet.controller().setAccent("#34C759");
             sheet.controller().save();
         }},
    };
    for (const State& state : states) {
        // A new world for each state keeps a stored token from reaching the state that must have
        // none.
        test::ShellWorld sheetWorld;
        if (state.token) sheetWorld.keychain->set("tok", "github.token");
        auto files = test::renderGallery(
            state.name,
            [&] {
                auto tokens = TokenPresence::create(sheetWorld.settings);
                // Whether there is a token is found out later, on the main loop. Waiting here
                // means the sheet starts with the answer.
                test::spinUntil([&] { return tokens->known(); });
                const FakeServer& server = state.server ? *state.server : github;
                std::unique_ptr<AddSiteSheet> sheet(
                    layout::make<AddSiteSheet>(AddSiteController::create(
                        {sheetWorld.settings, tokens, server.url(), sheetWorld.http})));
                state.arrange(*sheet);
                // Lets updates queued by arrange reach the widgets before the content leaves its
                // window.
                test::drainMainLoop();
                return content(std::move(sheet));
            },
            {{600, 700}});
        EXPECT_EQ(files.size(), 2u) << state.name;
    }
}

TEST_F(SitesGallery, TheDeploymentAndMemorySheets) {
    FakeServer hooks;
    // The answer takes two seconds, which leaves time to draw a deployment that is still running.
    hooks.route("POST", "/hook", [](const FakeRequest&) {
        FakeResponse slow = FakeResponse::text(200, "ok");
        slow.delay = 2s;
        return slow;
    });
    hooks.route("POST", "/fired", [](const FakeRequest&) { return FakeResponse::text(200, "ok"); });
    hooks.route("POST", "/gone",
                [](const FakeRequest&) { return FakeResponse::text(404, "missing"); });
    SheetContent content;
    struct State {
        const char* name;
        DeploymentType host;
        std::function<void(DeploymentSheet&)> arrange;
    };
    // Every state copies the same stored site, so they share one hook key in the fixture's
    // keychain. The state without a hook must therefore come before those that store one, and each
    // later state overwrites the hook of the one before.
    const State states[] = {
        {"sites-deploy-pages", DeploymentType::GithubPages,
         [](DeploymentSheet& sheet) {
             sheet.controller().trigger();
             test::spinUntil([&] { return sheet.controller().result().has_value(); });
         }},
        {"sites-deploy-no-hook", DeploymentType::Netlify,
         [](DeploymentSheet& sheet) {
             // Triggered first with no hook stored, to get that result on the sheet. The plain
             // http address is then entered and saved, so both outcomes are in one picture.
             sheet.controller().trigger();
             test::spinUntil([&] { return sheet.controller().result().has_value(); });
             sheet.controller().setHookURL("http://example.com/h");
             sheet.controller().saveHook();
         }},
        {"sites-deploy-fired", DeploymentType::Netlify,
         [&](DeploymentSheet& sheet) {
             world.keychain->set(hooks.url("/fired"),
                                 DeploymentService::hookKey(sheet.controller().site().id));
             sheet.controller().trigger();
             test::spinUntil([&] { return sheet.controller().result().has_value(); });
         }},
        {"sites-deploy-failed", DeploymentType::CloudflarePages,
         [&](DeploymentSheet& sheet) {
             world.keychain->set(hooks.url("/gone"),
                                 DeploymentService::hookKey(sheet.controller().site().id));
             sheet.controller().trigger();
             test::spinUntil([&] { return sheet.controller().result().has_value(); });
         }},
        {"sites-deploy-running", DeploymentType::Vercel,
         [&](DeploymentSheet& sheet) {
             world.keychain->set(hooks.url("/hook"),
                                 DeploymentService::hookKey(sheet.controller().site().id));
             // Not followed by a wait, unlike the other states: the result must still be missing
             // when the sheet is drawn.
             sheet.controller().trigger();
         }},
    };
    for (const State& state : states) {
        auto files = test::renderGallery(
            state.name,
            [&] {
                // A copy, so changing the host leaves the stored site as it was.
                SiteWorkspace s = world.settings->workspaces()[0];
                s.deployment = state.host;
                std::unique_ptr<DeploymentSheet> sheet(layout::make<DeploymentSheet>(
                    DeploymentController::create({world.keychain, world.http, 5s}, s)));
                state.arrange(*sheet);
                test::drainMainLoop();
                return content(std::move(sheet));
            },
            {{500, 420}});
        EXPECT_EQ(files.size(), 2u) << state.name;
    }

    auto memory = test::renderGallery(
        "sites-memory",
        [&] {
            // The memory text is set on a copy too and reaches the sheet without being stored.
            SiteWorkspace s = world.settings->workspaces()[0];
            s.memory = "Forms post to /api/contact.\nNever edit /static/legal.\nTone: warm, brief.";
            return content(std::unique_ptr<Gtk::Window>(
                layout::make<MemorySheet>(std::make_shared<MemoryController>(
                    MemoryController::Dependencies{.settings = world.settings}, s))));
        },
        {{520, 460}});
    EXPECT_EQ(memory.size(), 2u);
}

}  // namespace
}  // namespace qv
