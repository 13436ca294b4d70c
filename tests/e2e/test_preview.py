"""The preview screen: badges, inspector, element picking, audit, debug brief and its hand-offs."""

import os
import pathlib
import socket
import stat

import qv_e2e as qv
from fakes import FakeService

PAGE = """<!doctype html><html><head><title>Acme</title></head>
<body style="margin:0">
<h1 style="margin:0;padding:60px 20px;font-size:48px">Acme</h1>
<p>Fresh bread every morning.</p>
<script>
console.error('first failure'); console.error('second failure'); console.warn('careful');
fetch('/missing').catch(function () {});
</script></body></html>"""

WEBKIT = {"WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS": "1"}


class FakeSite(FakeService):
    """The live site: one page with two console errors, a warning, a 404 fetch and no
    description."""

    def handle(self, request):
        if request.path == "/":
            return 200, {"Content-Type": "text/html"}, PAGE
        return 404, {"Content-Type": "text/plain"}, "missing"


def site_settings(live_url):
    acme = qv.site("Acme", "acme", "site", live_url=live_url)
    return {"workspaces": [acme], "activeWorkspaceID": acme["id"]}


def fake_code():
    """A `code` command on PATH that writes the arguments it got to a file."""
    folder = pathlib.Path(os.environ["HOME"]) / "bin"
    folder.mkdir(parents=True, exist_ok=True)
    log = folder / "code.log"
    script = folder / "code"
    script.write_text(f"#!/bin/sh\nprintf '%s\\n' \"$@\" > '{log}.tmp'\n/bin/mv '{log}.tmp' '{log}'\n")
    script.chmod(script.stat().st_mode | stat.S_IXUSR | stat.S_IXGRP | stat.S_IXOTH)
    return folder, log


def labels_in_order(root):
    return [qv.name(node) or qv.text_of(node) for node in qv.walk(root) if qv.role(node) == "label"]


def selected(app, title):
    return qv.is_selected(app.find("push button", title))


def actionable(node):
    try:
        return node.queryAction().nActions > 0
    except NotImplementedError:
        return False


def control(app, name, within=None):
    """A control by its name that can be pressed; a menu button's own node has no action, the
    button inside it does."""
    def found():
        for role in ("push button", "toggle button"):
            nodes = [n for n in app.find_all(role, name, within=within) if actionable(n)]
            if nodes:
                return nodes[0]
        return None
    return qv.wait_until(found, what=f"a control named {name!r}")


def test_preview_inspect_audit_and_debug_brief():
    with FakeSite() as page:
        qv.write_settings(site_settings(page.url + "/"))
        qv.write_preferences({"shell.destination": "Preview"})
        folder, code_log = fake_code()
        env = dict(WEBKIT, PATH=f"{folder}:{os.environ['PATH']}")
        with qv.App(env=env) as app:
            app.resize(1500, 900)
            badges = control(app, "Open console issues")
            qv.wait_until(lambda: "2" in labels_in_order(badges), timeout=60,
                          what="an error badge reading 2")
            qv.expect("1" in labels_in_order(badges), "a warning badge reading 1")

            # The inspector lists the console lines.
            app.press(control(app, "Inspector"))
            app.find("label", "first failure")
            app.find("label", "careful")

            # Picking: the banner shows, and a click on the page's heading picks it.
            # The switch is toggled through its accessible action.
            app.press(app.find("check box", "Inspect"))
            banner = app.find("label", "Inspect mode \u2014 click any element on the page")
            x, y, w, h = qv.extents(banner)
            # A pointer click on the heading under the banner (page content is not in the
            # accessibility tree, but the pointer reaches it).
            qv.click_at(x + w / 2, y + h + 50, app.origin_of(banner))
            app.find("label", "<h1>", timeout=20)
            app.press(app.find("check box", "Inspect"))
            app.absent("label", "Inspect mode \u2014 click any element on the page")

            # Audit, then "Fix with AI" hands the findings to the agent.
            app.press(control(app, "Audit"))
            audit = app.frame("Site Audit", timeout=30)
            app.lint(within=audit)
            app.press(app.find("push button", "Fix with AI", within=audit))
            qv.wait_until(lambda: selected(app, "Agent"), what="the agent screen")
            app.gone("Site Audit")

            # Back on the preview, the debug brief.
            app.press(app.find("push button", "Preview"))
            qv.wait_until(lambda: selected(app, "Preview"), what="the preview screen")
            # The screen is made anew and loads the page again; its records start empty.
            badges = control(app, "Open console issues")
            qv.wait_until(lambda: "2" in labels_in_order(badges), timeout=60,
                          what="the page reloaded with its two errors")
            app.press(control(app, "Debug"))
            brief = app.frame("Debug Brief", timeout=30)
            qv.wait_until(lambda: "Console errors" in labels_in_order(brief), timeout=30,
                          what="the captured brief")
            order = labels_in_order(brief)
            at = order.index("Console errors")
            qv.expect(order[at + 1] == "2", f"console error count: {order[at:at + 4]}")
            app.lint(within=brief)

            # "Open in editor" runs the `code` found on PATH with the brief file.
            app.press(control(app, "Open in editor", within=brief))
            app.press(app.find("menu item", "Open in VS Code", within=brief))
            qv.wait_until(code_log.exists, what="the editor to start")
            opened = code_log.read_text().strip()
            qv.expect(opened.endswith("debug-brief.md"), f"the editor got {opened!r}")
            app.find("label", "Opened in VS Code.", within=brief)

            # "Send to agent" closes the brief and opens the agent.
            app.press(control(app, "Send to agent", within=brief))
            qv.wait_until(lambda: selected(app, "Agent"), what="the agent screen")
            app.gone("Debug Brief")


def refused_port():
    """A bound socket that never listens: its port refuses connections, and no scenario running at
    the same time can take it while the socket lives."""
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    return s


def test_unreachable_page_shows_the_error_panel():
    closed = refused_port()
    qv.write_settings(site_settings(f"http://127.0.0.1:{closed.getsockname()[1]}/"))
    qv.write_preferences({"shell.destination": "Preview"})
    with qv.App(env=WEBKIT) as app:
        app.resize(1200, 800)
        app.find("label", "Preview couldn't load", timeout=60)
        qv.expect(not qv.is_sensitive(control(app, "Audit")), "Audit while the page failed")
        qv.expect(not qv.is_sensitive(control(app, "Analyze with AI")),
                  "Analyze with AI while the page failed")
        app.find("push button", "Reload")
        app.lint()
