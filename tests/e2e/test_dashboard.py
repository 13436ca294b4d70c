"""The command center: the active site's figures, actions and recent commits."""

import datetime
import uuid

import qv_e2e as qv
from fakes import FakeGitHub, Gate


def github_date(hours_ago):
    moment = datetime.datetime.now(datetime.timezone.utc) - datetime.timedelta(hours=hours_ago)
    return moment.strftime("%Y-%m-%dT%H:%M:%SZ")


def commit(sha, message, author, hours_ago):
    return {"sha": sha, "commit": {"message": message,
                                   "author": {"name": author, "date": github_date(hours_ago)}}}


COMMITS = [
    commit("4f2c9e1a7b3d5c8e9f0a1b2c3d4e5f6a7b8c9d0e", "Tighten the hero copy\n\nShorter lines.",
           "Ada Lovelace", 3),
    commit("9a1b2c3d4e5f60718293a4b5c6d7e8f901234567", "Add alt text to images\r\n\r\nAll of them.",
           "Grace Hopper", 30),
    commit("0c1d2e3f4a5b6c7d8e9f0a1b2c3d4e5f6a7b8c9d", "Fix footer contrast", "Linus", 24 * 4),
]


class HeldGitHub(FakeGitHub):
    """GitHub whose commit list answers only once `release()` is called."""

    def __init__(self, **options):
        self.gate = Gate(held=True)
        super().__init__(**options)

    def release(self):
        self.gate.release()

    def handle(self, request):
        if "/commits" in request.path:
            self.gate.wait()
        return super().handle(request)


def one_site():
    """The site "Orchard" on octo/orchard, active, with its account's token in the keyring."""
    account = str(uuid.uuid4()).upper()
    record = qv.site("Orchard", "octo", "orchard", credential=account)
    qv.store_secret("github." + account, "ghp_e2e_token")
    qv.write_settings({"workspaces": [record], "activeWorkspaceID": record["id"],
                       "githubAccounts": [{"id": account, "label": "Work"}]})


def test_recent_commits_of_the_active_site():
    one_site()
    with FakeGitHub(files={("octo", "orchard"): {"index.html": "<h1>Hi</h1>"}}) as github:
        github.commits = COMMITS
        with qv.App(env={"QV_GITHUB_API_URL": github.url}) as app:
            app.resize(1500, 1100)
            app.find("label", "Orchard")
            for line, byline, sha in [
                ("Tighten the hero copy", "Ada Lovelace \u00b7 3 hours ago", "4f2c9e1"),
                ("Add alt text to images", "Grace Hopper \u00b7 yesterday", "9a1b2c3"),
                ("Fix footer contrast", "Linus \u00b7 4 days ago", "0c1d2e3"),
            ]:
                app.find("label", line)
                app.find("label", byline)
                app.find("label", sha)
            requests = github.requests_to("GET", "/repos/octo/orchard/commits")
            qv.expect(len(requests) == 1, f"commit requests: {requests}")
            qv.expect("per_page=5" in requests[0].path and "sha=main" in requests[0].path,
                      f"request: {requests[0].path}")
            qv.expect(requests[0].headers.get("Authorization") == "Bearer ghp_e2e_token",
                      "the site's account token was not sent")
            app.lint()

            # "Add Site" only switches to the Sites screen.
            app.click(app.find("push button", "Add Site"))
            qv.wait_until(lambda: qv.is_selected(app.find("push button", "Sites")),
                          what="Sites selected")
            sheets = [n for r, n in app.windows() if r == "frame" and n != "Quorvane"]
            qv.expect(not sheets, f"a sheet opened: {sheets}")


def test_a_refused_token_shows_no_commits():
    one_site()
    with FakeGitHub(files={("octo", "orchard"): {}}) as github:
        github.route("GET", "/repos/octo/orchard/commits", 401, {"message": "Bad credentials"})
        with qv.App(env={"QV_GITHUB_API_URL": github.url}) as app:
            app.resize(1500, 1100)
            app.find("label", "No recent commits.")
            qv.expect(not app.find_all("label", "Loading commits\u2026"), "still loading")


def test_commits_load_while_the_reply_is_held():
    one_site()
    with HeldGitHub(files={("octo", "orchard"): {}}) as github:
        github.commits = COMMITS[:1]
        # The spinner turns for as long as the reply is held, and each of its frames repaints the
        # whole window under the virtual display's software GL, which leaves the program too
        # busy to answer the accessibility bus. Drawing with cairo repaints only the spinner.
        with qv.App(env={"QV_GITHUB_API_URL": github.url, "GSK_RENDERER": "cairo"}) as app:
            app.resize(1500, 1100)
            app.find("label", "Loading commits\u2026")
            github.release()
            app.find("label", "Tighten the hero copy")
            app.absent("label", "Loading commits\u2026")
