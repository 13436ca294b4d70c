"""The commit history: a site's recent commits by day, search, and a commit's details."""

import datetime
import re

import qv_e2e as qv
from fakes import FakeGitHub


def commit(sha, message, author, hours_ago):
    when = datetime.datetime.now(datetime.timezone.utc) - datetime.timedelta(hours=hours_ago)
    return {"sha": sha, "commit": {"message": message,
                                   "author": {"name": author,
                                              "date": when.strftime("%Y-%m-%dT%H:%M:%SZ")}}}


def hours_into_today():
    now = datetime.datetime.now().astimezone()
    midnight = now.replace(hour=0, minute=0, second=0, microsecond=0)
    return (now - midnight).total_seconds() / 3600


def test_rows_search_and_details():
    orchard = qv.site("Orchard", "octo", "orchard")
    qv.write_settings({"workspaces": [orchard], "activeWorkspaceID": orchard["id"]})
    qv.write_preferences({"shell.destination": "History"})
    qv.store_secret("github.token", "ghp_e2e_token")
    with FakeGitHub(files={("octo", "orchard"): {}}) as github:
        github.commits = [
            # Earlier today, even just after midnight.
            commit("a1b2c3d4e5", "Fix the header\n\nOn small screens too", "Ana",
                   min(1, hours_into_today() / 2)),
            commit("f6e5d4c3b2", "Add the spring menu", "Kim", 30),
            commit("0912873465", "Start the site", "Ana", 80),
        ]
        with qv.App(env={"QV_GITHUB_API_URL": github.url}) as app:
            app.resize(1200, 900)
            fix = app.find("push button", re.compile(r"^Fix the header, Ana, a1b2c3d$"))
            app.find("push button", re.compile(r"^Add the spring menu, Kim, "))
            app.find("label", "Today")
            asked = github.requests_to("GET", "/repos/octo/orchard/commits")
            qv.expect(len(asked) == 1 and "per_page=100" in asked[0].path and "sha=main" in
                      asked[0].path, f"commit requests: {asked}")

            app.set_text(app.find("text", "Search commits"), "SMALL SCREENS")
            app.absent("push button", re.compile(r"^Add the spring menu"))
            app.click(app.find("push button", re.compile(r"^Fix the header, ")))
            app.find("label", "Commit details")
            app.find("label", "Fix the header\n\nOn small screens too")
            app.find("label", "a1b2c3d4e5")
            app.lint()

            app.click(app.find("push button", "Close details"))
            app.absent("label", "Commit details")
            app.set_text(app.find("text", "Search commits"), "nothing like it")
            app.find("label", "No matching commits")
            qv.expect(fix is not None, "rows were listed")
