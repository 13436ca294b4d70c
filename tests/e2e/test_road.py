"""A new user's whole road in one sitting: the introduction, a GitHub token, a site, an
Anthropic key, one edit asked of the agent, reviewed and committed, the host's rebuild, the
history, the preview with its audit and debug brief, and a relaunch that remembers it all.
Every service is a stateful fake on the loopback; no typed secret may leak anywhere."""

import base64
import ctypes
import hashlib
import json
import mmap
import os
import pathlib
import re
import time
import urllib.parse

import qv_e2e as qv
from fakes import FakeGitHub, FakeService, Gate
from test_settings import choose_tab, find_field, shows
from test_preview import control
from test_sites import choose

TOKEN = "ghp_roadToken0123456789abcdef"
API_KEY = "sk-ant-road-key-0123456789"
HOOK_SECRET = "hk-road-9f8e7d6c5b4a"
ASK = "Make the heading friendlier"
COMMIT_MESSAGE = "Warmer welcome on the home page"
OLD_PAGE = "<h1>Orchard</h1>\n"
NEW_PAGE = "<h1>Welcome to Orchard</h1>\n"
NOTE = "Cloudflare Pages will redeploy shortly."
WEBKIT = {"WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS": "1"}

PAGE = """<!doctype html><html><head><title>Orchard</title></head>
<body><h1>Orchard</h1><img src="/logo.png">
<script>console.error('road failure'); fetch('/missing.json').catch(function () {});</script>
</body></html>"""


def blob_sha(text):
    return hashlib.sha1(b"blob %d\0%s" % (len(text.encode()), text.encode())).hexdigest()


class RoadGitHub(FakeGitHub):
    """GitHub with state: a file's sha changes when a PUT commits it, and the PUT's commit is
    listed first by the commits endpoint afterwards."""

    def __init__(self, page_url):
        self.page_url = page_url
        super().__init__(files={("octo", "orchard"): {"index.html": OLD_PAGE}})
        self.commits = [{"sha": "1" * 40, "commit": {
            "message": "Start the site",
            "author": {"name": "octo", "date": "2024-05-01T09:00:00Z"}}}]

    def handle(self, request):
        path = urllib.parse.urlsplit(request.path).path
        tree = self.files[("octo", "orchard")]
        if path == "/user":
            return 200, {"Content-Type": "application/json", "X-OAuth-Scopes": "repo"}, \
                json.dumps({"login": "octo", "id": 1})
        if path == "/user/repos":
            return 200, {"Content-Type": "application/json"}, json.dumps([
                {"id": 11, "name": "orchard", "full_name": "octo/orchard",
                 "owner": {"login": "octo"}, "default_branch": "main",
                 "homepage": self.page_url, "private": False}])
        if path == "/repos/octo/orchard/branches/main":
            return 200, {"Content-Type": "application/json"}, json.dumps({"name": "main"})
        prefix = "/repos/octo/orchard/contents/"
        if path.startswith(prefix) and request.method in ("GET", "PUT"):
            file_path = urllib.parse.unquote(path[len(prefix):])
            if request.method == "GET" and file_path in tree:
                text = tree[file_path]
                return 200, {"Content-Type": "application/json"}, json.dumps(
                    {"type": "file", "path": file_path, "sha": blob_sha(text), "size": len(text),
                     "encoding": "base64", "content": base64.b64encode(text.encode()).decode()})
            if request.method == "PUT":
                body = request.json()
                if file_path in tree and body.get("sha") != blob_sha(tree[file_path]):
                    return 409, {"Content-Type": "application/json"}, json.dumps(
                        {"message": "index.html does not match"})
                tree[file_path] = base64.b64decode(body["content"]).decode()
                sha = hashlib.sha1(body["content"].encode()).hexdigest()
                self.commits.insert(0, {"sha": sha, "commit": {
                    "message": body["message"],
                    "author": {"name": "octo", "date": time.strftime("%Y-%m-%dT%H:%M:%SZ",
                                                                     time.gmtime())}}})
                return 201, {"Content-Type": "application/json"}, json.dumps(
                    {"content": {"path": file_path, "sha": blob_sha(tree[file_path])},
                     "commit": {"sha": sha}})
        return super().handle(request)


class RoadHost(FakeService):
    """The live site and its host: the page (one console error, a missing image and a missing
    fetch, both 404) and the deploy hook under a secret path."""

    def handle(self, request):
        path = urllib.parse.urlsplit(request.path).path
        if request.method == "POST" and path == "/hook/" + HOOK_SECRET:
            return 200, {"Content-Type": "application/json"}, '{"ok":true}'
        if request.method == "GET" and path == "/":
            return 200, {"Content-Type": "text/html"}, PAGE
        return 404, {"Content-Type": "text/plain"}, "not found"

    @property
    def hook_url(self):
        return f"{self.url}/hook/{HOOK_SECRET}"


class FakeAnthropic(FakeService):
    """The Anthropic messages API: refuses any key but one (401), then streams scripted replies,
    one per request. A reply is a list of blocks: a text, or ("tool", name, arguments). While
    `hold()` is on, the first text block stops after its first half until `release()`."""

    def __init__(self, key, replies):
        self.key = key
        self.replies = list(replies)
        self._gate = Gate()
        super().__init__()

    def hold(self):
        self._gate.hold()

    def release(self):
        self._gate.release()

    def handle(self, request):
        if urllib.parse.urlsplit(request.path).path != "/v1/messages":
            return super().handle(request)
        if request.headers.get("x-api-key") != self.key:
            return 401, {"Content-Type": "application/json"}, json.dumps(
                {"type": "error", "error": {"type": "authentication_error",
                                            "message": "invalid x-api-key"}})
        with self._lock:
            reply = self.replies.pop(0) if self.replies else ["Done."]
        return 200, {"Content-Type": "text/event-stream"}, self._stream(reply)

    def messages(self):
        return [r for r in self.requests_to("POST", "/v1/messages")
                if r.headers.get("x-api-key") == self.key]

    def _stream(self, blocks):
        def event(kind, value):
            return f"event: {kind}\ndata: {json.dumps({'type': kind, **value})}\n\n"

        yield event("message_start", {"message": {
            "id": "msg_road", "type": "message", "role": "assistant", "content": [],
            "model": "claude-road", "usage": {"input_tokens": 12, "output_tokens": 1}}})
        stop = "end_turn"
        for index, block in enumerate(blocks):
            if isinstance(block, str):
                yield event("content_block_start", {"index": index,
                                                    "content_block": {"type": "text", "text": ""}})
                half = len(block) // 2
                for part in (block[:half], block[half:]):
                    yield event("content_block_delta", {
                        "index": index, "delta": {"type": "text_delta", "text": part}})
                    if part and not self._gate.wait():
                        return
            else:
                _, name, arguments = block
                stop = "tool_use"
                yield event("content_block_start", {"index": index, "content_block": {
                    "type": "tool_use", "id": f"toolu_{index}_{name}", "name": name,
                    "input": {}}})
                text = json.dumps(arguments)
                for part in (text[:5], text[5:]):
                    yield event("content_block_delta", {
                        "index": index, "delta": {"type": "input_json_delta",
                                                  "partial_json": part}})
            yield event("content_block_stop", {"index": index})
        yield event("message_delta", {"delta": {"stop_reason": stop},
                                      "usage": {"output_tokens": 20}})
        yield event("message_stop", {})


# ----------------------------------------------------------------------------- the window

class _ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong),
                ("message_type", ctypes.c_ulong), ("format", ctypes.c_int),
                ("data", ctypes.c_long * 5)]


class _Event(ctypes.Union):
    _fields_ = [("client", _ClientMessage), ("pad", ctypes.c_long * 24)]


def close_window(title):
    """Asks a window to close the way a window manager's close button does (the settings window
    has no close button of its own; the desktop's title bar gives it one)."""
    x11 = qv.x11()
    lib = x11.lib
    lib.XInternAtom.restype = ctypes.c_ulong
    lib.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    lib.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                               ctypes.POINTER(_Event)]
    window = qv.wait_until(lambda: qv._largest_window_titled(title), what=f"the X window {title!r}")
    event = _Event()
    event.client.type = 33  # ClientMessage
    event.client.window = window
    event.client.message_type = lib.XInternAtom(x11.display, b"WM_PROTOCOLS", 0)
    event.client.format = 32
    event.client.data[0] = lib.XInternAtom(x11.display, b"WM_DELETE_WINDOW", 0)
    event.client.data[1] = 0  # CurrentTime
    lib.XSendEvent(x11.display, window, 0, 0, ctypes.byref(event))
    lib.XSync(x11.display, 0)


def open_settings(app):
    """The settings window, opened from the overflow menu, on whichever tab it shows (it keeps
    the last one)."""
    app.click(app.find("push button", "More actions"))
    app.click(app.find("push button", "Settings\u2026"))
    return qv.wait_until(lambda: next((w for w in qv.children(app.accessible)
                                       if qv.role(w) == "frame" and qv.name(w) != "Quorvane"
                                       and "visible" in qv.states(w)), None),
                         20, "the settings window")


def close_settings(app, window):
    close_window(qv.name(window))
    qv.wait_until(lambda: "visible" not in qv.states(window), what="the settings window closed")


def go(app, destination):
    app.press(app.find("push button", destination))
    qv.wait_until(lambda: qv.is_selected(app.find("push button", destination)),
                  what=f"{destination} selected")


def has_review_sheet():
    """Whether this build has the review sheet with "Approve & Commit". Without it the change is
    committed by the auto-commit switch instead, and the review step is left out."""
    with open(os.environ["QV_E2E_PROGRAM"], "rb") as program, \
            mmap.mmap(program.fileno(), 0, access=mmap.ACCESS_READ) as image:
        return image.find(b"Approve & Commit") >= 0


def labels(root):
    return [qv.name(n) or qv.text_of(n) for n in qv.walk(root) if qv.role(n) == "label"]


# ----------------------------------------------------------------------------- secrets

SECRETS = {"the GitHub token": TOKEN, "the API key": API_KEY, "the deploy hook": HOOK_SECRET}


def no_secret_leaked(apps=(), briefs=()):
    """No typed secret in any file under HOME or the runtime folder (the keyring's own files
    aside), in a written brief, in the program's output or on its command line. Names the place,
    never the secret."""
    roots = [pathlib.Path(os.environ["HOME"]), pathlib.Path(os.environ["XDG_RUNTIME_DIR"])]
    files = [p for root in roots for p in root.rglob("*")
             if p.is_file() and not p.is_symlink() and "keyrings" not in p.parts]
    files += [pathlib.Path(b) for b in briefs]
    for what, secret in SECRETS.items():
        needle = secret.encode()
        for path in files:
            try:
                content = path.read_bytes()
            except OSError:
                continue
            qv.expect(needle not in content, f"{what} was written to {path}")
        for app in apps:
            qv.expect(secret not in app.log(), f"{what} is in the program's output")
            if app.process is not None and app.process.poll() is None:
                cmdline = pathlib.Path(f"/proc/{app.process.pid}/cmdline").read_bytes()
                qv.expect(needle not in cmdline, f"{what} is on the program's command line")


# ----------------------------------------------------------------------------- the road

def first_steps(app, github, host, review):
    """Steps 1 to 4: introduction, token, site, provider key."""
    # 1. The introduction, page by page, to "Get Started".
    for title in ("Welcome to Quorvane", "You approve everything", "Your AI, your choice"):
        app.find("label", title, timeout=30)
        app.click(app.find("push button", "Continue"))
    app.find("label", "Made for your computer")
    app.click(app.find("push button", "Get Started"))
    app.find("label", "Connect your first website")

    # 2. A token, verified with GitHub and added as an account.
    settings = open_settings(app)
    qv.expect(qv.name(settings) == "GitHub", f"settings opened on {qv.name(settings)!r}")
    app.set_text(find_field(app, settings, "Label"), "Work")
    app.set_text(find_field(app, settings, "Personal access token"), TOKEN)
    app.click(app.find("push button", "Verify & Add", within=settings))
    shows(app, settings, "Added octo \u2014 full repo access.")
    verified = github.requests_to("GET", "/user")
    qv.expect(verified and verified[-1].headers.get("Authorization") == "Bearer " + TOKEN,
              "the token was not the one verified")
    close_settings(app, settings)

    # 3. A site from the account's repositories, with its page, host and hook.
    app.click(app.find("push button", "Add a Site"))
    qv.wait_until(lambda: qv.is_selected(app.find("push button", "Sites")), what="Sites shown")
    app.find("label", "No websites yet")
    app.click(app.find("push button", "Add Website"))
    sheet = app.frame("Add Website", timeout=20)
    # The sheet starts on the default account, which has no token here: pick the new one
    # (listed by its login).
    choose(app, app.find(None, re.compile(r"^GitHub account: "), within=sheet), "octo", within=sheet)
    row = app.find("push button", re.compile(r", octo/orchard$"), within=sheet, timeout=20)
    app.click(row)
    qv.wait_until(lambda: qv.is_selected(row), what="the repository picked")
    app.set_text(app.find("text", "Live URL (for preview)", within=sheet), host.url + "/")
    choose(app, app.find(None, re.compile(r"^Deployment: "), within=sheet), "Cloudflare Pages",
           within=sheet)
    app.set_text(app.find("password text", "Deploy hook URL (optional)", within=sheet),
                 host.hook_url)
    app.click(app.find("push button", "Add Website", within=sheet))
    app.gone("Add Website")
    app.find("label", re.compile(r"orchard$"))

    # 4. Anthropic with a key; without the review sheet, auto-commit stands in for it.
    settings = open_settings(app)
    choose_tab(app, settings, "AI Provider")
    app.press(app.find("push button", "Claude", within=settings))
    qv.wait_until(lambda: qv.is_selected(app.find("push button", "Claude", within=settings)),
                  what="Claude (Anthropic) chosen")
    app.set_text(app.find("password text", "Anthropic API Key", within=settings), API_KEY)
    app.press(app.find("push button", "Save Key", within=settings))
    qv.wait_until(lambda: qv.lookup_secret("apikey.anthropic") == API_KEY,
                  what="the key in the keyring")
    if not review:
        choose_tab(app, settings, "Behavior")
        app.press(app.find("check box", "Auto-commit (skip the approval step)", within=settings))
        qv.wait_until(lambda: qv.read_settings().get("autoCommit") is True,
                      what="auto-commit saved")
    close_settings(app, settings)


def ask_and_commit(app, model, github, host, review):
    """Steps 5 to 8: the ask, the streamed run, the review and commit, the rebuild, history."""
    # 5. The ask; the first answer is held half-way so the streaming shows.
    go(app, "Agent")
    field = app.find("text", "Describe a change, issue, or goal\u2026")
    model.hold()
    # Typed through EditableText: with no window manager, the keyboard focus does not come back
    # to the main window once the settings window has closed.
    app.set_text(field, ASK)
    app.click(app.find("push button", "Send message"))

    # 6. The transcript grows: the ask, the answer while it streams, the tool rows, the end.
    app.find("label", ASK)
    first_answer = "I'll look at the home page first."
    app.find("label", first_answer[:len(first_answer) // 2], timeout=30)
    qv.expect(not app.find_all("label", first_answer), "the whole answer showed before its end")
    model.release()
    app.find("label", "The heading now welcomes visitors; review it when you like.", timeout=60)
    for row in ("Exploring project", "Reading files", "Editing files"):
        app.find("label", row)
    asked = model.requests_to("POST", "/v1/messages")
    qv.expect(len(asked) == 4 and model.messages() == asked,
              f"model requests (all with the saved key): {asked}")
    reads = github.requests_to("GET", "/repos/octo/orchard/contents")
    qv.expect(reads, "the agent read nothing from the repository")

    # 7. The diff, then "Approve & Commit".
    if review:
        # The pending-changes chip, or the activity rail's row where the window shows the rail.
        app.click(app.find("push button", re.compile(r"^(Review )?index\.html$")))
        sheet = app.frame("index.html", timeout=20)
        app.find("label", NOTE, within=sheet)
        app.find("label", "Modified", within=sheet)
        app.lint(within=sheet)
        app.click(app.find("push button", "Approve & Commit", within=sheet))
        app.gone("index.html", timeout=30)
    else:
        print("the review step is left out: this build has no review sheet")

    # 8. The commit carried the base sha; the hook got one POST; history lists the commit.
    puts = qv.wait_until(lambda: github.requests_to("PUT", "/repos/octo/orchard/contents/"),
                         30, "the commit")
    qv.expect(len(puts) == 1, f"commits made: {puts}")
    body = puts[0].json()
    qv.expect(body.get("sha") == blob_sha(OLD_PAGE), f"base sha: {body.get('sha')}")
    qv.expect(body.get("message") == COMMIT_MESSAGE and body.get("branch") == "main",
              f"commit: {body.get('message')!r} on {body.get('branch')!r}")
    qv.expect(github.files[("octo", "orchard")]["index.html"] == NEW_PAGE, "the new page")
    qv.wait_until(lambda: host.requests_to("POST", "/hook/"), 20, "the deploy hook")
    go(app, "History")
    app.find("push button", re.compile("^" + re.escape(COMMIT_MESSAGE) + ", octo, "), timeout=20)
    app.find("push button", re.compile(r"^Start the site, octo, "))
    qv.expect(len(host.requests_to("POST", "/hook/")) == 1,
              f"hook posts: {host.requests_to('POST', '/hook/')}")


def preview_audit_and_brief(app):
    """Step 9: the preview's console error and 404, the audit's findings, the brief file."""
    go(app, "Preview")
    badges = control(app, "Open console issues")
    qv.wait_until(lambda: "1" in labels(badges), timeout=60, what="one console error")
    app.press(control(app, "Inspector"))
    app.find("label", "road failure")
    app.press(control(app, "Network"))
    app.find("label", re.compile(r"missing\.json"), timeout=20)
    app.find("label", "404")

    app.press(control(app, "Audit"))
    audit = app.frame("Site Audit", timeout=30)
    app.find("label", re.compile(r"alt", re.I), within=audit, timeout=30)
    app.lint(within=audit)
    app.key("Escape")
    app.gone("Site Audit")

    app.press(control(app, "Debug"))
    brief = app.frame("Debug Brief", timeout=30)
    qv.wait_until(lambda: "Console errors" in labels(brief), timeout=30, what="the brief")
    written = qv.wait_until(lambda: list(pathlib.Path(os.environ["XDG_RUNTIME_DIR"])
                                         .rglob("debug-brief.md")), 20, "the brief's file")
    text = written[0].read_text()
    qv.expect("road failure" in text, "the brief lacks the console error")
    qv.expect("404" in text, "the brief lacks the failed request")
    app.key("Escape")
    app.gone("Debug Brief")
    return written


def test_a_new_users_whole_road():
    review = has_review_sheet()
    with RoadHost() as host, RoadGitHub(host.url + "/") as github, \
            FakeAnthropic(API_KEY, [
                ["I'll look at the home page first.", ("tool", "list_files", {"path": ""})],
                [("tool", "read_file", {"path": "index.html"})],
                [("tool", "write_file", {"path": "index.html", "content": NEW_PAGE,
                                         "message": COMMIT_MESSAGE})],
                ["The heading now welcomes visitors; review it when you like."],
            ]) as model:
        env = {"QV_GITHUB_API_URL": github.url, "QV_ANTHROPIC_API_URL": model.url, **WEBKIT}
        with qv.App(env=env) as app:
            app.resize(1500, 950)
            first_steps(app, github, host, review)
            ask_and_commit(app, model, github, host, review)
            briefs = preview_audit_and_brief(app)
            app.lint()
            no_secret_leaked([app], briefs)
            first = app

        # 10. A relaunch remembers the introduction, the site, the account, the provider, the
        # key and the conversation.
        with qv.App(env=env) as app:
            app.resize(1500, 950)
            qv.expect(not app.find_all("label", "Welcome to Quorvane"), "onboarding again")
            go(app, "Agent")
            app.find("label", ASK, timeout=20)
            app.find("label", "The heading now welcomes visitors; review it when you like.")
            settings = open_settings(app)
            choose_tab(app, settings, "GitHub")
            app.find("push button", "Remove octo", within=settings)
            choose_tab(app, settings, "AI Provider")
            qv.expect(qv.is_selected(app.find("push button", "Claude", within=settings)),
                      "the provider was not kept")
            qv.wait_until(lambda: qv.text_of(app.find("password text", "Anthropic API Key", within=settings)) == API_KEY,
                          what="the stored key loaded into its field")
            close_settings(app, settings)
            no_secret_leaked([app], briefs)
            second = app
    settings = qv.read_settings()
    qv.expect(len(settings["workspaces"]) == 1, f"sites: {settings['workspaces']}")
    site = settings["workspaces"][0]
    qv.expect(site["deployment"] == "Cloudflare Pages" and site["gitRepo"] == "orchard",
              f"site: {site}")
    qv.expect(settings.get("providerID") == "anthropic", f"provider: {settings.get('providerID')}")
    qv.expect(len(settings.get("githubAccounts", [])) == 1, "the account")
    no_secret_leaked([first, second], briefs)
