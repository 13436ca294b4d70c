"""Where things are and how big in the real window, read through the accessibility tree at the
two window sizes a new user is likely to have: 1180x780 and 1600x1000."""

import re

import qv_e2e as qv
from fakes import FakeGitHub
from test_chat import FILES, StagedModel, chat_world

SIZES = [(1180, 780), (1600, 1000)]
HEADING = "What would you like to improve?"


def settled(node):
    """The node's extents once two looks in a row agree (a layout may still be sliding)."""
    last = [None]

    def same():
        now = qv.extents(node)
        agreed = now == last[0] and now[2] > 0 and now[3] > 0
        last[0] = now
        return agreed
    qv.wait_until(same, what=f"{qv.name(node)!r} to stop moving", interval=0.08)
    return last[0]


def check_idle_screen_from_its_top(app):
    heading = app.find("label", HEADING)
    _, hy, _, hh = settled(heading)
    # Under the top bar (whose "New change" button it must not share a row with) and above the
    # composer, so the whole heading shows.
    _, by, _, bh = settled(app.find("push button", "New change"))
    _, fy, _, _ = settled(app.find("text", re.compile(r"^Describe a change")))
    qv.expect(hy >= by + bh and hy + hh <= fy,
              f"heading at y={hy}..{hy + hh}, top bar ends at {by + bh}, composer at {fy}")
    badge = next(iter(app.find_all("label", "Recommended")), None)
    qv.expect(badge is not None, "no Recommended card")
    _, ry, _, rh = settled(badge)
    qv.expect(ry >= by + bh and ry + rh <= fy, f"first Recommended card at y={ry}, composer {fy}")


def check_palette(app):
    app.ctrl("k")
    palette = app.frame("Command Palette")
    rows = [r for r in app.find_all("push button", within=palette)
            if qv.name(r).startswith("Go to ")]
    qv.expect(len(rows) == 5, f"destination rows: {[qv.name(r) for r in rows]}")
    offsets = set()
    for row in rows:
        rx, _, _, _ = settled(row)
        title = app.find("label", qv.name(row), within=row)
        tx, _, _, _ = settled(title)
        offsets.add(tx - rx)
    # A 30-point tile and 12 of spacing before every title (a row's extents start inside its
    # padding).
    qv.expect(offsets == {42}, f"titles start at {sorted(offsets)} from their rows")
    app.key("Escape")
    app.gone("Command Palette")


def test_geometry_at_1180_and_1600():
    model = StagedModel()
    chat_world(model, preferences={"workspace.previewVisible": "false"})
    with FakeGitHub(files=FILES) as github:
        with qv.App(env={"QV_GITHUB_API_URL": github.url}) as app:
            for width, height in SIZES:
                app.resize(width, height)
                check_idle_screen_from_its_top(app)
                # A custom endpoint's pill names the model typed for it, not "Default".
                app.find("push button", "Model: Custom (OpenAI-compatible), fake")
                project = app.find("push button", re.compile(r"^Project: Orchard"))
                qv.expect(qv.description(project) == "Collapsed. Switch the active project",
                          f"project control description {qv.description(project)!r}")
            check_palette(app)
