"""The window's shell: destinations, the top bar and its popovers, the command palette."""

import re
import uuid

import qv_e2e as qv
from fakes import BridgeClient, FakeFeed, FakeGitHub, FakeModel

DESTINATIONS = ["Command Center", "Sites", "Agent", "Preview", "History"]


def three_sites(extra=0):
    """Three sites (more with `extra`), of which only the first is ready: its account's token
    is in the keyring, and no default token is."""
    account = str(uuid.uuid4()).upper()
    sites = [
        qv.site("Harbor Lights", "octo", "harbor", credential=account),
        qv.site("Orchard", "octo", "orchard", tech_stack="hugo"),
        qv.site("Paper Trail", "octo", "paper-trail", tech_stack="astro"),
    ]
    sites += [qv.site(f"Extra {i + 1}", "octo", f"extra-{i + 1}") for i in range(extra)]
    qv.store_secret("github." + account, "ghp_e2e_token")
    return {
        "workspaces": sites,
        "activeWorkspaceID": sites[0]["id"],
        "githubAccounts": [{"id": account, "label": "Work"}],
    }


def selected_destination(app):
    for title in DESTINATIONS:
        buttons = app.find_all("push button", title)
        if buttons and qv.is_selected(buttons[0]):
            return title
    return None


def wait_for_destination(app, title):
    """The row (wide) or the selector (narrow) names the shown destination."""
    def shown():
        if selected_destination(app) == title:
            return True
        return bool(app.find_all("push button", "Destination: " + title))
    qv.wait_until(shown, what=f"{title} shown")


def test_destinations_by_pointer():
    qv.write_settings(three_sites())
    with qv.App() as app:
        app.resize(1500, 900)
        for title in ["Sites", "History", "Agent", "Preview", "Command Center", "Sites"]:
            app.click(app.find("push button", title))
            qv.wait_until(lambda: selected_destination(app) == title, what=f"{title} selected")
            # Only the shown destination's screen exists (a screen not built yet shows its
            # placeholder, which names it).
            others = [o for o in DESTINATIONS
                      if o != title and app.find_all("label", f"{o} is coming next")]
            qv.expect(not others, f"screens of {others} still shown beside {title}")
        app.lint()
    qv.expect(qv.read_preferences().get("shell.destination") == "Sites",
              f"stored destination: {qv.read_preferences()}")

    # The next launch reopens the last destination.
    with qv.App() as app:
        app.resize(1500, 900)
        qv.wait_until(lambda: selected_destination(app) == "Sites", what="Sites reopened")


def test_stored_destination_in_the_wrong_case_opens_the_command_center():
    qv.write_settings(three_sites())
    qv.write_preferences({"shell.destination": "history"})
    with qv.App() as app:
        app.resize(1500, 900)
        qv.wait_until(lambda: selected_destination(app) == "Command Center",
                      what="the command center for a stored 'history'")


def test_destinations_by_keyboard_and_the_palette():
    qv.write_settings(three_sites())
    with qv.App() as app:
        app.resize(1500, 900)
        app.ctrl("k")
        palette = app.frame("Command Palette")
        app.lint(within=palette)
        app.type("hist")
        row = app.find("push button", "Go to History", within=palette)
        qv.wait_until(lambda: qv.is_selected(row), what="the only match highlighted")
        # One row: Down and Up wrap onto it again.
        app.key("Down")
        app.key("Up")
        qv.expect(qv.is_selected(row), "the highlight left the only row")
        app.key("Return")
        app.gone("Command Palette")
        qv.wait_until(lambda: selected_destination(app) == "History", what="History shown")

        # Escape closes the palette without running anything.
        app.ctrl("k")
        palette = app.frame("Command Palette")
        app.type("sites")
        app.key("Escape")
        app.gone("Command Palette")
        qv.expect(selected_destination(app) == "History", "Escape ran an entry")

        # Tab reaches a destination button; Space presses it.
        sites = app.find("push button", "Sites")
        for _ in range(40):
            if qv.is_focused(sites):
                break
            app.key("Tab")
        qv.expect(qv.is_focused(sites), "Tab never reached the Sites button")
        app.key("space")
        qv.wait_until(lambda: selected_destination(app) == "Sites", what="Sites by Space")


def test_project_popover_with_nine_sites_focuses_its_search():
    qv.write_settings(three_sites(extra=6))
    with qv.App() as app:
        app.resize(1500, 900)
        trigger = app.find("push button", re.compile(r"^Project: Harbor Lights"))
        app.click(trigger)
        search = app.find("text", "Search projects")
        qv.wait_until(lambda: qv.is_focused(search), what="the search field focused")
        app.lint()
        app.type("orch")
        app.find("push button", "Orchard")
        qv.wait_until(lambda: not app.find_all("push button", "Paper Trail"), what="filtered")
        app.click(app.find("push button", "Orchard"))
        qv.wait_until(lambda: app.find_all("push button", re.compile(r"^Project: Orchard")),
                      what="Orchard active")
        qv.wait_until(lambda: qv.read_settings()["activeWorkspaceID"] ==
                      qv.read_settings()["workspaces"][1]["id"], what="the choice saved")
        # Open again and close with Escape: the focus returns to the control.
        trigger = app.find("push button", re.compile(r"^Project: Orchard"))
        app.click(trigger)
        app.find("text", "Search projects")
        app.key("Escape")
        app.absent("text", "Search projects")
        qv.wait_until(lambda: qv.is_focused(app.find("push button",
                                                     re.compile(r"^Project: Orchard"))),
                      what="the focus back on the project control")


def test_model_popover_writes_the_choice():
    settings = three_sites()
    settings.update({"providerID": "openai"})
    qv.write_settings(settings)
    qv.store_secret("apikey.anthropic", "sk-ant-e2e")
    with qv.App() as app:
        app.resize(1500, 900)
        trigger = app.find("push button", re.compile(r"^Model: "))
        app.click(trigger)
        choice = app.find("push button", "Claude")
        app.lint()
        app.click(choice)
        qv.wait_until(lambda: qv.read_settings().get("providerID") == "anthropic",
                      what="settings.json to name the new provider")
        qv.wait_until(lambda: app.find_all("push button", re.compile(r"^Model: Claude")),
                      what="the control to name the new provider")
        app.click(app.find("push button", re.compile(r"^Model: ")))
        app.find("push button", re.compile(r"^Default"))
        app.key("Escape")
        app.absent("push button", re.compile(r"^Default"))
        qv.wait_until(lambda: qv.is_focused(app.find("push button", re.compile(r"^Model: "))),
                      what="the focus back on the model control")


def test_status_follows_a_bridge_run_and_leads_to_review():
    settings = three_sites()
    with FakeGitHub(files={("octo", "harbor"): {"index.html": "<h1>Hi</h1>"}}) as github, \
            FakeModel(replies=[FakeModel.tool("write_file", path="about.html",
                                              content="<h1>About</h1>",
                                              message="Add an about page"),
                               "I staged the about page."]) as model:
        settings.update({"providerID": "custom", "customBaseURL": model.base_url,
                         "customModel": "fake-model", "localBridgeEnabled": True})
        qv.write_settings(settings)
        # A screen that asks nothing of the model, so that the scripted replies go to the run.
        qv.write_preferences({"shell.destination": "History"})
        qv.store_secret("apikey.custom", "sk-e2e")
        with qv.App(env={"QV_GITHUB_API_URL": github.url}) as app:
            app.resize(1500, 900)
            bridge = BridgeClient()
            qv.wait_until(bridge.ready, what="the bridge files")
            model.hold()
            run = bridge.use_in_background("Harbor Lights", "Add an about page")
            qv.wait_until(model.streaming.is_set, timeout=30, what="the model to be asked")
            working = app.find("push button", "Agent status: Working", timeout=20)
            app.click(working)
            app.find("label", "Working", within=app.window)
            details = re.compile(r"^(Operations|No operation details yet\.)$")
            app.find("label", details)
            app.key("Escape")
            app.absent("label", details)
            qv.wait_until(lambda: qv.is_focused(app.find("push button",
                                                         "Agent status: Working")),
                          what="the focus back on the status control")
            model.release()
            run["thread"].join(timeout=90)
            qv.expect("reply" in run, f"the bridge run did not answer: {run}")
            qv.expect(run["reply"].get("staged") == 1, f"bridge reply: {run['reply']}")
            status = app.find("push button", "Agent status: Reviewing", timeout=20)
            app.click(status)
            app.click(app.find("push button", "Review 1 staged change"))
            qv.wait_until(lambda: selected_destination(app) == "Agent", what="the agent shown")


def test_navigation_popover_at_1100():
    qv.write_settings(three_sites())
    with qv.App() as app:
        app.resize(1100, 900)
        selector = app.find("push button", "Destination: Command Center")
        app.click(selector)
        qv.wait_until(lambda: qv.is_expanded(app.find("push button",
                                                      "Destination: Command Center")),
                      what="the selector expanded")
        # The popover lies over the shell, so its rows come last in the tree (a screen may have
        # buttons named like a destination too).
        rows = [qv.name(b) for b in app.find_all("push button")
                if qv.name(b) in DESTINATIONS][-len(DESTINATIONS):]
        qv.expect(rows == DESTINATIONS, f"navigation rows: {rows}")
        app.lint()
        app.click(app.find("push button", "History"))
        app.find("push button", "Destination: History")
        app.click(app.find("push button", "Destination: History"))
        app.find("push button", "Sites")
        app.key("Escape")
        app.absent("push button", "Sites")
        qv.wait_until(lambda: qv.is_focused(app.find("push button", "Destination: History")),
                      what="the focus back on the selector")


def test_overflow_checks_for_updates():
    with FakeFeed() as feed:
        settings = three_sites()
        settings["updateFeedURL"] = feed.feed_url
        qv.write_settings(settings)
        with qv.App() as app:
            app.resize(1500, 900)
            # Escape closes the menu, with the focus back on its button.
            app.click(app.find("push button", "More actions"))
            app.find("push button", "Settings\u2026")
            app.lint()
            app.key("Escape")
            app.absent("push button", "Settings\u2026")
            qv.wait_until(lambda: qv.is_focused(app.find("push button", "More actions")),
                          what="the focus back on More actions")

            app.click(app.find("push button", "More actions"))
            app.click(app.find("push button", "Check for Updates\u2026"))
            dialog = app.dialog("You're up to date", timeout=20)
            qv.expect(app.find_all("label", re.compile(r"is the latest release"), within=dialog),
                      "the up-to-date message")
            app.key("Escape")
            qv.wait_until(lambda: all(qv.name(w) != "You're up to date"
                                      for w in qv.children(app.accessible)),
                          what="the alert closed")


def check_the_bar_at_each_width(destination):
    """Row or selector, labels, layout controls and the menu's preview row at the five widths."""
    qv.write_settings(three_sites())
    cases = [
        # width, row shown, status label, agent layout controls, primary label
        (1500, True, True, "group", True),
        (1260, True, True, "group", False),
        (1100, False, True, "toggle", False),
        (900, False, True, None, False),
        (780, False, False, None, False),
    ]
    with qv.App() as app:
        app.resize(1500, 900)
        app.click(app.find("push button", destination))
        for width, row, status_label, controls, primary_label in cases:
            app.resize(width, 900)
            what = f"{destination} at {width}"
            if row:
                qv.wait_until(lambda: selected_destination(app) == destination,
                              what=f"the row, {what}")
                qv.expect(not app.find_all("push button", re.compile("^Destination: ")),
                          f"a selector beside the row, {what}")
            else:
                app.find("push button", "Destination: " + destination)
                qv.expect(not app.find_all("push button", "History"), f"a row, {what}")
            status = app.find("push button", re.compile("^Agent status: "))
            labels = [qv.text_of(n) for n in qv.find_all(status, "label")]
            qv.expect(("Ready" in labels) == status_label, f"status label {labels}, {what}")
            group = bool(app.find_all("push button", "Conversation only"))
            toggle = bool(app.find_all("push button", re.compile(r"^(Hide|Show) live preview$")))
            expected = controls if destination == "Agent" else None
            qv.expect(group == (expected == "group") and toggle == (expected == "toggle"),
                      f"layout controls group={group} toggle={toggle}, {what}")
            primary = app.find("push button", "New change")
            labels = [qv.text_of(n) for n in qv.find_all(primary, "label")]
            qv.expect(("New" in labels) == primary_label, f"primary label {labels}, {what}")
            # The overflow menu carries the preview switch only on the agent below 1024.
            switch = re.compile(r"^(Hide|Show) live preview$")
            before = len(app.find_all("push button", switch))
            app.click(app.find("push button", "More actions"))
            app.find("push button", "Saved chats", what=f"the menu open, {what}")
            preview_row = len(app.find_all("push button", switch)) > before
            qv.expect(preview_row == (destination == "Agent" and width < 1024),
                      f"preview row in the menu, {what}")
            app.key("Escape")
            app.absent("push button", "Saved chats")
            app.lint()


def test_the_bar_at_each_width_on_the_agent():
    check_the_bar_at_each_width("Agent")


def test_the_bar_at_each_width_on_the_command_center():
    check_the_bar_at_each_width("Command Center")
