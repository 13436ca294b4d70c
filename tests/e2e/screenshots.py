"""The README's pictures, taken from the running program: the whole window, top bar included, in
one colour scheme per run. Not a test: scripts/update-screenshots runs `light` and `dark` through
run-scenario with QV_SCREENSHOTS_OUT naming the folder the pictures go to."""

import ctypes
import datetime
import http.server
import os
import pathlib
import struct
import threading
import time
import uuid
import zlib

import qv_e2e as qv
from fakes import FakeGitHub, FakeModel

WIDTH, HEIGHT = 1600, 1000


def _github_date(hours_ago):
    moment = datetime.datetime.now(datetime.timezone.utc) - datetime.timedelta(hours=hours_ago)
    return moment.strftime("%Y-%m-%dT%H:%M:%SZ")


def _commit(sha, message, author, hours_ago):
    return {"sha": sha, "commit": {"message": message,
                                   "author": {"name": author, "date": _github_date(hours_ago)}}}


COMMITS = [
    _commit("4f2c9e1a7b3d5c8e9f0a1b2c3d4e5f6a7b8c9d0e", "Tighten the hero copy", "Ada Lovelace", 3),
    _commit("9a1b2c3d4e5f60718293a4b5c6d7e8f901234567", "Add alt text to images", "Grace Hopper", 30),
    _commit("0c1d2e3f4a5b6c7d8e9f0a1b2c3d4e5f6a7b8c9d", "Fix footer contrast", "Linus", 24 * 4),
    _commit("5e6f7a8b9c0d1e2f3a4b5c6d7e8f9a0b1c2d3e4f", "Compress the gallery images", "Ada Lovelace",
            24 * 6),
]

PAGE = b"""<!doctype html><html><head><title>Orchard</title>
<style>body{font-family:sans-serif;margin:0;color:#1d2a1f}
header{background:#2f6b3a;color:#fff;padding:48px 40px}h1{margin:0 0 8px;font-size:40px}
main{padding:32px 40px;line-height:1.5}.card{border:1px solid #d7e2d9;border-radius:12px;
padding:16px;margin:12px 0}</style></head><body><header><h1>Orchard</h1>
<p>Fresh fruit from the valley, picked this morning.</p></header><main>
<div class="card"><b>Apples</b><br>Crisp, sweet and local.</div>
<div class="card"><b>Pears</b><br>Ripe in September.</div></main></body></html>"""


ANSWER = ("The header is set in 40-pixel type on dark green, which reads well, but the tagline "
          "below it is small and low in contrast. I can raise the tagline to 18 pixels and "
          "lighten the green behind it.")


class _Page(http.server.BaseHTTPRequestHandler):
    def do_GET(self):  # noqa: N802 (the base class names it)
        self.send_response(200)
        self.send_header("Content-Type", "text/html; charset=utf-8")
        self.send_header("Content-Length", str(len(PAGE)))
        self.end_headers()
        self.wfile.write(PAGE)

    def log_message(self, *args):
        pass


class LiveSite:
    """The site's live page on a loopback port, for the preview."""

    def __enter__(self):
        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), _Page)
        threading.Thread(target=self.server.serve_forever, daemon=True).start()
        self.url = f"http://127.0.0.1:{self.server.server_address[1]}"
        return self

    def __exit__(self, *args):
        self.server.shutdown()
        self.server.server_close()


# ----------------------------------------------------------------------------- capture

class _XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.POINTER(ctypes.c_ubyte)),
                ("byte_order", ctypes.c_int), ("bitmap_unit", ctypes.c_int),
                ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int),
                ("bits_per_pixel", ctypes.c_int)]


def _png(path, width, height, rows):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))
    raw = b"".join(b"\x00" + row for row in rows)
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n")
        out.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)))
        out.write(chunk(b"IDAT", zlib.compress(raw, 9)))
        out.write(chunk(b"IEND", b""))


def capture(app, path):
    """The main window as the X server holds it, trimmed to the window's own frame (the
    client-side border around it is left out)."""
    x = qv.x11()
    window = app.x_window()
    _, _, width, height = x.geometry(window)
    lib = x.lib
    lib.XGetImage.restype = ctypes.POINTER(_XImage)
    lib.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                              ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
    image = lib.XGetImage(x.display, window, 0, 0, width, height, 0xFFFFFFFF, 2)  # ZPixmap
    qv.expect(bool(image), "the window could not be read")
    img = image.contents
    qv.expect(img.bits_per_pixel == 32, f"{img.bits_per_pixel} bits per pixel")
    data = ctypes.string_at(img.data, img.bytes_per_line * img.height)
    fx, fy, fw, fh = qv.extents(app.window)
    if fw <= 0 or fh <= 0 or fx < 0 or fy < 0 or fx + fw > width or fy + fh > height:
        fx, fy, fw, fh = 0, 0, width, height
    rows = []
    for y in range(fy, fy + fh):
        line = data[y * img.bytes_per_line + fx * 4:y * img.bytes_per_line + (fx + fw) * 4]
        rgb = bytearray(fw * 3)
        rgb[0::3] = line[2::4]
        rgb[1::3] = line[1::4]
        rgb[2::3] = line[0::4]
        rows.append(bytes(rgb))
    # The pixels are copied out: the image's own memory goes back to Xlib.
    lib.XFree(ctypes.cast(img.data, ctypes.c_void_p))
    lib.XFree(ctypes.cast(image, ctypes.c_void_p))
    _png(path, fw, fh, rows)
    print(f"wrote {path} ({fw}x{fh})")


def _settled(app):
    """Waits until nothing in the window moves between two looks (a layout or a fade settling)."""
    last = [None]

    def same():
        now = [qv.extents(node) for node in qv.find_all(app.window)[:400]]
        stable = now == last[0]
        last[0] = now
        return stable
    qv.wait_until(same, what="the window to settle", interval=0.3)
    time.sleep(0.3)


# ----------------------------------------------------------------------------- scenes

def _calm_desktop():
    """Animations off, so that no picture catches a transition half-way."""
    folder = pathlib.Path(os.environ["XDG_CONFIG_HOME"]) / "gtk-4.0"
    folder.mkdir(parents=True, exist_ok=True)
    (folder / "settings.ini").write_text("[Settings]\ngtk-enable-animations=false\n")


def _world(scheme, live_url, model=None, onboarded=True, destination="Command Center"):
    account = str(uuid.uuid4()).upper()
    orchard = qv.site("Orchard", "octo", "orchard", credential=account, live_url=live_url)
    harbor = qv.site("Harbor Cafe", "octo", "harbor-cafe", tech_stack="astro", credential=account)
    notes = qv.site("Field Notes", "octo", "field-notes", tech_stack="hugo", credential=account)
    qv.store_secret("github." + account, "ghp_e2e_token")
    settings = {"workspaces": [orchard, harbor, notes], "activeWorkspaceID": orchard["id"],
                "githubAccounts": [{"id": account, "label": "Work"}],
                "themeMode": scheme.capitalize(), "hasCompletedOnboarding": onboarded}
    if model is not None:
        settings.update({"providerID": "custom", "customBaseURL": model.base_url,
                         "customModel": "fake"})
        qv.store_secret("apikey.custom", "sk-e2e")
    qv.write_settings(settings)
    qv.write_preferences({"shell.destination": destination})


def _shoot(scheme, out, name, github, wait_for, model=None, onboarded=True,
           destination="Command Center", then=None):
    with LiveSite() as live:
        _world(scheme, live.url, model=model, onboarded=onboarded, destination=destination)
        with qv.App(env={"QV_GITHUB_API_URL": github.url}) as app:
            app.resize(WIDTH, HEIGHT)
            if then is not None:
                then(app)
            for role_name, label in wait_for:
                app.find(role_name, label, timeout=60)
            _settled(app)
            capture(app, out / f"{name}-{scheme}.png")


def _chat(app):
    field = app.find("text", "Describe a change, issue, or goal\u2026")
    app.click(field)
    app.type("Make the header easier to read")
    app.key("Return")


def _take(scheme):
    out = pathlib.Path(os.environ["QV_SCREENSHOTS_OUT"])
    out.mkdir(parents=True, exist_ok=True)
    _calm_desktop()
    files = {("octo", "orchard"): {"index.html": PAGE.decode()}}
    with FakeGitHub(files=files) as github:
        github.commits = COMMITS
        _shoot(scheme, out, "onboarding-page1", github, [], onboarded=False)
        _shoot(scheme, out, "command-center", github, [("label", "Tighten the hero copy")])
        _shoot(scheme, out, "sites-list", github, [("label", "Harbor Cafe")], destination="Sites")
        _shoot(scheme, out, "history-list", github, [("label", "Compress the gallery images")],
               destination="History")
        with FakeModel(replies=[FakeModel.tool("read_file", path="index.html"), ANSWER]) as model:
            _shoot(scheme, out, "chat-split", github,
                   [("label", "Make the header easier to read"), ("label", ANSWER)],
                   model=model, destination="Agent", then=_chat)


def light():
    _take("light")


def dark():
    _take("dark")
