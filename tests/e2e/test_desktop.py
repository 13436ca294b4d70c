"""How the windows sit on a desktop with a window manager: secondary windows over the main one,
owned by it, without minimise or a second title bar, and closed by their keys.

These scenarios start openbox on the scenario's display before the program (the others run with
no window manager, where nothing is placed or framed). Openbox reparents every window into a
frame of its own, so windows are found through its client list, not among the root's children,
and clicks are left out: keys and accessible actions reach the controls wherever they sit."""

import ctypes
import os
import shutil
import subprocess

import qv_e2e as qv
from test_chat import calm_desktop, chat_world, field
from test_review import files, write_tool
from fakes import FakeGitHub, FakeModel

_XA_WINDOW = 33
_XA_CARDINAL = 6
_ANY = 0


class Desktop:
    """Openbox on the scenario's display, and what it says about the windows it manages."""

    def __init__(self):
        self.x = qv.x11()
        lib = self.x.lib
        lib.XInternAtom.restype = ctypes.c_ulong
        lib.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        lib.XGetWindowProperty.argtypes = [
            ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_long, ctypes.c_long,
            ctypes.c_int, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
            ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_ulong),
            ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.POINTER(ctypes.c_ubyte))]
        lib.XTranslateCoordinates.argtypes = [
            ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
            ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_int),
            ctypes.POINTER(ctypes.c_ulong)]
        self.process = None

    def __enter__(self):
        openbox = shutil.which("openbox")
        qv.expect(openbox is not None, "openbox is missing: run scripts/install-deps")
        log = open(qv.sandbox() / "openbox.log", "wb")
        self.process = subprocess.Popen([openbox, "--sm-disable"], stdout=log,
                                        stderr=subprocess.STDOUT)
        qv.wait_until(lambda: self.longs(self.x.root, "_NET_SUPPORTING_WM_CHECK", _XA_WINDOW),
                      what="openbox to manage the screen")
        return self

    def __exit__(self, *_):
        if self.process is not None and self.process.poll() is None:
            self.process.terminate()
            self.process.wait(timeout=qv.bound(10))
        return False

    def atom(self, text):
        return self.x.lib.XInternAtom(self.x.display, text.encode(), 0)

    def longs(self, window, prop, kind=_ANY):
        """A property of 32-bit items as a list of ints (empty when it is not set)."""
        actual, fmt = ctypes.c_ulong(), ctypes.c_int()
        count, after = ctypes.c_ulong(), ctypes.c_ulong()
        data = ctypes.POINTER(ctypes.c_ubyte)()
        self.x.lib.XSync(self.x.display, 0)
        status = self.x.lib.XGetWindowProperty(
            self.x.display, window, self.atom(prop), 0, 1024, 0, kind, ctypes.byref(actual),
            ctypes.byref(fmt), ctypes.byref(count), ctypes.byref(after), ctypes.byref(data))
        if status != 0 or not data:
            return []
        values = ctypes.cast(data, ctypes.POINTER(ctypes.c_ulong))
        result = [values[i] for i in range(count.value)] if fmt.value == 32 else []
        self.x.lib.XFree(data)
        return result

    def clients(self):
        """(window, title) of every window openbox manages, in mapping order."""
        result = []
        for window in self.longs(self.x.root, "_NET_CLIENT_LIST", _XA_WINDOW):
            title = ctypes.c_char_p()
            if self.x.lib.XFetchName(self.x.display, window, ctypes.byref(title)) and title.value:
                result.append((window, title.value.decode("utf-8", "replace")))
        return result

    def client(self, title):
        return qv.wait_until(lambda: next((w for w, t in self.clients() if t == title), None),
                             what=f"openbox managing the window {title!r}")

    def rectangle(self, window):
        """The window's client area on the screen: x, y, width, height."""
        x, y, child = ctypes.c_int(), ctypes.c_int(), ctypes.c_ulong()
        self.x.lib.XTranslateCoordinates(self.x.display, window, self.x.root, 0, 0,
                                         ctypes.byref(x), ctypes.byref(y), ctypes.byref(child))
        _, _, width, height = self.x.geometry(window)
        return x.value, y.value, width, height

    def owner(self, window):
        found = self.longs(window, "WM_TRANSIENT_FOR", _XA_WINDOW)
        return found[0] if found else None

    def frame(self, window):
        """Openbox's decorations around the window: left, right, top, bottom."""
        return qv.wait_until(lambda: self.longs(window, "_NET_FRAME_EXTENTS", _XA_CARDINAL),
                             what="openbox to frame the window")

    def click(self, app, node, title="Quorvane"):
        """A pointer click at the node's centre; its window is found by title in openbox's
        list, as the root's children are openbox's frames."""
        qv.wait_until(lambda: qv.has_extents(node), what=f"{qv.name(node)!r} on screen")
        x, y, w, h = qv.extents(node)
        qv.click_at(x + w / 2, y + h / 2, self.rectangle(self.client(title))[:2])


def expect_over(desktop, main, window, what):
    """`window` belongs to `main`, sits inside it, near its middle, and has no title bar or
    minimise from openbox."""
    qv.expect(desktop.owner(window) == main, f"{what} is not transient for the main window")
    mx, my, mw, mh = desktop.rectangle(main)

    def centred():
        x, y, w, h = desktop.rectangle(window)
        return (mx <= x and x + w <= mx + mw and my <= y and y + h <= my + mh
                and abs((x + w / 2) - (mx + mw / 2)) <= 40)
    qv.wait_until(centred, what=f"{what} placed over the main window "
                                f"({desktop.rectangle(window)} over {(mx, my, mw, mh)})")
    # No frame of openbox's, so none of its title bars or buttons; the window's own controls
    # are looked at through the accessibility tree.
    left, right, top, bottom = desktop.frame(window)
    qv.expect(top == 0, f"openbox framed {what} with a title bar {top} px high")


def no_minimise_button(app, window, what):
    buttons = [qv.name(n) for n in app.find_all("push button", within=window)]
    qv.expect("Minimize" not in buttons and "Minimise" not in buttons,
              f"{what} offers minimise: {buttons}")


def test_settings_sits_over_the_main_window_and_closes_on_its_keys():
    calm_desktop()
    with Desktop() as desktop, qv.App() as app:
        main = desktop.client("Quorvane")
        for close_keys in (("Escape", ()), ("w", ("Control_L",))):
            app.ctrl("comma")
            settings = app.frame("GitHub", timeout=20)
            expect_over(desktop, main, desktop.client("GitHub"), "the settings window")
            no_minimise_button(app, settings, "the settings window")
            qv.wait_until(lambda: "active" in qv.states(settings), what="settings focused")
            app.key(*close_keys)
            app.gone("GitHub")
            qv.wait_until(lambda: "active" in qv.states(app.window), what="the main window focused")


def test_sheets_and_palette_sit_over_the_main_window_without_a_second_title_bar():
    calm_desktop()
    qv.write_settings({"workspaces": []})
    qv.write_preferences({"shell.destination": "Sites"})
    with Desktop() as desktop, qv.App() as app:
        main = desktop.client("Quorvane")
        app.find("label", "No websites yet")
        app.press(app.find("push button", "Add Website"))
        sheet = app.frame("Add Website", timeout=20)
        expect_over(desktop, main, desktop.client("Add Website"), "the Add Website sheet")
        no_minimise_button(app, sheet, "the Add Website sheet")
        qv.wait_until(lambda: "active" in qv.states(sheet), what="the sheet focused")
        app.ctrl("w")
        app.gone("Add Website")

        # Keys go to the focused window; until openbox hands focus back, Ctrl+K reaches nobody.
        qv.wait_until(lambda: "active" in qv.states(app.window), what="the main window focused")
        app.ctrl("k")
        palette = app.frame("Command Palette")
        expect_over(desktop, main, desktop.client("Command Palette"), "the palette")
        qv.wait_until(lambda: "active" in qv.states(palette), what="the palette focused")
        app.ctrl("w")
        app.gone("Command Palette")


def test_the_review_sheet_closes_and_leaves_the_change_staged():
    model = FakeModel(replies=[write_tool("about.html", "<p>Gone</p>\n", "About"), "Staged."])
    chat_world(model)
    with Desktop() as desktop, FakeGitHub(files=files()) as github, \
            qv.App(env={"QV_GITHUB_API_URL": github.url}) as app:
        main = desktop.client("Quorvane")
        desktop.click(app, field(app))
        app.type("Change the about page")
        app.key("Return")
        sheet = app.frame("about.html", timeout=20)
        expect_over(desktop, main, desktop.client("about.html"), "the review sheet")
        app.press(app.find("push button", "Close", within=sheet))
        app.gone("about.html")
        app.find("label", "1 change ready to review")
        app.press(app.find("push button", "about.html"))
        sheet = app.frame("about.html")
        qv.wait_until(lambda: "active" in qv.states(sheet), what="the sheet focused")
        app.ctrl("w")
        app.gone("about.html")
        app.find("label", "1 change ready to review")
        qv.expect(not github.requests_to("PUT", "/"), "nothing was committed")


def ended(app):
    """The run ends by itself, with status 0, as closing its last window ends it."""
    qv.wait_until(lambda: app.process.poll() is not None, timeout=30, what="the program to end")
    qv.expect(app.process.returncode == 0,
              f"the program ended with status {app.process.returncode}\n" + app.log())


def test_the_keys_of_the_desktop():
    calm_desktop()
    qv.write_settings({"workspaces": []})
    qv.write_preferences({"shell.destination": "Sites"})
    with Desktop() as desktop, qv.App() as app:
        main = desktop.client("Quorvane")
        app.find("label", "No websites yet")

        # Ctrl+? shows the keys, over the main window; Escape closes it.
        app.key("question", ("Control_L", "Shift_L"))
        shortcuts = app.frame("Keyboard Shortcuts")
        qv.expect(desktop.owner(desktop.client("Keyboard Shortcuts")) == main,
                  "the Keyboard Shortcuts window is not transient for the main window")
        for title in ("Command palette", "Close the window", "Quit", "Main menu"):
            app.find("label", title, within=shortcuts)
        qv.wait_until(lambda: "active" in qv.states(shortcuts), what="the shortcuts focused")
        app.key("Escape")
        app.gone("Keyboard Shortcuts")

        # F10 opens the main menu, which offers the same window.
        qv.wait_until(lambda: "active" in qv.states(app.window), what="the main window focused")
        app.key("F10")
        item = app.find("menu item", "Keyboard Shortcuts")
        # Each item shows its command's keys, as the palette does.
        app.find("label", "Ctrl+?", within=item)
        app.press(item)
        shortcuts = app.frame("Keyboard Shortcuts")
        qv.wait_until(lambda: "active" in qv.states(shortcuts), what="the shortcuts focused")
        app.ctrl("w")
        app.gone("Keyboard Shortcuts")

        # The palette shows a command's keys beside it.
        qv.wait_until(lambda: "active" in qv.states(app.window), what="the main window focused")
        app.ctrl("k")
        palette = app.frame("Command Palette")
        app.find("label", "Ctrl+,", within=palette)
        qv.wait_until(lambda: "active" in qv.states(palette), what="the palette focused")
        app.key("Escape")
        app.gone("Command Palette")

        # Ctrl+Q ends the run as closing the window does: cleanly.
        qv.wait_until(lambda: "active" in qv.states(app.window), what="the main window focused")
        app.ctrl("q")
        ended(app)


def test_ctrl_w_closes_the_main_window_and_ends_the_run():
    calm_desktop()
    with Desktop() as desktop, qv.App() as app:
        desktop.client("Quorvane")
        qv.wait_until(lambda: "active" in qv.states(app.window), what="the main window focused")
        app.ctrl("w")
        ended(app)
