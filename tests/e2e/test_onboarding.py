"""First launch: the introduction pages, finishing them, and the shell that follows."""

import json
import os
import time

import qv_e2e as qv
from fakes import FakeFeed

TITLES = ["Welcome to Quorvane", "You approve everything", "Your AI, your choice",
          "Made for your computer"]


def fresh_settings(feed):
    """A first launch: nothing in settings.json but the update feed."""
    qv.data_dir().mkdir(parents=True, exist_ok=True)
    os.chmod(qv.data_dir(), 0o700)
    qv.settings_path().write_text(json.dumps({"updateFeedURL": feed.feed_url}))
    os.chmod(qv.settings_path(), 0o600)


def shows_page(app, index):
    qv.wait_until(lambda: app.find_all("label", TITLES[index]), what=f"page {index + 1}")


def update_check_handled(app):
    """Waits until the About tab offers "Check" again (it reads "…" while a check runs): the
    launch check has ended, and any alert its outcome raises is up, so its absence afterwards
    means none came."""
    app.ctrl("comma")
    window = app.frame("GitHub", timeout=20)
    app.click(app.find("push button", "About", within=window))
    qv.wait_until(lambda: "sensitive" in qv.states(app.find("push button", "Check", within=window))
                  and qv.find_all(window, "label", "Check"), what="the launch check to end")


def test_first_launch_by_pointer_and_return():
    with FakeFeed() as feed:
        fresh_settings(feed)
        with qv.App() as app:
            app.resize(1100, 800)
            shows_page(app, 0)
            app.find("push button", "Skip")
            app.find("push button", "Continue")
            qv.expect(not app.find_all("push button", "Back"), "page 1 offers Back")
            app.lint()

            for page in range(1, 4):
                app.click(app.find("push button", "Continue"))
                shows_page(app, page)
            app.find("push button", "Back")
            app.find("push button", "Skip")
            app.find("push button", "Get Started")
            qv.expect(not feed.requests, "the update feed was asked during onboarding")

            app.key("Return")
            finished = time.monotonic()
            app.find("label", "Connect your first website")
            # Saved in the background, a moment after the change.
            qv.wait_until(lambda: qv.read_settings().get("hasCompletedOnboarding") is True,
                          what="the onboarding flag in settings.json")

            # The launch check comes 2.5 s after onboarding ends; the feed names this version.
            qv.wait_until(lambda: feed.requests, timeout=12, what="the update check")
            waited = time.monotonic() - finished
            qv.expect(waited >= 2.3, f"the update check came after {waited:.1f} s")
            update_check_handled(app)
            dialogs = [w for w in qv.children(app.accessible) if qv.role(w) == "dialog"]
            qv.expect(not dialogs, f"an alert appeared: {app.windows()}")
            qv.expect(len(feed.requests) == 1, f"feed requests: {feed.requests}")

        # The next launch skips the introduction.
        with qv.App() as app:
            app.find("label", "Connect your first website")
            qv.expect(not app.find_all("label", TITLES[0]), "onboarding shown again")


def test_skip_on_the_second_page():
    with FakeFeed() as feed:
        fresh_settings(feed)
        with qv.App() as app:
            app.resize(1500, 900)
            app.click(app.find("push button", "Continue"))
            shows_page(app, 1)
            app.find("push button", "Back")
            app.click(app.find("push button", "Skip"))
            app.find("label", "Connect your first website")
            qv.expect(qv.is_selected(app.find("push button", "Command Center")),
                      "the shell did not open on the command center")
        qv.expect(qv.read_settings().get("hasCompletedOnboarding") is True,
                  f"the flag was not saved: {qv.read_settings()}")
