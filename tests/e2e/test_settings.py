"""The settings window: GitHub accounts, the AI provider and its key, the behaviour switches with
the local agent bridge and settings sync, and the update feed."""

import json
import os
import pathlib
import re
import socket
import urllib.parse
import uuid

import qv_e2e as qv
from fakes import BridgeClient, FakeFeed, FakeGitHub, FakeModel, FakeRuntime
from test_chat import calm_desktop, say

TABS = ["GitHub", "AI Provider", "Behavior", "On-Device", "About"]
UNUSABLE_TOKEN = ("This token contains a line break or another control character. Paste it "
                  "again without them.")
INSECURE_BASE_URL = "Base URL must use https (loopback may use http for testing)."


class ScopedGitHub(FakeGitHub):
    """GitHub whose signed-in-user reply names the token's scopes, or refuses the token."""

    def __init__(self, scopes="repo", status=200, **options):
        self.scopes = scopes
        self.status = status
        super().__init__(**options)

    def handle(self, request):
        if urllib.parse.urlsplit(request.path).path != "/user":
            return super().handle(request)
        headers = {"Content-Type": "application/json"}
        if self.scopes is not None:
            headers["X-OAuth-Scopes"] = self.scopes
        if self.status != 200:
            return self.status, headers, json.dumps({"message": "Bad credentials"})
        return 200, headers, json.dumps({"login": self.login, "id": 1})


class KeyedModel(FakeModel):
    """The fake model, refusing every key but one the way hosted providers do: a 401 whose
    message repeats the key it was given."""

    def __init__(self, key, replies=None):
        self.key = key
        super().__init__(replies)

    def handle(self, request):
        given = request.headers.get("Authorization", "").removeprefix("Bearer ")
        if request.path.endswith("/chat/completions") and given != self.key:
            return 401, {"Content-Type": "application/json"}, json.dumps(
                {"error": {"message": f"Incorrect API key provided: {given}"}})
        return super().handle(request)


def closed_port():
    """A loopback port nothing listens on."""
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


# Controls on a page that may scroll are worked through their accessible action: a pointer click
# would miss one scrolled out of view.


def open_settings(app, tab="GitHub"):
    app.ctrl("comma")
    window = app.frame("GitHub", timeout=20)
    if tab != "GitHub":
        choose_tab(app, window, tab)
    return window


def choose_tab(app, window, tab):
    app.click(app.find("push button", tab, within=window))
    qv.wait_until(lambda: qv.name(window) == tab, what=f"the window titled {tab}")
    qv.wait_until(lambda: qv.is_selected(app.find("push button", tab, within=window)),
                  what=f"{tab} reported selected")
    for other in TABS:
        if other != tab:
            qv.expect(not qv.is_selected(app.find("push button", other, within=window)),
                      f"{other} still reported selected after choosing {tab}")


def find_field(app, window, label, timeout=qv.DEFAULT_TIMEOUT):
    return qv.wait_until(
        lambda: next((n for n in qv.find_all(window, None, label)
                      if qv.role(n) not in ("label", "push button", "toggle button", "filler",
                                            "panel")), None),
        timeout, f"a field named {label!r}")


def shows(app, window, text, timeout=qv.DEFAULT_TIMEOUT):
    return app.find("label", text, within=window, timeout=timeout)


def activate_field(node):
    """Return in a field, through its own accessible action."""
    actions = node.queryAction()
    names = [actions.getName(i) for i in range(actions.nActions)]
    qv.expect("activate" in names, f"the field offers no activate action: {names}")
    actions.doAction(names.index("activate"))
    qv.pump()


def secret_nowhere(secret, app=None):
    """The secret is in no file under the test HOME, not in the program's output and not on its
    command line. Never prints the secret itself."""
    home = pathlib.Path(os.environ["HOME"])
    needle = secret.strip().encode()
    for path in home.rglob("*"):
        if path.is_file() and not path.is_symlink() and "keyrings" not in path.parts:
            qv.expect(needle not in path.read_bytes(), f"a typed secret was written to {path}")
    if app is not None:
        qv.expect(secret.strip() not in app.log(), "a typed secret is in the program's output")
        if app.process is not None and app.process.poll() is None:
            cmdline = pathlib.Path(f"/proc/{app.process.pid}/cmdline").read_bytes()
            qv.expect(needle not in cmdline, "a typed secret is on the program's command line")


def orchard(**extra):
    """One ready site whose account token is in the keyring."""
    account = str(uuid.uuid4()).upper()
    qv.store_secret("github." + account, "ghp_site_token_e2e")
    settings = {"workspaces": [qv.site("Orchard", "octo", "orchard", credential=account)],
                "githubAccounts": [{"id": account, "label": "Work", "login": "octo"}]}
    settings.update(extra)
    return settings


def test_verify_and_add_keeps_the_token_in_the_keyring_only():
    qv.write_settings({})
    token = "ghp_e2eVerifiedToken0123456789"
    with ScopedGitHub(scopes="workflow, repo") as github, \
            qv.App(env={"QV_GITHUB_API_URL": github.url}) as app:
        window = open_settings(app)
        qv.expect(qv.is_selected(app.find("push button", "GitHub", within=window)),
                  "the window opens on the GitHub tab")
        shows(app, window, "No GitHub accounts yet. Add one below to connect your sites.")
        shows(app, window, "0")  # the Accounts badge
        app.lint(within=window)

        app.set_text(find_field(app, window, "Label"), "Work")
        token_field = find_field(app, window, "Personal access token")
        app.set_text(token_field, "  " + token + "\t")
        # Return in either field starts nothing.
        activate_field(token_field)
        activate_field(find_field(app, window, "Label"))
        qv.expect(not github.requests_to("GET", "/user"), "Return started a verification")

        app.click(app.find("push button", "Verify & Add", within=window))
        shows(app, window, "Added octo \u2014 full repo access.")
        shows(app, window, "Personal access token stored")
        shows(app, window, "1")
        qv.expect(qv.text_of(find_field(app, window, "Label")) == "", "the label field kept its text")
        request = github.requests_to("GET", "/user")[-1]
        qv.expect(request.headers.get("Authorization") == "Bearer " + token,
                  "the token was not sent trimmed of its spaces and tabs")
        secret_nowhere(token, app)
    accounts = qv.read_settings()["githubAccounts"]
    qv.expect(len(accounts) == 1 and accounts[0]["label"] == "Work" and accounts[0]["login"] == "octo",
              f"stored accounts: {accounts}")
    qv.expect(qv.lookup_secret("github." + accounts[0]["id"]) == token,
              "the keyring does not hold the verified token under the new account")
    secret_nowhere(token)


def test_a_refused_or_unreachable_verification_stores_nothing():
    qv.write_settings({})
    with ScopedGitHub(status=401) as github, \
            qv.App(env={"QV_GITHUB_API_URL": github.url}) as app:
        window = open_settings(app)
        app.set_text(find_field(app, window, "Personal access token"), "ghp_refused_e2e")
        app.click(app.find("push button", "Verify & Add", within=window))
        shows(app, window, re.compile(r"^GitHub error 401: "))
        qv.expect(qv.text_of(find_field(app, window, "Personal access token")) != "",
                  "a refused token must stay in its field")

        # A pasted line break never reaches GitHub.
        asked = len(github.requests_to("GET", "/user"))
        app.set_text(find_field(app, window, "Personal access token"), "ghp_pasted_e2e\n")
        app.click(app.find("push button", "Verify & Add", within=window))
        shows(app, window, UNUSABLE_TOKEN)
        qv.expect(len(github.requests_to("GET", "/user")) == asked,
                  "a token with a line break was sent")

    with qv.App(env={"QV_GITHUB_API_URL": f"http://127.0.0.1:{closed_port()}"}) as app:
        window = open_settings(app)
        app.set_text(find_field(app, window, "Personal access token"), "ghp_unsent_e2e")
        app.click(app.find("push button", "Verify & Add", within=window))
        shows(app, window, "The network connection failed.")
    qv.expect(not qv.read_settings().get("githubAccounts"), "an account was stored")
    for token in ("ghp_refused_e2e", "ghp_pasted_e2e", "ghp_unsent_e2e"):
        secret_nowhere(token)


def test_clear_and_remove():
    account = str(uuid.uuid4()).upper()
    qv.write_settings({"githubAccounts": [{"id": account, "label": "Work", "login": "octo"}]})
    qv.store_secret("github.token", "ghp_default_e2e")
    qv.store_secret("github." + account, "ghp_work_e2e")
    with qv.App() as app:
        window = open_settings(app)
        shows(app, window, "Default account")
        shows(app, window, "2")
        app.click(app.find("push button", "Clear Default account", within=window))
        shows(app, window, "Default token removed.")
        app.absent("label", "Default account", within=window)
        app.click(app.find("push button", "Remove octo", within=window))
        shows(app, window, "Removed octo.")
        shows(app, window, "No GitHub accounts yet. Add one below to connect your sites.")
    qv.expect(qv.lookup_secret("github.token") is None, "the default token is still stored")
    qv.expect(qv.lookup_secret("github." + account) is None, "the account's token is still stored")
    qv.expect(not qv.read_settings().get("githubAccounts"), "the account is still listed")


def test_the_saved_key_reaches_the_model_through_the_bridge():
    key = "sk-e2e-saved-key-0123456789"
    with FakeGitHub(files={("octo", "orchard"): {"index.html": "<h1>Hi</h1>"}}) as github, \
            KeyedModel(key, replies=["Hello from the fake model."]) as model:
        qv.write_settings(orchard(providerID="custom", customBaseURL=model.base_url,
                                  customModel="fake"))
        with qv.App(env={"QV_GITHUB_API_URL": github.url}) as app:
            window = open_settings(app, "AI Provider")
            app.lint(within=window)
            app.set_text(find_field(app, window, "API Key"), "  " + key + " ")
            app.press(app.find("push button", "Save Key", within=window))
            qv.wait_until(lambda: qv.lookup_secret("apikey.custom") == key,
                          what="the key in the keyring")

            choose_tab(app, window, "Behavior")
            app.lint(within=window)
            shows(app, window, "Off \u2014 no socket is open.")
            app.press(app.find("check box", "Allow local agent connections", within=window))
            client = BridgeClient()
            qv.wait_until(client.ready, what="the bridge's files")
            port = (client.folder / "bridge.port").read_text().strip()
            shows(app, window, f"Listening on 127.0.0.1:{port} (loopback only)")
            shows(app, window, "Restart the bridge to apply a new port.")

            reply = client.use("Orchard", "Say hello")
            qv.expect(reply and reply.get("ok"), f"the run failed: {reply}")
            chat = [r for r in model.requests if r.path.endswith("/chat/completions")]
            qv.expect(chat and chat[-1].headers.get("Authorization") == "Bearer " + key,
                      "the saved key did not reach the model")

            # A wrong key: the provider's refusal comes back with the key masked.
            choose_tab(app, window, "AI Provider")
            wrong = "sk-e2e-wrong-key-9876543210"
            app.set_text(find_field(app, window, "API Key"), wrong)
            app.press(app.find("push button", "Save Key", within=window))
            qv.wait_until(lambda: qv.lookup_secret("apikey.custom") == wrong,
                          what="the wrong key in the keyring")
            reply = client.use("Orchard", "Say hello again")
            error = (reply or {}).get("error") or ""
            qv.expect("401" in error and "***" in error and wrong not in error,
                      "a refused key must come back as a masked 401")

            # An address the key must not go to: warned here, refused by the provider.
            base_url = find_field(app, window, "Base URL")
            app.set_text(base_url, "http://192.0.2.1/v1")
            shows(app, window, INSECURE_BASE_URL)
            asked = len(model.requests)
            reply = client.use("Orchard", "Say hello once more")
            qv.expect((reply or {}).get("error") == INSECURE_BASE_URL,
                      f"the provider must refuse the address: {reply}")

            # Nobody listening on the loopback port: the network failure's own text.
            app.set_text(base_url, f"http://127.0.0.1:{closed_port()}/v1")
            app.absent("label", INSECURE_BASE_URL, within=window)
            reply = client.use("Orchard", "Say hello at last")
            qv.expect("The network connection failed." in ((reply or {}).get("error") or ""),
                      f"a closed port must read as a network failure: {reply}")
            qv.expect(len(model.requests) == asked, "the model was asked again")
            secret_nowhere(key, app)
            secret_nowhere(wrong, app)


def test_switching_sync_on_over_another_machines_snapshot_loses_no_site():
    folder = qv.sandbox() / "Sync"
    folder.mkdir(mode=0o700)
    remote = qv.site("Remote Blog", "octo", "remote-blog")
    snapshot = {"workspaces": [remote], "activeWorkspaceID": remote["id"], "providerID": "openai",
                "model": "", "autoCommit": False, "smartRouting": False,
                "routingStrategy": "Code", "themeMode": "System"}
    value = folder / "app.quorvane.Quorvane.sync.v1.json"
    value.write_text(json.dumps(snapshot))
    os.chmod(value, 0o600)
    local = qv.site("Orchard", "octo", "orchard")
    qv.write_settings({"workspaces": [local], "activeWorkspaceID": local["id"]})
    with qv.App(env={"QV_SYNC_DIR": str(folder)}) as app:
        window = open_settings(app, "Behavior")
        shows(app, window, f"Using the sync folder at {folder}. Secrets (API keys, tokens) never sync.")
        app.press(app.find("check box", "Sync workspaces & preferences via the sync folder",
                           within=window))
        qv.wait_until(lambda: len(qv.read_settings()["workspaces"]) == 2,
                      what="both machines' sites here")
    names = sorted(s["name"] for s in qv.read_settings()["workspaces"])
    qv.expect(names == ["Orchard", "Remote Blog"], f"sites here: {names}")
    shared = sorted(s["name"] for s in json.loads(value.read_text())["workspaces"])
    qv.expect(shared == ["Orchard", "Remote Blog"], f"sites shared: {shared}")


def test_about_checks_a_loopback_feed():
    with FakeFeed(release={"version": "9.0.0", "url": "https://example.com/Quorvane-9.0.0.dmg",
                           "notes": "A faster agent.", "sha256": "c" * 64}) as feed:
        qv.write_settings({"updateFeedURL": feed.feed_url})
        with qv.App() as app:
            # The launch check finds the release too and says so in an alert. Answered first, it
            # cannot take the clicks meant for the settings window, however late it comes.
            alert = qv.wait_until(lambda: next((w for w in qv.children(app.accessible)
                                                if qv.role(w) == "dialog"), None),
                                  timeout=20, what="the launch check's alert")
            app.press(app.find("push button", re.compile(r"^Later\b"), within=alert))
            qv.wait_until(lambda: not [w for w in qv.children(app.accessible)
                                       if qv.role(w) == "dialog" and "visible" in qv.states(w)],
                          what="the alert answered")
            window = open_settings(app, "About")
            app.lint(within=window)
            shows(app, window, "Quorvane")
            app.click(app.find("push button", "Check", within=window))
            shows(app, window, "Update 9.0.0 is available.", timeout=20)
            shows(app, window, "A faster agent.")
            app.find("push button", "Download", within=window)
            app.absent("push button", "Install & Relaunch", within=window, timeout=2)
            qv.expect(feed.requests_to("GET", "/feed.json"), "the feed was not asked")

            app.set_text(find_field(app, window, "Update feed URL"), "")
            note = shows(app, window, re.compile(r"^(No built-in update feed in this build\.|Using https://)"))
            qv.expect(note is not None, "the note under a blank feed field")
    qv.expect(qv.read_settings()["updateFeedURL"] == "", "the cleared feed was not saved")


def test_prefer_on_device_answers_from_the_local_runtime_found():
    calm_desktop()
    settings = orchard(providerID="anthropic", preferOnDevice=True)
    settings["activeWorkspaceID"] = settings["workspaces"][0]["id"]
    qv.write_settings(settings)
    qv.write_preferences({"shell.destination": "Agent"})
    # The first candidate refuses (bound, never listening); the runtime is the second. No cloud
    # key is stored, so only the on-device model can answer.
    with socket.socket() as refusing, \
            FakeGitHub(files={("octo", "orchard"): {"index.html": "<h1>Orchard</h1>"}}) as github, \
            FakeRuntime(replies=["The header reads Orchard."]) as runtime:
        refusing.bind(("127.0.0.1", 0))
        candidates = f"127.0.0.1:{refusing.getsockname()[1]},{runtime.address}"
        with qv.App(env={"QV_GITHUB_API_URL": github.url,
                         "QV_ONDEVICE_CANDIDATES": candidates}) as app:
            app.resize(1500, 900)
            say(app, "Check the header")
            app.find("label", "The header reads Orchard.", timeout=30)
            chats = runtime.requests_to("POST", "/v1/chat/completions")
            qv.expect(len(chats) == 1, f"runtime requests: {runtime.requests}")
            body = chats[0].json()
            qv.expect(body.get("model") == "fake-local", f"the model asked for: {body.get('model')}")
            qv.expect("User: Check the header" in body["messages"][1]["content"],
                      "the agent's prompt did not reach the runtime")

            window = open_settings(app, "On-Device")
            shows(app, window, f"Using fake-local from the local model runtime at {runtime.address}."
                               " On-device inference is ready.")
            app.press(app.find("check box", "Prefer on-device when available", within=window))
            qv.wait_until(lambda: qv.read_settings().get("preferOnDevice") is False,
                          what="the preference switched off")


def test_the_model_reads_one_way_in_the_bar_its_menu_and_the_settings():
    """A model name with an underscore, as a local runtime names its models: every place shows
    it as typed, and both menus word the default "Default (model)"."""
    with FakeModel() as model:
        settings = orchard(providerID="custom", customBaseURL=model.base_url,
                           customModel="qwen_coder", pairedProviderIDs=["custom"])
        qv.write_settings(settings)
        with qv.App() as app:
            app.resize(1500, 900)
            trigger = app.find("push button", re.compile(r"^Model: "))
            qv.expect(qv.name(trigger).endswith(", qwen_coder"), f"the bar: {qv.name(trigger)!r}")
            app.click(trigger)
            app.find("push button", "Default (qwen_coder)")
            app.key("Escape")
            app.absent("push button", "Default (qwen_coder)")
            window = open_settings(app, "AI Provider")
            app.find(None, "Default (qwen_coder)", within=window)
            names = {qv.name(n) for root in (app.window, window) for n in qv.walk(root)}
            odd = sorted(n for n in names if "qwen" in n and "qwen_coder" not in n)
            qv.expect(not odd, f"the model spelled otherwise: {odd}")
