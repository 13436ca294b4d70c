"""The agent workspace: sending, streaming, stopping, refusals and retry, attachments, starter
tasks, following the newest answer, the splitter and the draft across launches."""

import json
import os
import pathlib
import ctypes
import re
import threading

import pyatspi

import qv_e2e as qv
from fakes import FakeGitHub, FakeModel, Gate
from test_shell import wait_for_destination

PLACEHOLDER = "Describe a change, issue, or goal\u2026"
NO_TOKEN = "Add a GitHub token in Settings \u2192 GitHub."
NO_SITE = "Add a website first: open Sites and choose Add Website."
FILES = {("octo", "orchard"): {"index.html": "<h1>Orchard</h1>"}}


class StagedModel(FakeModel):
    """A model whose text replies may come in parts: a tuple of texts is streamed part by part,
    and while paused (`pause()`) it stops after the first part until `resume()`. Other replies
    are not held back."""

    def __init__(self, replies=None):
        self._parts = Gate()
        self.first_part_sent = threading.Event()
        super().__init__(replies)

    def pause(self):
        self._parts.hold()

    def resume(self):
        self._parts.release()

    def _stream(self, reply):
        if not isinstance(reply, tuple):
            yield from super()._stream(reply)
            return

        def event(value):
            return "data: " + json.dumps(value) + "\n\n"

        base = {"id": "chatcmpl-2", "object": "chat.completion.chunk", "model": "fake"}
        yield event({**base, "choices": [{"index": 0, "delta": {"role": "assistant"}}]})
        for index, part in enumerate(reply):
            yield event({**base, "choices": [{"index": 0, "delta": {"content": part}}]})
            if index == 0:
                self.first_part_sent.set()
                if not self._parts.wait():
                    return
        yield event({**base, "choices": [{"index": 0, "delta": {}, "finish_reason": "stop"}]})
        yield "data: [DONE]\n\n"


def calm_desktop():
    """Animations off, as a user may set them: the busy composer's sweeping border redraws every
    frame, which in a sanitizer build slows every accessibility query while a run lasts."""
    folder = pathlib.Path(os.environ["XDG_CONFIG_HOME"]) / "gtk-4.0"
    folder.mkdir(parents=True, exist_ok=True)
    (folder / "settings.ini").write_text("[Settings]\ngtk-enable-animations=false\n")



def chat_world(model, token=True, preferences=None):
    """One site on a fake GitHub, the fake model as the custom provider, the agent on screen."""
    calm_desktop()
    orchard = qv.site("Orchard", "octo", "orchard")
    qv.write_settings({"workspaces": [orchard], "activeWorkspaceID": orchard["id"],
                       "providerID": "custom", "customBaseURL": model.base_url,
                       "customModel": "fake"})
    qv.store_secret("apikey.custom", "sk-e2e")
    if token:
        qv.store_secret("github.token", "ghp_e2e_token")
    qv.write_preferences({"shell.destination": "Agent", **(preferences or {})})


def field(app):
    return app.find("text", PLACEHOLDER)


def say(app, text):
    """Types into the message field and presses Return."""
    app.click(field(app))
    app.type(text)
    app.key("Return")


def chat_requests(model):
    return model.requests_to("POST", "/v1/chat/completions")


def test_send_streams_and_groups_tool_activity():
    model = StagedModel(replies=[FakeModel.tool("read_file", path="index.html"),
                                 ("The header reads ", "Orchard; it needs a clearer title.")])
    chat_world(model)
    with FakeGitHub(files=FILES) as github, \
            qv.App(env={"QV_GITHUB_API_URL": github.url}) as app:
        app.resize(1500, 900)
        model.pause()
        say(app, "Check the header")
        app.find("label", "Check the header")
        # While the answer streams: the part so far, the run's tool activity, and Stop.
        app.find("label", "The header reads ", timeout=20)
        app.find("label", "Agent activity")
        app.find("label", "Reading files")
        app.find("label", "1 operation")
        app.find("push button", "Stop agent")
        model.resume()
        app.find("label", "The header reads Orchard; it needs a clearer title.", timeout=20)
        app.find("push button", "Send message")
        qv.expect(qv.text_of(field(app)) == "", "the field is empty after sending")
        qv.expect(len(chat_requests(model)) == 2, f"model requests: {chat_requests(model)}")
        qv.expect(github.requests_to("GET", "/repos/octo/orchard/contents/index.html"),
                  "the agent read the file")
        app.lint()


def test_ctrl_period_in_the_field_stops_and_keeps_the_partial_answer():
    model = StagedModel(replies=[("Partial answer so far", " and the rest")])
    chat_world(model)
    with FakeGitHub(files=FILES) as github, \
            qv.App(env={"QV_GITHUB_API_URL": github.url}) as app:
        app.resize(1500, 900)
        model.pause()
        say(app, "Explain the layout")
        app.find("label", "Partial answer so far", timeout=20)
        app.find("push button", "Stop agent")
        app.click(field(app))
        app.key("period", ("Control_L",))
        app.find("push button", "Send message")
        app.absent("push button", "Stop agent")
        app.find("label", "Partial answer so far")
        model.resume()


def test_refused_for_want_of_a_token_then_retried():
    model = StagedModel(replies=["Looked at it."])
    chat_world(model, token=False)
    with FakeGitHub(files=FILES) as github, \
            qv.App(env={"QV_GITHUB_API_URL": github.url}) as app:
        app.resize(1500, 900)
        say(app, "Tighten the intro")
        app.find("label", NO_TOKEN)
        # The refused text is back in the field; nothing reached the model.
        qv.wait_until(lambda: qv.text_of(field(app)) == "Tighten the intro",
                      what="the typed text back in the field")
        qv.expect(not chat_requests(model), "no model request without a token")
        qv.store_secret("github.token", "ghp_e2e_token")
        app.click(app.find("push button", "Retry"))
        app.find("label", "Looked at it.", timeout=20)
        app.absent("label", NO_TOKEN)
        sent = chat_requests(model)[0].json()["messages"]
        qv.expect(any(m["role"] == "user" and "Tighten the intro" in str(m["content"])
                      for m in sent), f"the retried text went out: {sent}")


def test_refused_for_want_of_a_site_offers_the_sites_screen():
    model = StagedModel(replies=["Looked at it."])
    calm_desktop()
    qv.write_settings({"providerID": "custom", "customBaseURL": model.base_url,
                       "customModel": "fake"})
    qv.store_secret("apikey.custom", "sk-e2e")
    qv.write_preferences({"shell.destination": "Agent"})
    with qv.App() as app:
        app.resize(1500, 900)
        say(app, "Tighten the intro")
        app.find("label", NO_SITE)
        qv.wait_until(lambda: qv.text_of(field(app)) == "Tighten the intro",
                      what="the typed text back in the field")
        # Sending again would be refused the same way: no Retry, the way to the sites instead.
        qv.expect(not app.find_all("push button", "Retry"), "a Retry that cannot help")
        app.lint()
        app.click(app.find("push button", "Open Sites"))
        wait_for_destination(app, "Sites")
        app.find("push button", "Add Website")
        qv.expect(not chat_requests(model), "no model request without a site")


class _WindowAttributes(ctypes.Structure):
    _fields_ = [("x", ctypes.c_int), ("y", ctypes.c_int), ("width", ctypes.c_int),
                ("height", ctypes.c_int), ("border_width", ctypes.c_int), ("depth", ctypes.c_int),
                ("visual", ctypes.c_void_p), ("root", ctypes.c_ulong), ("c_class", ctypes.c_int),
                ("bit_gravity", ctypes.c_int), ("win_gravity", ctypes.c_int),
                ("backing_store", ctypes.c_int), ("backing_planes", ctypes.c_ulong),
                ("backing_pixel", ctypes.c_ulong), ("save_under", ctypes.c_int),
                ("colormap", ctypes.c_ulong), ("map_installed", ctypes.c_int),
                ("map_state", ctypes.c_int), ("all_event_masks", ctypes.c_long),
                ("your_event_mask", ctypes.c_long), ("do_not_propagate_mask", ctypes.c_long),
                ("override_redirect", ctypes.c_int), ("screen", ctypes.c_void_p)]


def dialog_geometry():
    """Where the paperclip's file dialog (GTK's own chooser without a portal) is on screen, or
    None while it is not shown. Asked of the X server: GTK 4.8 can fail an accessibility query
    made while a dialog window comes or goes."""
    x11 = qv.x11()
    for window, title in x11.toplevels():
        if title != "Attach files":
            continue
        attributes = _WindowAttributes()
        x11.lib.XGetWindowAttributes(x11.display, window, ctypes.byref(attributes))
        if attributes.map_state == 2 and attributes.width > 1:  # IsViewable
            return attributes.x, attributes.y, attributes.width, attributes.height
    return None


def dialog_closed(timeout):
    try:
        qv.wait_until(lambda: dialog_geometry() is None, timeout, "the dialog closed")
        return True
    except qv.ScenarioError:
        return False


def open_file_dialog(app):
    app.click(app.find("push button", "Attach files"))
    qv.wait_until(dialog_geometry, 20, "the file dialog")


def choose_in_file_dialog(app, path):
    """Opens the paperclip's file dialog, puts `path` in its location entry (Ctrl+L) and presses
    Return: a file is taken at once."""
    open_file_dialog(app)
    dialog = qv.wait_until(lambda: next((w for w in qv.children(app.accessible)
                                         if qv.name(w) == "Attach files"), None),
                           what="the dialog's accessible window")

    def location_entry():
        for node in qv.walk(dialog):
            if "focused" in qv.states(node) and "editable" in qv.states(node):
                return node
        return None
    for _ in range(4):
        app.ctrl("l")
        try:
            entry = qv.wait_until(location_entry, 5, "the location entry with the focus")
        except qv.ScenarioError:
            continue  # the key went to the window before it had the focus
        # Set, not typed: keys that arrive while the entry completes can be lost or doubled.
        app.set_text(entry, str(path))
        qv.wait_until(lambda: qv.text_of(entry) == str(path), 5, "the path in the entry")
        app.key("Return")
        if dialog_closed(5):
            return
    raise qv.ScenarioError("the file dialog did not take the file")


def choose_all_in_folder(app, folder):
    """Opens the paperclip's file dialog, goes to `folder` with Ctrl+L, clicks into its file
    list once the folder shows (its name in the path bar), selects every file with Ctrl+A and
    attaches them with Alt+A."""
    open_file_dialog(app)
    dialog = qv.wait_until(lambda: next((w for w in qv.children(app.accessible)
                                         if qv.name(w) == "Attach files"), None),
                           what="the dialog's accessible window")
    app.ctrl("l")
    app.type(str(folder) + "/")
    app.key("Return")
    qv.wait_until(lambda: folder.name in [qv.name(n) for n in app.find_all("label", within=dialog)],
                  what="the folder opened")
    x, y, w, h = dialog_geometry()
    # The file list fills the right-hand part; its first rows sit near the top.
    qv.click_at(x + w * 0.62, y + h * 0.3)
    app.ctrl("a")
    app.key("a", ("Alt_L",))
    qv.wait_until(lambda: dialog_geometry() is None, what="the dialog closed")


def chip_buttons(app):
    return [n for n in app.find_all("push button") if re.fullmatch(r"Remove note\d\.txt", qv.name(n))]


def test_attachments_from_the_file_dialog():
    model = StagedModel()
    chat_world(model)
    folder = qv.sandbox() / "picked"
    folder.mkdir()
    for n in range(1, 8):
        (folder / f"note{n}.txt").write_text(f"note {n}\n")
    big = qv.sandbox() / "big.txt"
    big.write_text("x" * 2_000_000)
    with FakeGitHub(files=FILES) as github:
        env = {"QV_GITHUB_API_URL": github.url}
        with qv.App(env=env) as app:
            app.resize(1500, 900)
            choose_all_in_folder(app, folder)
            app.find("label", "You can attach up to 5 files.")
            app.ask_past_the_last_window()
            chips = qv.wait_until(lambda: chip_buttons(app) if len(chip_buttons(app)) == 5
                                  else None, what="five chips")
            qv.expect(not qv.is_sensitive(app.find("push button", "Attach files")),
                      "the paperclip rests at five files")
            app.press(chips[0])
            qv.wait_until(lambda: len(chip_buttons(app)) == 4, what="four chips after one went")
            app.find("label", "You can attach up to 5 files.")
            app.lint()
        with qv.App(env=env) as app:
            app.resize(1500, 900)
            choose_in_file_dialog(app, big)
            app.find("label", "big.txt is too large.")


def test_starter_card_fills_the_field_and_sends_nothing():
    model = StagedModel()
    chat_world(model)
    with FakeGitHub(files=FILES) as github, \
            qv.App(env={"QV_GITHUB_API_URL": github.url}) as app:
        app.resize(1500, 900)
        app.press(app.find("push button", "Starter task: Accessibility Review"))
        qv.wait_until(lambda: qv.text_of(field(app)).startswith(
            "Project context: Vanilla HTML/JS, deployed with GitHub Pages.\n\nRun a practical"),
            what="the card's prompt in the field")
        qv.expect(not chat_requests(model), "a card sends nothing")
        app.find("label", "What would you like to improve?")


def visible_in_window(app, node):
    x, y, w, h = qv.extents(node)
    wx, wy, ww, wh = qv.extents(app.window)
    return h > 0 and y >= wy and y + h <= wy + wh


def end_in_window(app, node):
    """The node's last line is on screen: a long answer is shown in pieces taller than the
    window, and following the bottom shows the end of the last one."""
    x, y, w, h = qv.extents(node)
    wx, wy, ww, wh = qv.extents(app.window)
    return h > 0 and wy < y + h <= wy + wh


def test_scrolled_up_mid_stream_the_pill_brings_the_bottom():
    long_answer = "\n\n".join(f"Paragraph {n} of a long first answer." for n in range(1, 61))
    model = StagedModel(replies=[long_answer, ("Second answer begins", ", and ends here.")])
    chat_world(model)
    with FakeGitHub(files=FILES) as github, \
            qv.App(env={"QV_GITHUB_API_URL": github.url}) as app:
        app.resize(1500, 900)
        say(app, "First question")
        # A long answer is laid out in pieces of several paragraphs each.
        last = app.find("label", re.compile(r"Paragraph 60 of a long first answer\.$"), timeout=20)
        qv.wait_until(lambda: end_in_window(app, last), what="the answer followed to its end")
        model.pause()
        say(app, "Second question")
        app.find("label", "Second answer begins", timeout=20)
        # Scroll up with the wheel over the transcript.
        first = app.find("label", re.compile(r"^Paragraph 1 of a long first answer\."),
                         showing=False)
        x, y, w, h = qv.extents(app.find("label", "Second question"))
        for _ in range(30):
            pyatspi.Registry.generateMouseEvent(int(x), int(y) - 40, "b4c")
        qv.pump()
        qv.wait_until(lambda: not visible_in_window(app, app.find("label", "Second question")),
                      what="the transcript scrolled up")
        model.resume()
        pill = app.find("push button", "Jump to latest", timeout=20)
        app.click(pill)
        end = app.find("label", "Second answer begins, and ends here.")
        qv.wait_until(lambda: visible_in_window(app, end), what="the newest answer in view")
        app.absent("push button", "Jump to latest")
        del first


def splitter(app):
    return app.find("separator", "Resize Agent and Preview panes")


def click_splitter(app):
    """A pointer click in the middle of the 8-point divider. Accessible positions leave out the
    window's client-side border, which a narrow target cannot absorb, so it is added here."""
    node = splitter(app)
    x, y, w, h = qv.extents(node)
    _, _, frame_w, frame_h = qv.extents(app.window)
    wx, wy, window_w, window_h = qv.x11().geometry(app.x_window())
    border_x = (window_w - frame_w) // 2
    border_y = (window_h - frame_h) // 2
    qv.click_at(x + w / 2 + border_x, y + h / 2 + border_y, (wx, wy))
    qv.pump()


def test_splitter_keys_and_a_relaunch_keep_the_width_and_the_draft():
    model = StagedModel()
    chat_world(model)
    with FakeGitHub(files=FILES) as github:
        env = {"QV_GITHUB_API_URL": github.url}
        with qv.App(env=env) as app:
            app.resize(1500, 900)
            qv.expect(qv.description(splitter(app)) == "570 points",
                      f"automatic width: {qv.description(splitter(app))!r}")
            click_splitter(app)
            app.key("Right")
            app.key("Right")
            qv.wait_until(lambda: qv.description(splitter(app)) == "618 points",
                          what="two steps to the right")
            app.key("Left")
            qv.wait_until(lambda: qv.description(splitter(app)) == "594 points",
                          what="one step back")
            app.click(field(app))
            app.type("Unsent idea")
            qv.wait_until(lambda: qv.read_preferences().get("agent.composerDraft") == "Unsent idea",
                          what="the draft saved")
        prefs = qv.read_preferences()
        qv.expect(prefs.get("workspace.agentWidth") == "594", f"stored width: {prefs}")
        with qv.App(env=env) as app:
            app.resize(1500, 900)
            qv.wait_until(lambda: qv.description(splitter(app)) == "594 points",
                          what="the width after relaunch")
            qv.wait_until(lambda: qv.text_of(field(app)) == "Unsent idea",
                          what="the draft after relaunch")


def test_narrow_window_shows_the_preview_alone():
    model = StagedModel()
    chat_world(model)
    with FakeGitHub(files=FILES) as github, \
            qv.App(env={"QV_GITHUB_API_URL": github.url}) as app:
        app.resize(1500, 900)
        field(app)
        splitter(app)
        app.resize(900, 900)
        app.absent("text", PLACEHOLDER)
        app.absent("separator", "Resize Agent and Preview panes")
        app.resize(1200, 900)
        field(app)
