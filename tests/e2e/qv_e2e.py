"""Drives the real Quorvane program through the accessibility tree.

A scenario is a module-level function `test_*` in tests/e2e/test_<area>.py; run-scenario gives
each one its own X server, D-Bus session, keyring and HOME, so a scenario may prepare files and
secrets freely. Everything waits with a bound; nothing sleeps for a fixed time.
"""

import configparser
import ctypes
import ctypes.util
import json
import os
import pathlib
import re
import signal
import subprocess
import time
import uuid

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402
import pyatspi  # noqa: E402

DEFAULT_TIMEOUT = 10.0
# How much slower than an idle developer machine this one may be (the C++ tests read the same
# variable): every bound on a wait is multiplied by it. A wait that succeeds returns as soon as its
# state arrives, so a large factor only delays the report of a failure.
try:
    TIME_SCALE = max(1.0, float(os.environ.get("QV_TEST_TIME_SCALE") or 1))
except ValueError:
    TIME_SCALE = 1.0


def bound(seconds):
    """A bound on a wait, scaled for this machine."""
    return seconds * TIME_SCALE


# libatspi gives a method call 0.8 s by default (then "Did not receive a reply"): a program busy
# laying out a window on a loaded machine can take longer to answer a question about its tree.
Atspi.set_timeout(int(bound(30) * 1000), int(bound(60) * 1000))
APP_ID = "app.quorvane.Quorvane"

# Roles a user operates; each needs a real accessible name.
CONTROL_ROLES = {
    "push button", "toggle button", "check box", "radio button", "menu item",
    "check menu item", "radio menu item", "entry", "password text", "combo box",
    "spin button", "slider", "link", "page tab", "switch",
}

# GTK 4.8 names a node after its widget's type when it has no name and a role that wants one:
# "GtkImage", "gtkmm__GtkWidget", "AdwSqueezer", "gtkmm__CustomObject_QvAgentScreenView".
TYPE_NAME = re.compile(r"^(gtkmm__)?((Gtk|Adw)[A-Za-z]+|CustomObject_\w+)$")

# Made by GTK inside its own widgets (a scrolled window's bars, the item wrapper of a grid or list
# view, a paned's handle, an expander's arrow), with no way for the program to give them a role or
# a name. (The cells of a flow box and the rows of a list box are the program's to name.)
GTK_PARTS = {"GtkScrollbar", "GtkRange", "GtkListItemWidget", "GtkPanedHandle", "GtkBuiltinIcon"}

# A colour code ("#33B8C7", "#fff"): read aloud, it says nothing of the colour.
HEX_COLOUR = re.compile(r"(?<![\w#])#([0-9A-Fa-f]{3}|[0-9A-Fa-f]{6}|[0-9A-Fa-f]{8})(?!\w)")


class ScenarioError(AssertionError):
    pass


# ----------------------------------------------------------------------------- waiting

def pump():
    """Lets libatspi take in the events that keep its view of the tree current."""
    context = GLib.MainContext.default()
    while context.pending():
        context.iteration(False)


def wait_until(predicate, timeout=DEFAULT_TIMEOUT, what="a condition", interval=0.05):
    """Polls `predicate` until it returns something true and returns that; fails, naming `what`,
    after bound(timeout). The one wait of the scenarios: every other wait goes through it."""
    timeout = bound(timeout)
    deadline = time.monotonic() + timeout
    last_error = None
    while True:
        pump()
        try:
            value = predicate()
            if value:
                return value
        except (GLib.Error, RuntimeError) as error:  # a node that went away while we looked
            last_error = error
        if time.monotonic() >= deadline:
            detail = f" (last error: {last_error})" if last_error else ""
            raise ScenarioError(f"timed out after {timeout:g} s waiting for {what}{detail}")
        time.sleep(interval)


def expect(condition, message):
    if not condition:
        raise ScenarioError(message)


# ----------------------------------------------------------------------------- the tree

def role(node):
    try:
        return node.getRoleName()
    except Exception:
        return ""


def name(node):
    try:
        return node.name or ""
    except Exception:
        return ""


def states(node):
    try:
        return {pyatspi.stateToString(s) for s in node.getState().getStates()}
    except Exception:
        return set()


def is_selected(node):
    return "selected" in states(node)


def is_expanded(node):
    return "expanded" in states(node)


def is_focused(node):
    return "focused" in states(node)


def is_sensitive(node):
    return "sensitive" in states(node)


def description(node):
    try:
        return node.description or ""
    except Exception:
        return ""


def extents(node):
    """(x, y, width, height) in window coordinates."""
    box = node.queryComponent().getExtents(pyatspi.WINDOW_COORDS)
    return box.x, box.y, box.width, box.height


def has_extents(node):
    try:
        _, _, w, h = extents(node)
        return w > 0 and h > 0
    except Exception:
        return False


def children(node):
    try:
        return [node.getChildAtIndex(i) for i in range(node.childCount)]
    except Exception:
        return []


def walk(node):
    """Every node below `node`, depth first, `node` included."""
    stack = [node]
    while stack:
        current = stack.pop()
        if current is None:
            continue
        yield current
        stack.extend(reversed(children(current)))


def _name_matches(actual, wanted):
    if wanted is None:
        return True
    if callable(wanted):
        return wanted(actual)
    if isinstance(wanted, re.Pattern):
        return wanted.search(actual) is not None
    return actual == wanted


def find_all(root, role_name=None, name_=None, showing=True):
    """Nodes below `root` with that role ("push button") and name (text, regex or predicate).
    With `showing`, only nodes that are visible and take room on screen."""
    found = []
    for node in walk(root):
        if role_name is not None and role(node) != role_name:
            continue
        if not _name_matches(name(node), name_):
            continue
        if showing and not ("visible" in states(node) and has_extents(node)):
            continue
        found.append(node)
    return found


def text_of(node):
    """The text a label or text view shows."""
    try:
        text = node.queryText()
        return text.getText(0, text.characterCount)
    except NotImplementedError:
        return name(node)


def dump(root, limit=400):
    lines = []
    for node in walk(root):
        depth = 0
        parent = node
        while parent is not None and parent != root and depth < 40:
            parent = parent.parent
            depth += 1
        lines.append("  " * depth + f"[{role(node)}] {name(node)!r} {sorted(states(node) & {'selected', 'expanded', 'focused', 'visible'})}")
        if len(lines) >= limit:
            lines.append("...")
            break
    return "\n".join(lines)


# ----------------------------------------------------------------------------- X11 through ctypes

class _X11:
    def __init__(self):
        self.lib = ctypes.CDLL(ctypes.util.find_library("X11"))
        self.lib.XOpenDisplay.restype = ctypes.c_void_p
        self.lib.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.lib.XDefaultRootWindow.restype = ctypes.c_ulong
        self.lib.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        self.lib.XStringToKeysym.restype = ctypes.c_ulong
        self.lib.XStringToKeysym.argtypes = [ctypes.c_char_p]
        self.lib.XKeysymToKeycode.restype = ctypes.c_ubyte
        self.lib.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        self.lib.XResizeWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_uint, ctypes.c_uint]
        self.lib.XQueryTree.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
                                        ctypes.POINTER(ctypes.c_ulong),
                                        ctypes.POINTER(ctypes.POINTER(ctypes.c_ulong)),
                                        ctypes.POINTER(ctypes.c_uint)]
        self.lib.XFetchName.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_char_p)]
        self.lib.XGetGeometry.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
                                          ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_int),
                                          ctypes.POINTER(ctypes.c_uint), ctypes.POINTER(ctypes.c_uint),
                                          ctypes.POINTER(ctypes.c_uint), ctypes.POINTER(ctypes.c_uint)]
        self.lib.XFree.argtypes = [ctypes.c_void_p]
        self.lib.XFlush.argtypes = [ctypes.c_void_p]
        self.lib.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        self.lib.XQueryPointer.argtypes = [ctypes.c_void_p, ctypes.c_ulong,
                                           ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_ulong),
                                           ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_int),
                                           ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_int),
                                           ctypes.POINTER(ctypes.c_uint)]
        # A window can go between listing the tree and asking about it (a dialog closing); Xlib's
        # default handler ends the process on that BadWindow, so errors are ignored and the
        # asking code sees an empty answer.
        self._ignore_errors = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)(
            lambda display, event: 0)
        self.lib.XSetErrorHandler.argtypes = [ctypes.c_void_p]
        self.lib.XSetErrorHandler(ctypes.cast(self._ignore_errors, ctypes.c_void_p))
        self.display = self.lib.XOpenDisplay(None)
        if not self.display:
            raise ScenarioError("cannot open the X display")
        self.root = self.lib.XDefaultRootWindow(self.display)

    def keysym(self, key_name):
        value = self.lib.XStringToKeysym(key_name.encode())
        if value == 0:
            raise ScenarioError(f"unknown key name {key_name!r}")
        return value

    def keycode(self, key_name):
        return self.lib.XKeysymToKeycode(self.display, self.keysym(key_name))

    def toplevels(self):
        """(window id, WM_NAME) of the root's mapped children."""
        root_return = ctypes.c_ulong()
        parent_return = ctypes.c_ulong()
        kids = ctypes.POINTER(ctypes.c_ulong)()
        count = ctypes.c_uint()
        self.lib.XQueryTree(self.display, self.root, ctypes.byref(root_return),
                            ctypes.byref(parent_return), ctypes.byref(kids), ctypes.byref(count))
        result = []
        for i in range(count.value):
            window = kids[i]
            title = ctypes.c_char_p()
            if self.lib.XFetchName(self.display, window, ctypes.byref(title)) and title.value:
                result.append((window, title.value.decode("utf-8", "replace")))
        if kids:
            self.lib.XFree(kids)
        return result

    def geometry(self, window):
        root_return = ctypes.c_ulong()
        x, y = ctypes.c_int(), ctypes.c_int()
        w, h, border, depth = ctypes.c_uint(), ctypes.c_uint(), ctypes.c_uint(), ctypes.c_uint()
        self.lib.XGetGeometry(self.display, window, ctypes.byref(root_return), ctypes.byref(x),
                              ctypes.byref(y), ctypes.byref(w), ctypes.byref(h),
                              ctypes.byref(border), ctypes.byref(depth))
        return x.value, y.value, w.value, h.value

    def resize(self, window, width, height):
        self.lib.XResizeWindow(self.display, window, width, height)
        self.lib.XSync(self.display, 0)

    def pointer(self):
        """Where the X server has the pointer now, in screen coordinates."""
        root_return, child = ctypes.c_ulong(), ctypes.c_ulong()
        x, y, window_x, window_y = ctypes.c_int(), ctypes.c_int(), ctypes.c_int(), ctypes.c_int()
        mask = ctypes.c_uint()
        self.lib.XQueryPointer(self.display, self.root, ctypes.byref(root_return),
                               ctypes.byref(child), ctypes.byref(x), ctypes.byref(y),
                               ctypes.byref(window_x), ctypes.byref(window_y), ctypes.byref(mask))
        return x.value, y.value


_x11 = None


def x11():
    global _x11
    if _x11 is None:
        _x11 = _X11()
    return _x11


# ----------------------------------------------------------------------------- input

# Where the pointer rests between clicks: the screen's far corner, outside every window. A
# pointer left on a control shows its tooltip, and GTK then drops the next click.
PARKED = (1915, 1195)


def move_pointer(x, y, what):
    """Moves the pointer and waits until the X server has it there."""
    pyatspi.Registry.generateMouseEvent(x, y, "abs")
    pump()
    wait_until(lambda: x11().pointer() == (x, y), what=what)


def click_at(x, y, window_origin=(0, 0)):
    """Moves the pointer there, clicks, and parks it again. The accessibility registry sends the
    three to the X server in order over one connection, so once the server has the pointer parked
    it has taken the click in, and the program gets the press and release where the pointer was
    and before it leaves."""
    px, py = window_origin[0] + int(x), window_origin[1] + int(y)
    move_pointer(px, py, f"the pointer at {px},{py}")
    pyatspi.Registry.generateMouseEvent(px, py, "b1c")
    pump()
    move_pointer(*PARKED, "the pointer parked after the click")


def drag_between(start, end, window_origin=(0, 0), steps=6):
    """Presses the first button at `start`, moves the pointer to `end` in steps, releases it
    there and parks the pointer. Each step waits for the server to have the pointer there, so
    the program gets the press, the motions and the release in order."""
    (sx, sy), (ex, ey) = [(window_origin[0] + int(x), window_origin[1] + int(y))
                          for x, y in (start, end)]
    move_pointer(sx, sy, f"the pointer at {sx},{sy}")
    pyatspi.Registry.generateMouseEvent(sx, sy, "b1p")
    pump()
    for step in range(1, steps + 1):
        x, y = sx + (ex - sx) * step // steps, sy + (ey - sy) * step // steps
        move_pointer(x, y, f"the dragged pointer at {x},{y}")
    pyatspi.Registry.generateMouseEvent(ex, ey, "b1r")
    pump()
    move_pointer(*PARKED, "the pointer parked after the drag")


def key(key_name, modifiers=()):
    """Presses and releases a key by its X name ("k", "Return", "Down", "Escape", "space"),
    holding the modifier keys ("Control_L", "Shift_L", "Alt_L") by key code."""
    codes = [x11().keycode(m) for m in modifiers]
    for code in codes:
        pyatspi.Registry.generateKeyboardEvent(code, None, pyatspi.KEY_PRESS)
    pyatspi.Registry.generateKeyboardEvent(x11().keysym(key_name), None, pyatspi.KEY_SYM)
    for code in reversed(codes):
        pyatspi.Registry.generateKeyboardEvent(code, None, pyatspi.KEY_RELEASE)
    pump()


def type_text(text):
    """Types plain ASCII text key by key (lower-case letters, digits, space, punctuation)."""
    for char in text:
        keysym = 0x20 if char == " " else ord(char)
        if char.isupper():
            key(char.lower(), modifiers=("Shift_L",))
            continue
        pyatspi.Registry.generateKeyboardEvent(keysym, None, pyatspi.KEY_SYM)
    pump()


# ----------------------------------------------------------------------------- fixtures on disk

def sandbox():
    return pathlib.Path(os.environ["QV_E2E_SANDBOX"])


def data_dir():
    return pathlib.Path(os.environ["XDG_DATA_HOME"]) / "Quorvane"


def config_dir():
    return pathlib.Path(os.environ["XDG_CONFIG_HOME"]) / "Quorvane"


def settings_path():
    return data_dir() / "settings.json"


def preferences_path():
    return config_dir() / "preferences.ini"


def site(name_, owner, repo, tech_stack="vanillaHTML", credential=None, site_id=None, live_url=None):
    """One site record as settings.json keeps it."""
    record = {
        "id": (site_id or str(uuid.uuid4())).upper(),
        "name": name_,
        "gitOwner": owner,
        "gitRepo": repo,
        "gitBranch": "main",
        "techStack": tech_stack,
        "deployment": "githubPages",
        "defaultModel": "",
        "customRules": "",
        "deploymentConfig": {"liveURL": live_url} if live_url else {},
        "memory": "",
    }
    if credential:
        record["githubCredentialID"] = credential.upper()
    return record


def write_settings(settings):
    """Writes settings.json before the program starts; onboarding counts as done unless the
    dictionary says otherwise."""
    data_dir().mkdir(parents=True, exist_ok=True)
    os.chmod(data_dir(), 0o700)
    content = {"hasCompletedOnboarding": True, "notificationSoundsEnabled": False}
    content.update(settings)
    path = settings_path()
    path.write_text(json.dumps(content))
    os.chmod(path, 0o600)


def read_settings():
    return json.loads(settings_path().read_text())


def write_preferences(values):
    config_dir().mkdir(parents=True, exist_ok=True)
    keys = configparser.ConfigParser(interpolation=None)
    keys.optionxform = str
    keys["Quorvane"] = {k: (("true" if v else "false") if isinstance(v, bool) else str(v))
                        for k, v in values.items()}
    with open(preferences_path(), "w") as out:
        keys.write(out, space_around_delimiters=False)


def read_preferences():
    keys = configparser.ConfigParser(interpolation=None)
    keys.optionxform = str
    keys.read(preferences_path())
    return dict(keys["Quorvane"]) if keys.has_section("Quorvane") else {}


def store_secret(account, value):
    """Stores a secret the way a user would with secret-tool; the program finds it by its
    service and account attributes ("apikey.custom", "github.token", "github.<UUID>")."""
    subprocess.run(["secret-tool", "store", "--label", f"Quorvane {account}", "service", APP_ID,
                    "account", account], input=value.encode(), check=True, timeout=bound(20))


def lookup_secret(account):
    done = subprocess.run(["secret-tool", "lookup", "service", APP_ID, "account", account],
                          capture_output=True, timeout=bound(20))
    return done.stdout.decode() if done.returncode == 0 else None


# ----------------------------------------------------------------------------- the program

def _largest_window_titled(title):
    """The X window of that title with the largest area. Tooltips and popovers are windows of
    their own that carry the application's name too, and the newest one is often a tooltip."""
    matches = [w for w, t in x11().toplevels() if t == title]
    if not matches:
        return None
    return max(matches, key=lambda w: x11().geometry(w)[2] * x11().geometry(w)[3])


class App:
    """The program under test. Use as a context manager: leaving the block ends the program
    with SIGTERM and fails the scenario when it does not exit cleanly (status 0).

        with App(env={"QV_GITHUB_API_URL": github.url}) as app:
            app.click(app.find("push button", "Sites"))
    """

    def __init__(self, env=None, args=(), timeout=30.0):
        self.env = dict(os.environ)
        self.env.update(env or {})
        # The command center asks GitHub for commits as soon as a site has a token; a scenario
        # without a GitHub fake gets a closed loopback port, never the real service.
        self.env.setdefault("QV_GITHUB_API_URL", "http://127.0.0.1:9")
        self.args = list(args)
        self.timeout = timeout
        self.process = None
        self.accessible = None
        self.window = None
        self._log = None

    # -- life
    def __enter__(self):
        self.start()
        return self

    def __exit__(self, kind, value, traceback):
        if kind is not None:
            self._report_failure()
            self.kill()
            return False
        self.stop()
        return False

    def start(self):
        program = os.environ["QV_E2E_PROGRAM"]
        index = len(list(sandbox().glob("program-*.log")))
        self._log = sandbox() / f"program-{index}.log"
        with open(self._log, "wb") as log:
            self.process = subprocess.Popen([program, *self.args], env=self.env, stdout=log,
                                            stderr=subprocess.STDOUT)
        self.accessible = wait_until(self._find_application, self.timeout,
                                     "the program on the accessibility bus")
        self.window = self.main_window(timeout=self.timeout)

    def _find_application(self):
        if self.process.poll() is not None:
            raise ScenarioError(f"the program exited early with status {self.process.returncode}\n"
                                + self.log())
        desktop = pyatspi.Registry.getDesktop(0)
        for app in children(desktop):
            try:
                if app is not None and app.get_process_id() == self.process.pid:
                    return app
            except Exception:
                continue
        return None

    def main_window(self, timeout=DEFAULT_TIMEOUT):
        return self.frame("Quorvane", timeout=timeout)

    def frame(self, title, timeout=DEFAULT_TIMEOUT):
        """A top-level window of the program by title (sheets and the palette are frames too;
        message dialogs have the role "dialog", see `dialog`)."""
        return wait_until(lambda: next((w for w in children(self.accessible)
                                        if role(w) == "frame" and name(w) == title), None),
                          timeout, f"the window {title!r}")

    def dialog(self, heading, timeout=DEFAULT_TIMEOUT):
        return wait_until(lambda: next((w for w in children(self.accessible)
                                        if role(w) == "dialog" and name(w) == heading), None),
                          timeout, f"the dialog {heading!r}")

    def windows(self):
        return [(role(w), name(w)) for w in children(self.accessible)]

    def gone(self, title, timeout=DEFAULT_TIMEOUT):
        wait_until(lambda: all(name(w) != title or "visible" not in states(w)
                               for w in children(self.accessible)),
                   timeout, f"the window {title!r} to close")
        self.ask_past_the_last_window()

    def ask_past_the_last_window(self):
        """Asks for the window one past the last, as a screen reader does whose count of windows
        went stale while one closed. GTK 4.8 answers with the last window in its list and
        crashes when that window is hidden: a window left behind hidden fails here."""
        try:
            self.accessible.getChildAtIndex(self.accessible.childCount)
        except Exception:
            try:
                self.process.wait(timeout=bound(5))
            except subprocess.TimeoutExpired:
                return  # refused, and still running
            raise ScenarioError("the program died when asked for the window past its last\n"
                                + self.log())

    def stop(self, timeout=30.0):
        """Ends the program as the session would and checks that it exited with status 0."""
        # Exiting writes what is pending and ends the web processes; a loaded machine takes its
        # time over that, so the bound is generous.
        if self.process is None or self.process.poll() is not None:
            status = None if self.process is None else self.process.returncode
            expect(status in (None, 0), f"the program had exited with status {status}\n" + self.log())
            return
        self.process.send_signal(signal.SIGTERM)
        timeout = bound(timeout)
        try:
            status = self.process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            self.kill()
            raise ScenarioError("the program did not exit within %g s of SIGTERM\n%s"
                                % (timeout, self.log()))
        expect(status == 0, f"the program exited with status {status} after SIGTERM\n" + self.log())

    def kill(self):
        if self.process is not None and self.process.poll() is None:
            self.process.kill()
            self.process.wait(timeout=bound(10))

    def log(self):
        try:
            return self._log.read_text(errors="replace")[-8000:]
        except Exception:
            return ""

    def _report_failure(self):
        print("---- program output ----")
        print(self.log())
        try:
            print("---- windows ----")
            for w in children(self.accessible):
                print(dump(w, limit=250))
        except Exception as error:
            print(f"(no tree: {error})")

    # -- finding
    def find(self, role_name, name_=None, within=None, timeout=DEFAULT_TIMEOUT, showing=True,
             what=None):
        """The first matching node below `within` (default: the main window), waiting for it."""
        root = within or self.window
        return wait_until(lambda: next(iter(find_all(root, role_name, name_, showing)), None),
                          timeout, what or f"a {role_name!r} named {name_!r}")

    def find_all(self, role_name, name_=None, within=None, showing=True):
        pump()
        return find_all(within or self.window, role_name, name_, showing)

    def absent(self, role_name, name_=None, within=None, timeout=DEFAULT_TIMEOUT):
        wait_until(lambda: not find_all(within or self.window, role_name, name_, True), timeout,
                   f"no showing {role_name!r} named {name_!r}")

    # -- acting
    def origin_of(self, node):
        """Where the window holding `node` sits on the screen (windows open at the origin when
        there is no window manager; sheets may not)."""
        top = node
        while top is not None and role(top) not in ("frame", "dialog", "window"):
            top = top.parent
        title = name(top) if top is not None else "Quorvane"
        window = _largest_window_titled(title)
        if window is None:
            return 0, 0
        x, y, _, _ = x11().geometry(window)
        return x, y

    def click(self, node):
        """A pointer click at the centre of the node, once it has stopped moving (a layout that
        just changed may still be settling)."""
        wait_until(lambda: has_extents(node), what=f"{name(node)!r} to take room on screen")
        last = [None]

        def settled():
            now = extents(node)
            same = now == last[0]
            last[0] = now
            return same
        wait_until(settled, what=f"{name(node)!r} to stop moving", interval=0.08)
        x, y, w, h = last[0]
        click_at(x + w / 2, y + h / 2, self.origin_of(node))
        pump()

    def press(self, node):
        """Runs the node's first action (a button's "click") without the pointer."""
        node.queryAction().doAction(0)
        pump()

    def set_text(self, node, text):
        node.queryEditableText().setTextContents(text)
        pump()

    def key(self, key_name, modifiers=()):
        key(key_name, modifiers)

    def ctrl(self, key_name):
        key(key_name, ("Control_L",))

    def type(self, text):
        type_text(text)

    def focused(self):
        for node in walk(self.window):
            if "focused" in states(node):
                return node
        return None

    # -- size
    def x_window(self, title="Quorvane"):
        window = _largest_window_titled(title)
        expect(window is not None, f"no X window titled {title!r} among {x11().toplevels()}")
        return window

    _frame_margin = None

    def resize(self, width, height=900):
        """Sizes the main window so that its content is `width` by `height` points (a click
        afterwards waits for its target to stop moving). The client-side frame takes a few
        pixels around the content; that margin is measured once."""
        window = self.x_window()
        if App._frame_margin is None:
            x11().resize(window, width, height)
            wait_until(lambda: abs(extents(self.window)[2] - width) <= 20 and
                       abs(extents(self.window)[3] - height) <= 20,
                       what=f"a size near {width}x{height}")
            _, _, frame_w, frame_h = extents(self.window)
            App._frame_margin = (width - frame_w, height - frame_h)
        mw, mh = App._frame_margin
        if x11().geometry(window)[2:] != (width + mw, height + mh):
            x11().resize(window, width + mw, height + mh)
        # Scenarios test 20 points off the breakpoints, so a few points either way are fine.
        wait_until(lambda: abs(extents(self.window)[2] - width) <= 4 and
                   abs(extents(self.window)[3] - height) <= 4,
                   what=f"the size {width}x{height} (now {extents(self.window)[2:]})")

    # -- checks
    def lint(self, within=None):
        """Fails on what a screen reader would read wrong below `within` (see `lint_findings`);
        returns the lines for GTK's own parts named by their type, which the program cannot
        reach."""
        bad, internal = lint_findings(within or self.window)
        expect(not bad, "what a screen reader hears wrong:\n  " + "\n  ".join(bad))
        return internal


# ----------------------------------------------------------------------------- what is heard

def _inside_gtk_part(node, label):
    if label in GTK_PARTS:
        return True
    current = node
    for _ in range(3):
        if current is None:
            return False
        if role(current) == "scroll bar":
            return True
        current = current.parent
    return False


def _trail(node):
    """The node and the two named nodes above it, as one line."""
    trail, parent = [], node.parent
    while parent is not None and len(trail) < 2:
        if name(parent) and not TYPE_NAME.match(name(parent)):
            trail.append(f"[{role(parent)}] {name(parent)!r}")
        parent = parent.parent
    return f"[{role(node)}] {name(node)!r} under {' < '.join(trail)}"


def _read_twice(node):
    """A name that is its only child's name said twice ("Later Later"): GTK 4.8 joins a label
    that names its widget (a mnemonic's) to the widget's own content. The mnemonic's underscore
    may stay in the first half."""
    kids = children(node)
    if len(kids) != 1:
        return False
    inner = name(kids[0]).strip()
    return bool(inner) and name(node).strip() in (f"{inner} {inner}", f"_{inner} {inner}")


def lint_findings(root):
    """(bad, internal) below `root`, each a list of lines. Bad: a control without a real name
    (empty or a type name: "GtkEntry", "gtkmm__GtkExpander"), any shown node named after its
    widget type ("GtkPicture", "AdwSqueezer"), a name that is its only child's name twice, and a
    colour code where a name should be (anywhere in a control's name, or a whole name).
    Internal: nodes of GTK's own parts named by type."""
    bad, internal = [], []
    for node in walk(root):
        node_states = states(node)
        if "visible" not in node_states:
            continue
        label = name(node).strip()
        node_role = role(node)
        if node_role in CONTROL_ROLES and not label:
            bad.append("no name: " + _trail(node))
            continue
        if TYPE_NAME.match(label):
            if node_role in CONTROL_ROLES or has_extents(node):
                (internal if _inside_gtk_part(node, label) else bad).append(
                    ("" if _inside_gtk_part(node, label) else "a type name: ") + _trail(node))
            continue
        if _read_twice(node):
            bad.append("read twice: " + _trail(node))
        if (node_role in CONTROL_ROLES and HEX_COLOUR.search(label)) or \
                HEX_COLOUR.fullmatch(label):
            bad.append("a colour code: " + _trail(node))
    return bad, internal
