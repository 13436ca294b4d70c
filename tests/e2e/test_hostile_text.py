"""Hostile text from outside: markup characters, bytes that are not UTF-8 and lone surrogates
are shown as text, and GTK has nothing to say about them."""

import json
import os
import re

import qv_e2e as qv
from fakes import FakeService
from test_preview import WEBKIT, control, site_settings

# What GTK and Pango print when text meets markup or is not UTF-8.
COMPLAINTS = ("Failed to set text", "markup", "Invalid UTF-8", "Pango-WARNING", "Pango-CRITICAL")


def expect_no_complaints(app):
    log = app._log.read_text(errors="replace")
    lines = [line for line in log.splitlines() if any(c in line for c in COMPLAINTS)]
    qv.expect(not lines, "GTK complained about text:\n" + "\n".join(lines))


def test_a_notice_quoting_a_path_that_is_not_utf8_reads_as_text():
    # A data folder whose name is Latin-1 with markup in it, as an old disk may hold.
    home = qv.sandbox() / os.fsdecode(b"caf\xe9 <b>&amp;")
    data = home / "Quorvane"
    data.mkdir(parents=True)
    os.chmod(data, 0o700)
    settings = data / "settings.json"
    settings.write_text(json.dumps({"hasCompletedOnboarding": True,
                                    "notificationSoundsEnabled": False}))
    os.chmod(settings, 0o600)
    (data / "conversations.json").mkdir()
    with qv.App(env={"XDG_DATA_HOME": str(home)}) as app:
        app.find("label", re.compile(r"^Conversations could not be read: cannot read .*"
                                     r"/caf\ufffd <b>&amp;/Quorvane/conversations\.json: "
                                     r"not a regular file$"))
    expect_no_complaints(app)


class HostileSite(FakeService):
    """A page whose console lines hold markup and a lone surrogate."""

    PAGE = """<!doctype html><html><head><title>Hostile</title></head><body>
<p>Nothing to see.</p>
<script>
console.error('<b>bold</b> & <i>slanted');
console.warn('lone \\ud800 surrogate');
console.log('last &amp; <span>line</span>');
</script></body></html>"""

    def handle(self, request):
        if request.path == "/":
            return 200, {"Content-Type": "text/html"}, self.PAGE
        return 404, {"Content-Type": "text/plain"}, "missing"


def test_console_lines_with_markup_and_lone_surrogates_are_listed():
    with HostileSite() as page:
        qv.write_settings(site_settings(page.url + "/"))
        qv.write_preferences({"shell.destination": "Preview"})
        with qv.App(env=WEBKIT) as app:
            app.resize(1500, 900)
            app.press(control(app, "Inspector"))
            app.find("label", "<b>bold</b> & <i>slanted", timeout=60)
            # The line is there, with U+FFFD where the page's text was not Unicode.
            app.find("label", "lone \ufffd surrogate")
            app.find("label", "last &amp; <span>line</span>")
    expect_no_complaints(app)
