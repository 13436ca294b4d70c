"""Reviewing staged changes: the pending-changes bar, the review sheet and its layouts, approving
and discarding, the execution rail, and the saved conversations sheet."""

import json
import uuid

import qv_e2e as qv
from fakes import FakeGitHub, FakeModel, Gate
from test_chat import PLACEHOLDER, calm_desktop, chat_world, say



def files():
    return {("octo", "orchard"): {"index.html": "<h1>Orchard</h1>\n<p>Fresh apples.</p>\n",
                                  "about.html": "<p>About us</p>\n"}}


def chosen(node):
    return bool({"checked", "pressed", "selected"} & set(qv.states(node)))


class HeldGitHub(FakeGitHub):
    """Holds each commit of the paths in `held` until `release()`, so that a second click lands
    while the first approval is still at work."""

    def __init__(self, held=(), **options):
        self.held = set(held)
        self._released = Gate(held=True)
        super().__init__(**options)

    def release(self):
        self._released.release()

    def handle(self, request):
        if request.method == "PUT" and any(request.path.endswith("/" + p) for p in self.held):
            self._released.wait()
        return super().handle(request)

    def close(self):
        self.release()
        super().close()


def write_tool(path, content, message):
    return FakeModel.tool("write_file", path=path, content=content, message=message)


def puts(github, path):
    return github.requests_to("PUT", "/repos/octo/orchard/contents/" + path)


def test_a_staged_change_is_reviewed_and_committed():
    model = FakeModel(replies=[write_tool("index.html", "<h1>Orchard Farm</h1>\n<p>Fresh apples.</p>\n",
                                          "Rename the title"),
                               "The new title is staged."])
    chat_world(model)
    with FakeGitHub(files=files()) as github, \
            qv.App(env={"QV_GITHUB_API_URL": github.url}) as app:
        app.resize(1100, 900)
        say(app, "Rename the site")
        app.find("label", "1 change ready to review", timeout=20)
        # The sheet opens by itself on the first staged change.
        sheet = app.frame("index.html")
        app.find("label", "Modified", within=sheet)
        app.key("Escape")
        app.gone("index.html")
        app.click(app.find("push button", "index.html"))
        sheet = app.frame("index.html")
        app.lint(within=sheet)
        app.click(app.find("push button", "Side by side", within=sheet))
        qv.wait_until(lambda: chosen(app.find("push button", "Side by side", within=sheet)),
                      what="side by side chosen")
        app.click(app.find("push button", "Unified", within=sheet))
        qv.wait_until(lambda: chosen(app.find("push button", "Unified", within=sheet)),
                      what="unified chosen")
        app.click(app.find("push button", "Approve & Commit", within=sheet))
        app.gone("index.html")
        app.absent("label", "1 change ready to review")
        app.find("label", "The new title is staged.", timeout=20)
        commits = puts(github, "index.html")
        qv.expect(len(commits) == 1, f"one commit: {commits}")
        body = commits[0].json()
        qv.expect(body.get("sha") == "0" * 40 and body.get("message") == "Rename the title",
                  f"the commit carries the file's sha and the message: {body}")
        qv.expect(github.files[("octo", "orchard")]["index.html"].startswith("<h1>Orchard Farm"),
                  "the new text reached the repository")


class HeldTurnModel(FakeModel):
    """Holds its `turn`-th reply (counted from 1) until `release_turn()`."""

    def __init__(self, turn, replies):
        self.turn = turn
        self.calls = 0
        self.turn_gate = Gate(held=True)
        super().__init__(replies=replies)

    def release_turn(self):
        self.turn_gate.release()

    def _stream(self, reply):
        with self._lock:
            self.calls += 1
            number = self.calls
        if number == self.turn and not self.turn_gate.wait():
            return
        yield from super()._stream(reply)

    def close(self):
        self.turn_gate.close()
        super().close()


def test_the_sheet_follows_a_rewrite_and_commits_what_it_shows():
    # "Write, then fix": the sheet opens on the first version; the agent's second write of the
    # same file replaces what the sheet shows, and approving commits the version on screen.
    model = HeldTurnModel(2, replies=[write_tool("index.html", "<h1>One</h1>\n", "First try"),
                                      write_tool("index.html", "<h1>Two</h1>\n<p>Fixed.</p>\n",
                                                 "Fixed"),
                                      "Written, then fixed."])
    chat_world(model)
    with FakeGitHub(files=files()) as github, \
            qv.App(env={"QV_GITHUB_API_URL": github.url}) as app:
        app.resize(1100, 900)
        say(app, "Write the title, then fix it")
        sheet = app.frame("index.html", timeout=20)
        app.find("label", "+1", within=sheet)
        model.release_turn()
        app.find("label", "Written, then fixed.", timeout=20)
        app.find("label", "+2", within=sheet, timeout=20)
        app.click(app.find("push button", "Approve & Commit", within=sheet))
        app.gone("index.html")
        app.absent("label", "1 change ready to review")
        commits = puts(github, "index.html")
        qv.expect(len(commits) == 1, f"one commit: {commits}")
        body = commits[0].json()
        qv.expect(body.get("message") == "Fixed", f"the later version's message: {body}")
        qv.expect(github.files[("octo", "orchard")]["index.html"] == "<h1>Two</h1>\n<p>Fixed.</p>\n",
                  "the version on screen reached the repository")


def test_approve_all_leaves_a_change_rewritten_meanwhile_and_says_why():
    # Approve All is pressed while the run goes on; its first commit is on its way when the agent
    # rewrites the second file. The version the user approved is gone, so nothing of that file is
    # committed: the new version stays staged and the window says why.
    model = HeldTurnModel(3, replies=[write_tool("index.html", "<h1>New</h1>\n", "Title"),
                                      write_tool("about.html", "<p>About v1</p>\n", "About"),
                                      write_tool("about.html", "<p>About v2</p>\n", "About again"),
                                      "Both pages are staged."])
    chat_world(model)
    with HeldGitHub(held=["index.html"], files=files()) as github, \
            qv.App(env={"QV_GITHUB_API_URL": github.url}) as app:
        app.resize(1100, 900)
        say(app, "Update both pages")
        app.find("label", "2 changes ready to review", timeout=20)
        app.frame("index.html")
        app.key("Escape")
        app.gone("index.html")
        app.press(app.find("push button", "Approve All"))
        qv.wait_until(lambda: puts(github, "index.html"), what="the first commit at the server")
        model.release_turn()
        app.find("label", "Both pages are staged.", timeout=20)
        github.release()
        app.find("label", "1 change ready to review", timeout=20)
        app.find("label", "The agent changed about.html again after you reviewed it, so nothing "
                          "was committed. Review the new version.", timeout=20)
        qv.expect(len(puts(github, "index.html")) == 1, f"{puts(github, 'index.html')}")
        qv.expect(not puts(github, "about.html"), f"nothing of about.html: {puts(github, 'about.html')}")
        app.click(app.find("push button", "about.html"))
        sheet = app.frame("about.html")
        app.click(app.find("push button", "Approve & Commit", within=sheet))
        app.gone("about.html")
        qv.wait_until(lambda: puts(github, "about.html"), what="the commit of the new version")
        qv.expect(puts(github, "about.html")[0].json().get("message") == "About again",
                  "the version reviewed then is the one committed")


def test_approve_all_twice_with_one_refused():
    model = FakeModel(replies=[write_tool("index.html", "<h1>New</h1>\n", "Title"),
                               write_tool("about.html", "<p>About the orchard</p>\n", "About"),
                               "Two changes are staged."])
    chat_world(model)
    with HeldGitHub(held=["index.html"], files=files()) as github, \
            qv.App(env={"QV_GITHUB_API_URL": github.url}) as app:
        github.route("PUT", "/repos/octo/orchard/contents/about.html", 409,
                     {"message": "about.html does not match"})
        app.resize(1100, 900)
        say(app, "Update both pages")
        app.find("label", "Two changes are staged.", timeout=20)
        app.find("label", "2 changes ready to review")
        app.frame("index.html")
        app.key("Escape")
        app.gone("index.html")
        approve = app.find("push button", "Approve All")
        app.press(approve)
        qv.wait_until(lambda: puts(github, "index.html"), what="the first commit at the server")
        app.press(approve)
        github.release()
        app.find("label", "1 change ready to review", timeout=20)
        qv.expect(len(puts(github, "index.html")) == 1, f"{puts(github, 'index.html')}")
        qv.expect(len(puts(github, "about.html")) == 1, f"{puts(github, 'about.html')}")
        # The refused change keeps its chip, and the error shows.
        app.find("push button", "about.html")
        app.absent("push button", "index.html")
        app.find("push button", "Dismiss error")


def test_discard_commits_nothing():
    model = FakeModel(replies=[write_tool("about.html", "<p>Gone</p>\n", "About"), "Staged."])
    chat_world(model)
    with FakeGitHub(files=files()) as github, \
            qv.App(env={"QV_GITHUB_API_URL": github.url}) as app:
        app.resize(1100, 900)
        say(app, "Change the about page")
        sheet = app.frame("about.html", timeout=20)
        app.click(app.find("push button", "Discard", within=sheet))
        app.gone("about.html")
        app.absent("label", "1 change ready to review")
        app.find("label", "Staged.", timeout=20)
        qv.expect(not github.requests_to("PUT", "/"), "nothing was committed")


def test_rail_on_a_wide_pane_opens_the_review():
    model = FakeModel(replies=[write_tool("about.html", "<p>New about</p>\n", "About"), "Staged."])
    chat_world(model, preferences={"workspace.previewVisible": "false"})
    with FakeGitHub(files=files()) as github, \
            qv.App(env={"QV_GITHUB_API_URL": github.url}) as app:
        app.resize(1500, 900)
        say(app, "Change the about page")
        app.frame("about.html", timeout=20)
        app.key("Escape")
        app.gone("about.html")
        app.find(None, "Agent execution activity")
        app.find(None, "1 changes awaiting approval")
        app.click(app.find("push button", "Review about.html"))
        app.frame("about.html")


def conversation(title, site_id, texts, updated):
    messages = []
    for index, text in enumerate(texts):
        messages.append({"id": str(uuid.uuid4()).upper(),
                         "role": "user" if index % 2 == 0 else "assistant",
                         "text": text, "toolEvents": [], "attachments": [],
                         "date": updated - 10 + index})
    return {"id": str(uuid.uuid4()).upper(), "workspaceID": site_id, "title": title,
            "messages": messages, "updatedAt": updated}


def read_conversations():
    path = qv.data_dir() / "conversations.json"
    return json.loads(path.read_text()) if path.exists() else []


def row_of(app, title, within):
    """The row holding a conversation's title: its nearest ancestor with a delete button."""
    node = app.find("label", title, within=within)
    while node is not None and not qv.find_all(node, "push button", "Delete conversation"):
        node = node.parent
    qv.expect(node is not None, f"a row for {title!r}")
    return node


def open_saved_chats(app):
    app.click(app.find("push button", "More actions"))
    app.click(app.find("push button", "Saved chats"))
    return app.frame("Conversations")


def test_saved_chats_open_rename_and_delete():
    model = FakeModel(replies=[])
    calm_desktop()
    orchard = qv.site("Orchard", "octo", "orchard")
    grove = qv.site("Grove", "octo", "grove")
    qv.write_settings({"workspaces": [orchard, grove], "activeWorkspaceID": orchard["id"],
                       "providerID": "custom", "customBaseURL": model.base_url,
                       "customModel": "fake"})
    qv.store_secret("apikey.custom", "sk-e2e")
    qv.store_secret("github.token", "ghp_e2e_token")
    qv.write_preferences({"shell.destination": "Agent"})
    now = 800_000_000
    saved = [conversation("Orchard hero", orchard["id"], ["Make the hero taller", "Done."], now),
             conversation("Grove menu", grove["id"], ["Fix the grove menu", "Fixed."], now - 100),
             conversation("Orchard footer", orchard["id"], ["Tidy the footer", "Tidied."], now - 200)]
    qv.data_dir().mkdir(parents=True, exist_ok=True)
    (qv.data_dir() / "conversations.json").write_text(json.dumps(saved))
    with FakeGitHub(files=files()) as github, \
            qv.App(env={"QV_GITHUB_API_URL": github.url}) as app:
        app.resize(1100, 900)
        sheet = open_saved_chats(app)
        app.find("label", "Orchard hero", within=sheet)
        app.absent("label", "Grove menu", within=sheet)
        app.lint(within=sheet)
        app.click(app.find("check box", "All sites", within=sheet))
        row = row_of(app, "Grove menu", sheet)
        app.click(app.find("push button", "Open", within=row))
        app.gone("Conversations")
        app.find("label", "Fix the grove menu")

        sheet = open_saved_chats(app)
        row = row_of(app, "Orchard footer", sheet)
        app.click(app.find("push button", "Rename conversation", within=row))
        title = app.find("text", "Title", within=sheet)
        app.set_text(title, "  Footer links ")
        app.key("Return")
        app.find("label", "Footer links", within=sheet)
        row = row_of(app, "Orchard hero", sheet)
        app.click(app.find("push button", "Delete conversation", within=row))
        app.absent("label", "Orchard hero", within=sheet)
        qv.wait_until(lambda: sorted(c["title"] for c in read_conversations()) ==
                      ["Footer links", "Grove menu"],
                      what="the file rewritten with the rename and without the deleted one")
        app.click(app.find("push button", "Close", within=sheet))
        app.gone("Conversations")

