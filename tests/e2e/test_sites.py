"""The site list: adding a site, the checks before saving, a card's sheets and actions."""

import re
import subprocess
import uuid

import qv_e2e as qv
from fakes import FakeGitHub, FakeService

MENU_ROLES = ("menu item", "check menu item", "radio menu item")


class FakeSite(FakeService):
    """A live page and its host's deploy hooks on the loopback: "/" is the page, POST "/hook"
    rebuilds, POST "/missing" is a hook the host no longer knows."""

    def handle(self, request):
        if request.method == "POST" and request.path == "/hook":
            return 200, {"Content-Type": "application/json"}, '{"ok":true}'
        if request.method == "GET" and request.path.startswith("/"):
            if request.path != "/missing":
                return 200, {"Content-Type": "text/html"}, "<h1>Orchard</h1>"
        return 404, {"Content-Type": "text/plain"}, "not found"


def keyring_items():
    """Everything the program keeps in the keyring, secrets included (never printed)."""
    done = subprocess.run(["secret-tool", "search", "--all", "service", qv.APP_ID],
                          capture_output=True, timeout=20)
    return sorted(done.stdout.decode().split("\n\n"))


def menu_item(app, title, within=None, timeout=qv.DEFAULT_TIMEOUT):
    # Items of a popover may report no extents of their own: visible is enough to run them.
    return qv.wait_until(
        lambda: next((node for role_name in MENU_ROLES
                      for node in app.find_all(role_name, title, within=within, showing=False)
                      if "visible" in qv.states(node)), None),
        timeout, f"the menu item {title!r}")


def choose(app, menu_button, title, within=None):
    """Opens a menu button and runs one of its items (items sit in a popover surface of their
    own, so they are run through their action rather than a pointer click)."""
    app.click(menu_button)
    try:
        item = menu_item(app, title, within=within, timeout=3)
    except qv.ScenarioError:
        # Under the bare X server of the scenarios, the first pointer click on the window after
        # a sheet has closed opens nothing (the pointer never re-entered it); the button's own
        # action does.
        app.press(qv.children(menu_button)[0])
        item = menu_item(app, title, within=within)
    app.press(item)


def card_actions(app, site_name):
    """The actions menu of the card that shows `site_name` (the top bar may show the name too)."""
    app.find("label", site_name)
    for label in app.find_all("label", site_name):
        node = label
        # Up to the card: the first node above the name whose subtree holds a "Site actions"
        # menu (drawn this instant or not); a subtree with several is the grid, not a card.
        for _ in range(12):
            node = node.parent
            if node is None:
                break
            menus = [m for m in qv.find_all(node, "push button", "Site actions", showing=False)
                     if qv.role(m.parent) != "push button"]
            if len(menus) == 1:
                return menus[0]
            if menus:
                break
    raise qv.ScenarioError(f"no card with the actions menu of {site_name!r}")


def repos_reply(page_url):
    return [
        {"id": 11, "name": "orchard", "full_name": "octo/orchard", "owner": {"login": "octo"},
         "default_branch": "main", "homepage": page_url + "/orchard/", "private": False},
        {"id": 12, "name": "atlas", "full_name": "octo/atlas", "owner": {"login": "octo"},
         "default_branch": "trunk", "private": True},
    ]


def test_add_a_website_from_my_repositories():
    qv.write_settings({"workspaces": []})
    qv.write_preferences({"shell.destination": "Sites"})
    qv.store_secret("github.token", "ghp_e2e_token")
    with FakeSite() as page, FakeGitHub(files={("octo", "orchard"): {}}) as github:
        github.route("GET", "/user/repos", 200, repos_reply(page.url))
        github.route("GET", "/repos/octo/orchard/branches/main", 200, {"name": "main"})
        with qv.App(env={"QV_GITHUB_API_URL": github.url}) as app:
            app.resize(1200, 900)
            app.find("label", "No websites yet")
            app.click(app.find("push button", "Add Website"))
            sheet = app.frame("Add Website")
            row = app.find("push button", re.compile(r", octo/orchard$"), within=sheet)
            app.click(row)
            qv.wait_until(lambda: qv.is_selected(row), what="the picked row selected")
            # The pick filled the manual fields too.
            app.click(app.find("push button", "Manual", within=sheet))
            qv.wait_until(lambda: qv.text_of(app.find("text", "Owner", within=sheet)) == "octo",
                          what="the owner filled in")
            qv.expect(qv.text_of(app.find("text", "Repo", within=sheet)) == "orchard", "repo")
            qv.expect(qv.text_of(app.find("text", "Branch", within=sheet)) == "main", "branch")

            choose(app, app.find(None, re.compile(r"^Deployment: "), within=sheet), "Netlify",
                   within=sheet)
            hook = app.find("password text", "Deploy hook URL (optional)", within=sheet)
            app.set_text(hook, page.url + "/hook")
            app.lint(within=sheet)
            app.click(app.find("push button", "Add Website", within=sheet))
            app.gone("Add Website")
            app.find("label", re.compile(r"orchard$"))
            app.lint()

    settings = qv.read_settings()
    qv.expect(len(settings["workspaces"]) == 1, f"sites: {settings['workspaces']}")
    added = settings["workspaces"][0]
    qv.expect(added["gitOwner"] == "octo" and added["gitRepo"] == "orchard", f"site: {added}")
    qv.expect(added["deployment"] == "Netlify", f"deployment: {added['deployment']}")
    qv.expect(added["deploymentConfig"].get("liveURL") == page.url + "/orchard/",
              f"live URL: {added['deploymentConfig']}")
    qv.expect(settings.get("activeWorkspaceID") == added["id"], "the first site becomes active")
    qv.expect(qv.lookup_secret("deployhook." + added["id"]) == page.url + "/hook",
              "the hook is in the keyring under the new site's id")


def test_refused_values_save_nothing():
    qv.write_settings({"workspaces": []})
    qv.write_preferences({"shell.destination": "Sites"})
    qv.store_secret("github.token", "ghp_e2e_token")
    with FakeGitHub(files={("octo", "orchard"): {}}) as github:
        github.route("GET", "/user/repos", 200, [])
        github.route("GET", "/repos/octo/orchard/branches/nope", 404, {"message": "Branch not found"})
        with qv.App(env={"QV_GITHUB_API_URL": github.url}) as app:
            app.resize(1200, 900)
            before_settings = qv.read_settings()
            before_keyring = keyring_items()
            app.click(app.find("push button", "Add Website"))
            sheet = app.frame("Add Website")
            app.click(app.find("push button", "Manual", within=sheet))
            fields = {name: app.find("text", name, within=sheet)
                      for name in ("Display name", "Owner", "Repo", "Branch")}
            app.set_text(fields["Display name"], "Orchard")
            cases = [
                ({"Owner": "https://gitlab.com/a/b", "Repo": "b", "Branch": "main"}, None,
                 "Type the owner and repository names from github.com/OWNER/REPO — other hosts "
                 "aren't supported."),
                ({"Owner": "octo", "Repo": "orchard", "Branch": "nope"}, None,
                 'Branch "nope" doesn\'t exist in octo/orchard.'),
                ({"Owner": "octo", "Repo": "orchard", "Branch": "main"}, "http://example.com/h",
                 "The deploy hook URL must start with https://."),
            ]
            for values, hook, message in cases:
                for name, value in values.items():
                    app.set_text(fields[name], value)
                if hook is not None:
                    choose(app, app.find(None, re.compile(r"^Deployment: "), within=sheet),
                           "Netlify", within=sheet)
                    app.set_text(app.find("password text", "Deploy hook URL (optional)",
                                          within=sheet), hook)
                app.click(app.find("push button", "Add Website", within=sheet))
                app.find("label", message, within=sheet)
            qv.expect(qv.read_settings() == before_settings, "settings.json changed")
            qv.expect(keyring_items() == before_keyring, "the keyring changed")
            app.click(app.find("push button", "Cancel", within=sheet))
            app.gone("Add Website")
            app.find("label", "No websites yet")


def test_a_cards_memory_deployment_and_delete():
    with FakeSite() as host:
        orchard = qv.site("Orchard", "octo", "orchard", tech_stack="Hugo",
                          live_url=host.url + "/orchard/")
        orchard["deployment"] = "Netlify"
        atlas = qv.site("Atlas", "octo", "atlas")
        qv.write_settings({"workspaces": [orchard, atlas], "activeWorkspaceID": orchard["id"]})
        qv.write_preferences({"shell.destination": "Sites"})
        with qv.App() as app:
            app.resize(1200, 900)

            # Agent memory: saved as typed, shown again on reopening.
            choose(app, card_actions(app, "Orchard"), "Agent memory…")
            sheet = app.frame("Agent memory")
            app.set_text(app.find("text", "Agent memory", within=sheet), "Forms post to /api.")
            app.click(app.find("push button", "Save", within=sheet))
            app.gone("Agent memory")
            choose(app, card_actions(app, "Orchard"), "Agent memory…")
            sheet = app.frame("Agent memory")
            qv.wait_until(lambda: qv.text_of(app.find("text", "Agent memory", within=sheet))
                          == "Forms post to /api.", what="the stored memory")
            app.click(app.find("push button", "Cancel", within=sheet))
            app.gone("Agent memory")

            # Deployment: save a hook, fire it; a hook the host no longer knows fails.
            choose(app, card_actions(app, "Orchard"), "Deployment…")
            sheet = app.frame("Deployment")
            field = app.find("password text", "Deploy hook URL", within=sheet)
            app.set_text(field, host.url + "/hook")
            app.click(app.find("push button", "Save Hook", within=sheet))
            app.click(app.find("push button", "Trigger Deploy", within=sheet))
            app.find("label", "Deploy hook fired — your host is rebuilding now.", within=sheet)
            posts = host.requests_to("POST", "/hook")
            qv.expect(len(posts) == 1, f"hook posts: {posts}")
            qv.expect(posts[0].headers.get("User-Agent") == "Quorvane",
                      f"user agent: {posts[0].headers.get('User-Agent')}")
            app.set_text(field, host.url + "/missing")
            app.click(app.find("push button", "Save Hook", within=sheet))
            app.absent("label", "Deploy hook fired — your host is rebuilding now.", within=sheet)
            app.click(app.find("push button", "Trigger Deploy", within=sheet))
            app.find("label", "Deploy failed: HTTP 404", within=sheet)
            app.lint(within=sheet)
            app.click(app.find("push button", "Close", within=sheet))
            app.gone("Deployment")

            # Delete: the card goes at once, without a question.
            choose(app, card_actions(app, "Orchard"), "Delete")
            app.absent("label", "Orchard")
            app.find("label", "Atlas")

    settings = qv.read_settings()
    qv.expect([s["name"] for s in settings["workspaces"]] == ["Atlas"], f"sites: {settings}")
    qv.expect(settings.get("activeWorkspaceID") == atlas["id"], "the remaining site is active")
    qv.expect(qv.lookup_secret("deployhook." + orchard["id"]) == host.url + "/missing",
              "deleting a site leaves its hook")


def test_add_website_from_the_palette_on_another_screen():
    qv.write_settings({"workspaces": []})
    qv.write_preferences({"shell.destination": "History"})
    with qv.App() as app:
        app.resize(1200, 900)
        app.ctrl("k")
        palette = app.frame("Command Palette")
        app.type("add website")
        row = app.find("push button", re.compile(r"^Add Website"), within=palette)
        qv.wait_until(lambda: qv.is_selected(row), what="the match highlighted")
        app.key("Return")
        app.frame("Add Website", timeout=20)
        qv.expect(qv.is_selected(app.find("push button", "Sites")), "the sites screen is shown")
