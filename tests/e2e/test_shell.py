"""The window's shell: destinations, the top bar and its popovers, the command palette."""

import uuid

import qv_e2e as qv

DESTINATIONS = ["Command Center", "Sites", "Agent", "Preview", "History"]


def three_sites():
    """Three sites, of which only the first is ready (its account's token is in the keyring)."""
    account = str(uuid.uuid4()).upper()
    sites = [
        qv.site("Harbor Lights", "octo", "harbor", credential=account),
        qv.site("Orchard", "octo", "orchard", tech_stack="hugo"),
        qv.site("Paper Trail", "octo", "paper-trail", tech_stack="astro"),
    ]
    qv.store_secret("github." + account, "ghp_e2e_token")
    return {
        "workspaces": sites,
        "activeWorkspaceID": sites[0]["id"],
        "githubAccounts": [{"id": account, "label": "Work"}],
    }


def test_destinations_by_pointer():
    qv.write_settings(three_sites())
    with qv.App() as app:
        app.resize(1500, 900)
        for title in ["Sites", "History", "Agent", "Preview", "Command Center", "Sites"]:
            button = app.find("push button", title)
            app.click(button)
            qv.wait_until(lambda: qv.is_selected(app.find("push button", title)),
                          what=f"{title} selected")
            for other in DESTINATIONS:
                if other != title:
                    qv.expect(not qv.is_selected(app.find("push button", other)),
                              f"{other} still selected after choosing {title}")
        app.lint()
    qv.expect(qv.read_preferences().get("shell.destination") == "Sites",
              f"stored destination: {qv.read_preferences()}")

    # The next launch reopens the last destination.
    with qv.App() as app:
        app.resize(1500, 900)
        qv.expect(qv.is_selected(app.find("push button", "Sites")), "Sites not reopened")


def test_stored_destination_in_the_wrong_case_opens_the_command_center():
    qv.write_settings(three_sites())
    qv.write_preferences({"shell.destination": "history"})
    with qv.App() as app:
        app.resize(1500, 900)
        qv.expect(qv.is_selected(app.find("push button", "Command Center")),
                  "a stored 'history' must open the command center")
