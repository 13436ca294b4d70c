"""The installed program: desktop entry, metainfo and icon in place and valid, and the installed
binary starts into a window that assistive tools can see."""

import os
import pathlib
import subprocess

import qv_e2e as qv


def run(*command):
    result = subprocess.run(command, capture_output=True, text=True)
    qv.expect(result.returncode == 0,
              f"{' '.join(command)} failed ({result.returncode}):\n{result.stdout}{result.stderr}")
    return result.stdout


def test_installed_program_is_valid_and_starts():
    build = pathlib.Path(os.environ["QV_E2E_PROGRAM"]).parent
    prefix = qv.sandbox() / "prefix"
    run("cmake", "--install", str(build), "--prefix", str(prefix))

    desktop = prefix / "share/applications/app.quorvane.Quorvane.desktop"
    metainfo = prefix / "share/metainfo/app.quorvane.Quorvane.metainfo.xml"
    icon = prefix / "share/icons/hicolor/scalable/apps/app.quorvane.Quorvane.svg"
    binary = prefix / "bin/quorvane"
    for path in (desktop, metainfo, icon, binary):
        qv.expect(path.exists(), f"{path} was not installed")
    run("desktop-file-validate", str(desktop))
    run("appstreamcli", "validate", "--no-net", str(metainfo))
    qv.expect(f"Exec={binary}\n" in desktop.read_text(),
              "the desktop entry does not name the installed program by its absolute path")
    # With this marker the updater would treat the whole prefix as its own to replace.
    markers = list(prefix.rglob(".quorvane-install"))
    qv.expect(not markers, f"the install wrote an updater marker: {markers}")

    os.environ["QV_E2E_PROGRAM"] = str(binary)
    with qv.App() as app:
        app.main_window()
