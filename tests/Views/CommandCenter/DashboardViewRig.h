#pragma once

#include <string>
#include <vector>

#include "Controllers/CommandCenter/CommandCenterController.h"
#include "Controllers/CommandCenter/CommitFixtures.h"
#include "Engine/EngineTestKit.h"

namespace qv::test {

inline constexpr const char* kCommitsPath = "/repos/acme/site/commits";

// A dashboard over the engine rig (site "Acme" on acme/site with a token) that records where it
// navigates and which of the window's commands it runs.
struct DashboardViewRig {
    engine::EngineRig rig;
    std::vector<Destination> navigations;
    std::vector<commands::Invocation> commands;
    CommandCenterController::Dependencies deps;

    explicit DashboardViewRig(bool withSite = true) : rig(withSite) {
        deps.settings = rig.settings;
        deps.engine = rig.engine;
        deps.gitHubBaseURL = rig.server.url();
        deps.hooks.navigateTo = [this](Destination d) { navigations.push_back(d); };
        deps.hooks.runCommand = [this](const commands::Invocation& c) { commands.push_back(c); };
    }

    // A fresh controller over the rig, as the window makes one for each showing.
    std::shared_ptr<CommandCenterController> controller() const {
        return std::make_shared<CommandCenterController>(deps);
    }

    void serve(FakeResponse reply) {
        rig.server.route("GET", kCommitsPath, [reply](const auto&) { return reply; });
    }
    void serveCommits(const std::vector<CommitFixture>& commits) {
        serve(FakeResponse::json(200, commitListBody(commits)));
    }
};

}  // namespace qv::test
