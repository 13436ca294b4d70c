"""Start-up with store files that are not plain files, and temporaries of a killed save."""

import json
import os
import re
import stat

import qv_e2e as qv


def conversations_path():
    return qv.data_dir() / "conversations.json"


def test_files_that_are_not_files_never_block_start_up():
    qv.data_dir().mkdir(parents=True, exist_ok=True)
    os.chmod(qv.data_dir(), 0o700)
    os.mkfifo(qv.settings_path(), 0o600)
    conversations_path().mkdir()
    (conversations_path() / "inside.txt").write_text("kept")
    with qv.App() as app:
        # The first page of the introduction: the defaults, as with no settings at all.
        app.find("label", "Welcome to Quorvane")
        # Skipping it is the first save.
        app.click(app.find("push button", "Skip"))
        app.find("label", "Connect your first website")
        # The shell says what could not be read, in a notice the introduction did not have.
        app.find("label", re.compile(r"^Conversations could not be read: .*not a regular file$"))
        log = app.log()
    for line in (f"settings: cannot read {qv.settings_path()}: not a regular file",
                 f"conversations: cannot read {conversations_path()}: not a regular file"):
        qv.expect(line in log, f"not said on stderr: {line}\n{log}")
    # The FIFO was moved aside, not opened, and a real settings file took its place.
    kept = list(qv.data_dir().glob("settings.json.unreadable-*"))
    qv.expect(len(kept) == 1 and stat.S_ISFIFO(os.lstat(kept[0]).st_mode),
              f"the FIFO was not kept aside: {kept}")
    qv.expect(stat.S_ISREG(os.lstat(qv.settings_path()).st_mode), "settings.json is not a file")
    # Nothing was saved to the conversations file, so the folder stands as it was.
    qv.expect((conversations_path() / "inside.txt").read_text() == "kept",
              "the folder in place of the conversations file changed")


def test_a_linked_settings_file_is_written_through_and_stale_temporaries_go():
    qv.data_dir().mkdir(parents=True, exist_ok=True)
    os.chmod(qv.data_dir(), 0o700)
    elsewhere = qv.sandbox() / "dotfiles"
    elsewhere.mkdir()
    target = elsewhere / "quorvane-settings.json"
    target.write_text(json.dumps({"hasCompletedOnboarding": True, "model": "linked",
                                  "notificationSoundsEnabled": False}))
    os.symlink(target, qv.settings_path())
    conversations_path().write_text("[]")
    stale = [qv.data_dir() / ".conversations.json.Ab12Cd", qv.data_dir() / "settings.json.Ef34Gh",
             elsewhere / ".quorvane-settings.json.Gh56Ij"]
    for path in stale:
        path.write_text("[" * 1000)
    read = target.read_text()
    with qv.App() as app:
        # Onboarding counts as done: the linked file was read.
        app.find("label", "Connect your first website")
        # Reading it changed nothing, so nothing was written.
        qv.expect(target.read_text() == read, "loading rewrote the settings file")
        app.ctrl("comma")
        window = app.frame("GitHub", timeout=20)
        app.click(app.find("push button", "Behavior", within=window))
        app.press(app.find("check box", "Allow local agent connections", within=window))
        qv.wait_until(lambda: json.loads(target.read_text()).get("localBridgeEnabled") is True,
                      what="the change saved through the link")
        log = app.log()
    qv.expect(os.path.islink(qv.settings_path()), "settings.json is no longer the link")
    saved = json.loads(target.read_text())
    qv.expect(saved.get("model") == "linked" and saved.get("hasCompletedOnboarding") is True,
              f"the link's target lost its values: {saved}")
    qv.expect("workspaces" in saved, "the link's target was not rewritten by this version")
    qv.expect(not [p for p in stale if p.exists()], f"stale temporaries remain: {stale}")
    qv.expect(conversations_path().read_text() == "[]", "the live conversations file changed")
    for line in ("settings: removed 2 temporary file(s)", "conversations: removed 1 temporary file(s)"):
        qv.expect(line in log, f"not said on stderr: {line}\n{log}")
