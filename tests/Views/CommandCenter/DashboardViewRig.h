#pragma once

#include <string>
#include <vector>

#include "Controllers/CommandCenter/CommandCenterController.h"
#include "Controllers/CommandCenter/CommitFixtures.h"
#include "Engine/EngineTestKit.h"
#include "Views/CommandCenter/CommandCenterView.h"
#include "Views/Shared/Layout.h"
#include "Views/Shell/RecordedCommands.h"

namespace qv::test {

inline constexpr const char* kCommitsPath = "/repos/acme/site/commits";

// A dashboard over the engine rig (site "Acme" on acme/site with a token) that records where it
// navigates and which of the window's commands its cards run.
struct DashboardViewRig {
    engine::EngineRig rig;
    std::vector<Destination> navigations;
    RecordedCommands commands;
    CommandCenterController::Dependencies deps;

    explicit DashboardViewRig(bool withSite = true) : rig(withSite) {
        deps.settings = rig.settings;
        deps.engine = rig.engine;
        deps.gitHubBaseURL = rig.server.url();
        deps.hooks.navigateTo = [this](Destination d) { navigations.push_back(d); };
    }

    // A fresh controller over the rig, as the window makes one for each showing.
    std::shared_ptr<CommandCenterController> controller() const {
        return std::make_shared<CommandCenterController>(deps);
    }

    // A fresh view over a fresh controller, with the window's commands for its cards to name
    // unless it stands where no window carries them.
    CommandCenterView* view(bool withWindowCommands = true) {
        auto* made = layout::make<CommandCenterView>(controller());
        if (withWindowCommands) commands.insertInto(*made);
        return made;
    }

    void serve(FakeResponse reply) {
        rig.server.route("GET", kCommitsPath, [reply](const auto&) { return reply; });
    }
    void serveCommits(const std::vector<CommitFixture>& commits) {
        serve(FakeResponse::json(200, commitListBody(commits)));
    }
};

}  // namespace qv::test
