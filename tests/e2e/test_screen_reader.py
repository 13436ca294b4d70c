"""What a screen reader hears on each screen, sheet, popover and alert: no node of the program's
own widgets announced by its widget type ("gtkmm__GtkWidget", "GtkPicture", "AdwSqueezer"), no
name read twice, no colour code for a name, and every control named (qv_e2e's lint_findings).

A few parts GTK builds and keeps to itself keep their type names in GTK 4.8 (a scroll bar and the
range inside it, the item wrappers of grid and list views); the program cannot reach them, so
they are counted per screen and printed, not failed."""

import re

import qv_e2e as qv
from test_chat import chat_world, say
from test_onboarding import TITLES, fresh_settings
from test_preview import (WEBKIT, FakeSite, control, labels_in_order, open_debug_brief,
                          site_settings)
from test_settings import TABS, choose_tab, open_settings
from test_shell import DESTINATIONS, three_sites, wait_for_destination
from fakes import FakeFeed, FakeGitHub, FakeModel


class Hearing:
    """The findings of one scenario, screen by screen."""

    def __init__(self, app):
        self.app = app
        self.bad = []
        self.internal = {}

    def listen(self, screen, root=None):
        bad, internal = qv.lint_findings(root or self.app.window)
        self.internal[screen] = internal
        self.bad += [f"{screen}: {line}" for line in bad]
        print(f"{screen}: {len(bad)} findings and {len(internal)} of GTK's parts named by their "
              "type")

    def report(self):
        for screen, lines in self.internal.items():
            kinds = sorted({re.sub(r"^\[[^]]*\] '(\S+)'.*", r"\1", line) for line in lines})
            print(f"GTK parts named by type on {screen}: {len(lines)} {kinds}")
        qv.expect(not self.bad, "what a screen reader hears wrong:\n  " + "\n  ".join(self.bad))


def test_onboarding_pages_are_heard_by_name():
    with FakeFeed() as feed:
        fresh_settings(feed)
        with qv.App() as app:
            app.resize(1180, 780)
            hearing = Hearing(app)
            for page in range(len(TITLES)):
                qv.wait_until(lambda: app.find_all("label", TITLES[page]), what=f"page {page + 1}")
                hearing.listen(f"onboarding page {page + 1}")
                if page + 1 < len(TITLES):
                    app.click(app.find("push button", "Continue"))
            hearing.report()


def go_to(app, title, hearing):
    """Shows a destination through the row of destinations, or in a narrow window through the
    selector's popover (which is heard too)."""
    selectors = app.find_all("push button", re.compile(r"^Destination: "))
    if not selectors:
        app.click(app.find("push button", title))
        wait_for_destination(app, title)
        return
    selector = selectors[0]
    app.click(selector)
    qv.wait_until(lambda: qv.is_expanded(selector), what="the destination selector open")
    if "destination selector" not in hearing.internal:
        hearing.listen("destination selector")
    # The popover lies over the shell, so its rows come last in the tree.
    app.click([b for b in app.find_all("push button") if qv.name(b) == title][-1])
    app.find("push button", "Destination: " + title)
    app.key("Escape")
    qv.wait_until(lambda: not qv.is_expanded(app.find("push button", "Destination: " + title)),
                  what="the destination selector closed")


def hear_alert(app, hearing, heading, screen):
    """Listens to the alert of that heading and answers it with Escape."""
    alert = app.dialog(heading, timeout=20)
    qv.wait_until(lambda: app.find_all("push button", within=alert), what="its buttons")
    hearing.listen(screen, alert)
    app.key("Escape")
    qv.wait_until(lambda: all(qv.name(w) != heading or "visible" not in qv.states(w)
                              for w in qv.children(app.accessible)),
                  what=f"the alert {heading!r} closed")


def walk_screens_sheets_and_popovers(width, height):
    with FakeFeed() as feed:
        settings = three_sites()
        settings["updateFeedURL"] = feed.feed_url
        qv.write_settings(settings)
        with qv.App() as app:
            hear_every_screen(app, width, height)


def hear_every_screen(app, width, height):
    app.resize(width, height)
    hearing = Hearing(app)
    for title in DESTINATIONS:
        go_to(app, title, hearing)
        hearing.listen(title)

    # The top bar's popovers.
    for control in [re.compile(r"^Project: "), re.compile(r"^Model: "),
                    re.compile(r"^Agent status: "), "More actions"]:
        button = app.find("push button", control)
        app.click(button)
        qv.wait_until(lambda: qv.is_expanded(button), what=f"{qv.name(button)} open")
        hearing.listen(f"popover of {qv.name(button)}")
        app.key("Escape")
        qv.wait_until(lambda: not qv.is_expanded(button), what=f"{qv.name(button)} closed")

    app.ctrl("k")
    hearing.listen("command palette", app.frame("Command Palette"))
    app.key("Escape")
    app.gone("Command Palette")

    go_to(app, "Sites", hearing)
    app.click(app.find("push button", "Add Website"))
    hearing.listen("Add Website", app.frame("Add Website"))
    app.key("Escape")
    app.gone("Add Website")

    app.click(app.find("push button", "More actions"))
    app.click(app.find("push button", "Check for Updates\u2026"))
    hear_alert(app, hearing, "You're up to date", "an alert")

    hearing.report()


def test_every_screen_sheet_and_popover_is_heard_by_name():
    walk_screens_sheets_and_popovers(1600, 1000)


def test_every_screen_is_heard_by_name_in_a_small_window():
    walk_screens_sheets_and_popovers(1180, 780)


def test_settings_tabs_are_heard_by_name():
    qv.write_settings(three_sites())
    with qv.App() as app:
        app.resize(1600, 1000)
        hearing = Hearing(app)
        window = open_settings(app)
        for tab in TABS:
            if tab != "GitHub":
                choose_tab(app, window, tab)
            hearing.listen(f"settings {tab}", window)
        hearing.report()


def test_a_run_its_review_sheet_and_saved_chats_are_heard_by_name():
    model = FakeModel(replies=[
        FakeModel.tool("write_file", path="index.html", content="<h1>Orchard Farm</h1>\n",
                       message="Rename the title"),
        "The new title is staged."])
    chat_world(model)
    files = {("octo", "orchard"): {"index.html": "<h1>Orchard</h1>\n"}}
    with FakeGitHub(files=files) as github, \
            qv.App(env={"QV_GITHUB_API_URL": github.url}) as app:
        app.resize(1600, 1000)
        hearing = Hearing(app)
        say(app, "Rename the site")
        app.find("label", "1 change ready to review", timeout=20)
        # The sheet opens by itself on the first staged change, in both of its layouts.
        sheet = app.frame("index.html")
        app.find("label", "Modified", within=sheet)
        hearing.listen("review sheet", sheet)
        app.click(app.find("push button", "Side by side", within=sheet))
        hearing.listen("review sheet side by side", sheet)
        app.key("Escape")
        app.gone("index.html")
        app.find("label", "The new title is staged.", timeout=20)
        hearing.listen("Agent after a run")

        # New chat asks before the staged change goes.
        app.click(app.find("push button", "New change"))
        hear_alert(app, hearing, "Discard 1 staged change?", "the question before a new chat")
        app.find("label", "1 change ready to review")

        app.click(app.find("push button", "More actions"))
        app.click(app.find("push button", "Saved chats"))
        hearing.listen("saved chats", app.frame("Conversations"))
        app.key("Escape")
        app.gone("Conversations")
        hearing.report()


def test_a_site_cards_live_preview_is_heard_by_its_site():
    with FakeSite() as page:
        qv.write_settings(site_settings(page.url + "/"))
        qv.write_preferences({"shell.destination": "Sites"})
        with qv.App(env=WEBKIT) as app:
            app.resize(1600, 1000)
            hearing = Hearing(app)
            preview = app.find("push button", "Open Acme in Preview", timeout=30)
            # Once the page is drawn, its likeness stands in the card.
            qv.wait_until(lambda: not app.find_all("animation", within=preview), timeout=60,
                          what="the card's page loaded")
            hearing.listen("Sites with a live preview")
            hearing.report()


def test_the_preview_panels_audit_and_debug_brief_are_heard_by_name():
    with FakeSite() as page:
        qv.write_settings(site_settings(page.url + "/"))
        qv.write_preferences({"shell.destination": "Preview"})
        with qv.App(env=WEBKIT) as app:
            app.resize(1600, 1000)
            hearing = Hearing(app)
            badges = control(app, "Open console issues")
            qv.wait_until(lambda: "2" in labels_in_order(badges), timeout=60,
                          what="an error badge reading 2")
            app.press(control(app, "Inspector"))
            app.find("label", "first failure")
            hearing.listen("Preview with its inspector")

            app.press(control(app, "Audit"))
            audit = app.frame("Site Audit", timeout=30)
            hearing.listen("site audit", audit)
            app.press(app.find("push button", "Fix with AI", within=audit))
            app.gone("Site Audit")

            app.press(app.find("push button", "Preview"))
            badges = control(app, "Open console issues")
            qv.wait_until(lambda: "2" in labels_in_order(badges), timeout=60,
                          what="the page reloaded with its two errors")
            brief = open_debug_brief(app)
            hearing.listen("debug brief", brief)
            hearing.report()
