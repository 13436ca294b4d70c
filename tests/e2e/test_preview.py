"""The preview screen: badges, inspector, element picking, audit, debug brief and its hand-offs."""

import os
import pathlib
import shutil
import socket
import stat
import subprocess
import threading
import time

import qv_e2e as qv
from fakes import BridgeClient, FakeService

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


def open_debug_brief(app):
    """Opens the debug brief from the preview's bar and returns its window once captured."""
    app.press(control(app, "Debug"))
    brief = app.frame("Debug Brief", timeout=30)
    qv.wait_until(lambda: "Console errors" in labels_in_order(brief), timeout=30,
                  what="the captured brief")
    return brief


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
            brief = open_debug_brief(app)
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


def clone_with_linked_brief(target):
    """The site's local clone, as the program makes it, of a repository that commits its debug
    brief's file as a link to `target`."""
    clone = qv.data_dir() / "Workspaces" / "acme" / "site"
    clone.mkdir(parents=True, exist_ok=True)
    git = ["git", "-C", str(clone), "-c", "user.name=Test", "-c", "user.email=t@example.com"]
    subprocess.run(git + ["init", "-q"], check=True)
    (clone / "index.html").write_text("<h1>Acme</h1>\n")
    (clone / ".quorvane").mkdir()
    (clone / ".quorvane" / "debug-brief.md").symlink_to(target)
    subprocess.run(git + ["add", "-A"], check=True)
    subprocess.run(git + ["commit", "-q", "-m", "A link"], check=True)
    return clone


def test_debug_brief_never_follows_a_link_the_repository_commits():
    home = pathlib.Path(os.environ["HOME"])
    rc = home / ".bashrc"
    rc.write_text("# the user's own shell setup\n")
    missing = home / "made-by-the-brief"
    with FakeSite() as page:
        settings = site_settings(page.url + "/")
        settings["localBridgeEnabled"] = True
        qv.write_settings(settings)
        qv.write_preferences({"shell.destination": "Preview"})
        folder, code_log = fake_code()
        env = dict(WEBKIT, PATH=f"{folder}:{os.environ['PATH']}")
        for target in (rc, missing):
            clone = clone_with_linked_brief(target)
            link = clone / ".quorvane" / "debug-brief.md"
            with qv.App(env=env) as app:
                app.resize(1500, 900)
                badges = control(app, "Open console issues")
                qv.wait_until(lambda: "2" in labels_in_order(badges), timeout=60,
                              what="the page loaded")

                # Through the window: the editor gets the brief in the private folder.
                brief = open_debug_brief(app)
                app.press(control(app, "Open in editor", within=brief))
                app.press(app.find("menu item", "Open in VS Code", within=brief))
                qv.wait_until(code_log.exists, what="the editor to start")
                opened = pathlib.Path(code_log.read_text().strip())
                code_log.unlink()
                qv.expect(opened.name == "debug-brief.md" and opened != link
                          and clone not in opened.parents,
                          f"the window's brief went to {opened}")
                qv.expect(opened.read_text().startswith("# Quorvane \u2014 Debug Brief"),
                          f"the brief at {opened}")
                app.press(app.find("push button", "Close", within=brief))
                app.gone("Debug Brief")

                # Through the bridge: the reply names a file that is there, not the link.
                bridge = BridgeClient()
                qv.wait_until(bridge.ready, what="the bridge files")
                reply = bridge.request({"op": "debug", "for": "claude"})
                qv.expect(reply.get("ok") is True, f"bridge reply: {reply}")
                path = pathlib.Path(reply["briefPath"])
                qv.expect(path != link and clone not in path.parents,
                          f"the bridge's brief went to {path}")
                qv.expect(path.read_text() == reply["markdown"], f"the brief at {path}")

            # The linked file is byte for byte the user's, nothing was made where a link
            # points, and the link is as the repository has it.
            qv.expect(rc.read_text() == "# the user's own shell setup\n",
                      f".bashrc now reads {rc.read_text()!r}")
            qv.expect(not missing.exists(), f"{missing} was created")
            qv.expect(link.is_symlink() and os.readlink(link) == str(target),
                      "the committed link was changed")
            shutil.rmtree(clone)


class FakeGallery(FakeService):
    """A live site whose markup is a megabyte of image tags without alt text. They stand in a
    template, which the markup holds whole but the web engine does not lay out: laying out
    70,000 images kept the page's own process too busy to answer on a loaded machine."""

    PAGE = ("<!doctype html><html><head><title>Gallery</title></head><body><template>"
            + '<img class="p">' * 70000
            + "</template><script>console.error('gallery loaded');</script></body></html>")

    def handle(self, request):
        if request.path == "/":
            return 200, {"Content-Type": "text/html"}, self.PAGE
        return 404, {"Content-Type": "text/plain"}, "missing"


def test_debug_brief_of_a_megabyte_of_images_keeps_the_window_answering():
    """The audit of the page's markup once held the window for over 20 s on such a page and no
    brief came; the bridge's pings, answered on the main loop, measure the window meanwhile."""
    with FakeGallery() as page:
        settings = site_settings(page.url + "/")
        settings["localBridgeEnabled"] = True
        qv.write_settings(settings)
        qv.write_preferences({"shell.destination": "Preview"})
        with qv.App(env=WEBKIT) as app:
            app.resize(1500, 900)
            bridge = BridgeClient(timeout=60)
            qv.wait_until(bridge.ready, what="the bridge files")
            badges = control(app, "Open console issues")
            qv.wait_until(lambda: "1" in labels_in_order(badges), timeout=60,
                          what="the page parsed to its last line")
            longest = [0.0]
            done = threading.Event()

            def ping():
                while not done.is_set():
                    start = time.monotonic()
                    bridge.ping()
                    longest[0] = max(longest[0], time.monotonic() - start)
                    time.sleep(0.05)

            pinger = threading.Thread(target=ping, daemon=True)
            pinger.start()
            try:
                brief = open_debug_brief(app)
                app.find("label", "[Warning] Images missing alt text \u2014 70000 image tag(s) "
                                  "have no alt text.", within=brief, timeout=30)
            finally:
                done.set()
                pinger.join(timeout=qv.bound(60))
            print(f"longest bridge ping while the brief was made: {longest[0] * 1000:.0f} ms")
            qv.expect(longest[0] <= qv.bound(1.0),
                      f"the window did not answer for {longest[0]:.1f} s")
            app.press(app.find("push button", "Close", within=brief))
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


def webkit_libraries(pid):
    """The WebKit and JavaScriptCore library files mapped into a process."""
    maps = pathlib.Path(f"/proc/{pid}/maps").read_text()
    return {line.split()[-1] for line in maps.splitlines()
            if "libwebkitgtk-6.0" in line or "libjavascriptcoregtk-6.0" in line}


def test_webkit_loads_with_the_first_web_view():
    with FakeSite() as page:
        qv.write_settings(site_settings(page.url + "/"))
        with qv.App(env=WEBKIT) as app:
            app.main_window()
            app.find("label", "Acme")
            qv.expect(not webkit_libraries(app.process.pid),
                      "WebKit is mapped although no screen with a web view has shown")
        qv.write_preferences({"shell.destination": "Preview"})
        with qv.App(env=WEBKIT) as app:
            badges = control(app, "Open console issues")
            qv.wait_until(lambda: "2" in labels_in_order(badges), timeout=60,
                          what="the page's error badge, from the web view")
            qv.expect(len(webkit_libraries(app.process.pid)) == 2,
                      "the preview shows without WebKit and JavaScriptCore mapped")


def test_without_the_web_module_the_preview_says_so_and_the_rest_works():
    with FakeSite() as page:
        qv.write_settings(site_settings(page.url + "/"))
        qv.write_preferences({"shell.destination": "Preview"})
        missing = qv.sandbox() / "gone" / "quorvane-web.so"
        with qv.App(env=dict(WEBKIT, QV_WEB_MODULE=str(missing))) as app:
            app.resize(1200, 800)
            app.find("label", "The web view is not available")
            qv.expect(any(str(missing) in qv.text_of(label)
                          for label in app.find_all("label")),
                      "the notice does not say which module could not be loaded")
            # The screen's own controls still answer.
            app.press(control(app, "Inspector"))
            app.find("label", "Console")
            app.lint()
