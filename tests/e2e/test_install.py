"""The installed program: desktop entry, metainfo, icons and modules in place and valid, and the
installed binary starts into a window that assistive tools can see and shows web pages through the
installed module."""

import os
import pathlib
import socket
import subprocess

import gi

gi.require_version("GdkPixbuf", "2.0")
from gi.repository import GdkPixbuf  # noqa: E402

import qv_e2e as qv  # noqa: E402


def run(*command):
    result = subprocess.run(command, capture_output=True, text=True)
    qv.expect(result.returncode == 0,
              f"{' '.join(command)} failed ({result.returncode}):\n{result.stdout}{result.stderr}")
    return result.stdout


def validate_metainfo(metainfo):
    """appstreamcli's strictest check, no issue left but one: the component id keeps the capital
    of the desktop entry's and the keyring's name, which a pedantic note would have lower-cased."""
    output = run("appstreamcli", "validate", "--pedantic", "--no-net", str(metainfo))
    issues = [line for line in output.splitlines() if line[:3] in ("E: ", "W: ", "I: ", "P: ")]
    accepted = "P: app.quorvane.Quorvane:3: cid-contains-uppercase-letter app.quorvane.Quorvane"
    qv.expect(issues == [accepted] or issues == [], f"the metainfo is not clean:\n{output}")


def test_installed_program_is_valid_and_starts():
    build = pathlib.Path(os.environ["QV_E2E_PROGRAM"]).parent
    prefix = qv.sandbox() / "prefix"
    run("cmake", "--install", str(build), "--prefix", str(prefix))

    desktop = prefix / "share/applications/app.quorvane.Quorvane.desktop"
    metainfo = prefix / "share/metainfo/app.quorvane.Quorvane.metainfo.xml"
    icon = prefix / "share/icons/hicolor/scalable/apps/app.quorvane.Quorvane.svg"
    symbolic = prefix / "share/icons/hicolor/symbolic/apps/app.quorvane.Quorvane-symbolic.svg"
    binary = prefix / "bin/quorvane"
    for path in (desktop, metainfo, icon, symbolic, binary):
        qv.expect(path.exists(), f"{path} was not installed")
    drawn = GdkPixbuf.Pixbuf.new_from_file(str(symbolic))
    qv.expect((drawn.get_width(), drawn.get_height()) == (16, 16),
              f"the symbolic icon is {drawn.get_width()}x{drawn.get_height()}, not 16x16")
    # The program looks for its modules in one folder (the web module's, found below).
    modules = list(prefix.glob("lib*/**/quorvane/quorvane-web.so"))
    qv.expect(len(modules) == 1, f"the web module was not installed once: {modules}")
    for name in ("quorvane-archive.so", "quorvane-sound.so", "quorvane-http.so",
                 "quorvane-secret.so"):
        qv.expect((modules[0].parent / name).is_file(), f"{name} is not beside the web module")
    hints = run("desktop-file-validate", str(desktop))
    qv.expect(not hints.strip(), f"desktop-file-validate has hints:\n{hints}")
    validate_metainfo(metainfo)
    qv.expect(f"Exec={binary}\n" in desktop.read_text(),
              "the desktop entry does not name the installed program by its absolute path")
    # With this marker the updater would treat the whole prefix as its own to replace.
    markers = list(prefix.rglob(".quorvane-install"))
    qv.expect(not markers, f"the install wrote an updater marker: {markers}")

    os.environ["QV_E2E_PROGRAM"] = str(binary)
    with qv.App() as app:
        app.main_window()

    # The installed program finds the installed module: its preview makes a web view, whose
    # failed load (nothing listens at the address) shows the error panel.
    closed = socket.socket()
    closed.bind(("127.0.0.1", 0))
    acme = qv.site("Acme", "acme", "site", live_url=f"http://127.0.0.1:{closed.getsockname()[1]}/")
    qv.write_settings({"workspaces": [acme], "activeWorkspaceID": acme["id"]})
    qv.write_preferences({"shell.destination": "Preview"})
    with qv.App(env={"WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS": "1"}) as app:
        app.find("label", "Preview couldn't load", timeout=60)
        maps = pathlib.Path(f"/proc/{app.process.pid}/maps").read_text()
        qv.expect(str(modules[0].resolve()) in maps, "the installed program did not load the installed module")
    closed.close()
