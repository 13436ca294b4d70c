"""Text of any length on screen: a 100 KB line with no break, as an answer and as a commit
message, is shown in full (in pieces that assistive tools read in order) while the program keeps
answering its bridge and closes on SIGTERM."""

import datetime
import os
import pathlib
import random
import re

import qv_e2e as qv
from fakes import BridgeClient, FakeGitHub, FakeModel

# Minified code or base64: no space, no line break.
ALPHABET = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"
PIECE = re.compile(r"^[A-Za-z0-9+/]{64,}$")


def unbroken_line(size=100_000):
    chosen = random.Random(5)
    return "QVLONG" + "".join(chosen.choice(ALPHABET) for _ in range(size - 6))


def calm_desktop():
    folder = pathlib.Path(os.environ["XDG_CONFIG_HOME"]) / "gtk-4.0"
    folder.mkdir(parents=True, exist_ok=True)
    (folder / "settings.ini").write_text("[Settings]\ngtk-enable-animations=false\n")


def shown_in_full(app, line):
    """Whether the labels that show pieces of the line hold all of it, in order."""
    pieces = [qv.name(node) for node in app.find_all("label", PIECE, showing=False)]
    return line in "".join(pieces)


def answers_the_bridge():
    reply = BridgeClient(timeout=30).ping()
    qv.expect(reply == {"ok": True}, f"the bridge answered {reply!r}")


def test_a_long_line_in_an_answer():
    line = unbroken_line()
    calm_desktop()
    with FakeGitHub(files={("octo", "orchard"): {}}) as github, \
            FakeModel(replies=[line]) as model:
        orchard = qv.site("Orchard", "octo", "orchard")
        qv.write_settings({"workspaces": [orchard], "activeWorkspaceID": orchard["id"],
                           "providerID": "custom", "customBaseURL": model.base_url,
                           "customModel": "fake", "localBridgeEnabled": True})
        qv.store_secret("apikey.custom", "sk-e2e")
        qv.store_secret("github.token", "ghp_e2e_token")
        qv.write_preferences({"shell.destination": "Agent"})
        with qv.App(env={"QV_GITHUB_API_URL": github.url}) as app:
            app.resize(1500, 900)
            qv.wait_until(BridgeClient().ready, what="the bridge files")
            app.click(app.find("text", "Describe a change, issue, or goal\u2026"))
            app.type("Show me the bundle")
            app.key("Return")
            app.find("label", "Show me the bundle")
            qv.wait_until(lambda: shown_in_full(app, line), what="the whole answer on screen")
            app.find("push button", "Send message")
            answers_the_bridge()
            pieces = drag_across_the_last_two_pieces(app)
            expect_pasted_into_the_composer(app, pieces)


def test_a_long_commit_message_in_history():
    line = unbroken_line()
    orchard = qv.site("Orchard", "octo", "orchard")
    qv.write_settings({"workspaces": [orchard], "activeWorkspaceID": orchard["id"],
                       "localBridgeEnabled": True})
    qv.write_preferences({"shell.destination": "History"})
    qv.store_secret("github.token", "ghp_e2e_token")
    when = datetime.datetime.now(datetime.timezone.utc) - datetime.timedelta(hours=30)
    with FakeGitHub(files={("octo", "orchard"): {}}) as github:
        github.commits = [{"sha": "a1b2c3d4e5", "commit": {
            "message": line,
            "author": {"name": "Ana", "date": when.strftime("%Y-%m-%dT%H:%M:%SZ")}}}]
        with qv.App(env={"QV_GITHUB_API_URL": github.url}) as app:
            app.resize(1200, 900)
            qv.wait_until(BridgeClient().ready, what="the bridge files")
            app.click(app.find("push button", re.compile(r"^QVLONG[A-Za-z0-9+/]*, Ana, a1b2c3d$")))
            app.find("label", "Commit details")
            qv.wait_until(lambda: shown_in_full(app, line), what="the whole message on screen")
            answers_the_bridge()


def scroll_pane_of(node):
    while node is not None and qv.role(node) != "scroll pane":
        node = node.parent
    return node


def last_two_pieces_at_rest(app):
    """The answer's last two pieces with the points the drag goes between, once both points lie
    in the transcript's visible area and stay there from one look to the next: the transcript
    follows the bottom and the pieces settle over a few frames, more of them on a busy machine."""
    seen = {}

    def look():
        pieces = [node for node in app.find_all("label", PIECE) if qv.has_extents(node)]
        if len(pieces) < 2:
            return None
        upper, lower = pieces[-2], pieces[-1]
        ux, uy, uw, uh = qv.extents(upper)
        lx, ly, lw, lh = qv.extents(lower)
        start, end = (ux + uw / 2, uy + uh / 2), (lx + 40, ly + lh / 2)
        px, py, pw, ph = qv.extents(scroll_pane_of(upper))
        inside = all(px <= x < px + pw and py <= y < py + ph for x, y in (start, end))
        still = seen.get("points") == (start, end)
        seen["points"] = (start, end)
        return (upper, lower, start, end) if inside and still else None

    return qv.wait_until(look, what="the answer's last two pieces at rest in the transcript")


def drag_across_the_last_two_pieces(app):
    """Drags from the middle of the answer's second-last piece into its last one, copies, and
    gives back the two pieces' texts."""
    upper, lower, start, end = last_two_pieces_at_rest(app)
    qv.drag_between(start, end, app.origin_of(upper))
    app.ctrl("c")
    return qv.name(upper), qv.name(lower)


def spans_both(pasted, upper, lower):
    """Whether `pasted` runs from inside `upper` to its end and on into the start of `lower`."""
    for start in range(1, len(upper)):
        tail = upper[start:]
        if pasted.startswith(tail):
            rest = pasted[len(tail):]
            return 0 < len(rest) < len(lower) and lower.startswith(rest)
    return False


def expect_pasted_into_the_composer(app, pieces):
    upper, lower = pieces
    composer = app.find("text", "Describe a change, issue, or goal\u2026")
    app.click(composer)
    app.ctrl("v")
    pasted = lambda: composer.queryText().getText(0, -1)
    try:
        qv.wait_until(lambda: spans_both(pasted(), upper, lower),
                      what="the copied text, from inside one piece into the next, in the composer")
    except qv.ScenarioError as error:
        text = pasted()
        raise qv.ScenarioError(f"{error}; the composer holds {len(text)} characters: "
                               f"{text[:60]!r}...{text[-60:]!r}") from None
