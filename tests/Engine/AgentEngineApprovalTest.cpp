/*
 * Drives the approval side of the agent engine: changes are staged together with a site, then
 * approved or discarded, and the tests look at the requests a fake GitHub server received, the
 * commits the rig recorded and the engine's state, error and commit note. A commit that succeeds
 * takes its change off the pending list; one that fails leaves it there to be tried again. The
 * state afterwards depends on what is still pending and on whether a run is going. Later tests
 * delay the server's replies so that a second approval, a discard or a run overlaps a commit still
 * in flight.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Engine/AgentEngine.h"
#include "Engine/RunRig.h"
#include "Platform/Core/Base64.h"
#include "Services/GitHub/GitHubClient.h"

namespace qv {

// Stages changes the way the run loop's tools would, without a model.
class AgentEngineRunTestPeer {
public:
    // Appends to what is already pending, so changes staged one after another keep their order.
    // The list is copied, extended and set as a whole through the engine's own setter, and the
    // state then says there is something to approve.
    static void stage(AgentEngine& engine, const PendingChange& change, const SiteWorkspace& site) {
        std::vector<PendingChange> changes = engine.pendingChanges();
        changes.push_back(change);
        // The site is stored under the change's id, which is how an approval can later commit to
        // this site whatever site is active by then.
        engine.changeSites_[change.id] = site;
        engine.setPendingChanges(std::move(changes));
        engine.setState(AgentState::AwaitingApproval);
    }
};

namespace {

using StagePeer = AgentEngineRunTestPeer;
using test::RunRig;

// Builds a change whose content follows from its path, so a test can work out the expected commit
// body. Without a baseSHA the change stands for a new file; an empty string is a different case
// from none.
PendingChange change(std::string path, std::optional<std::string> baseSHA = std::nullopt) {
    PendingChange c;
    c.path = std::move(path);
    c.newContent = "content of " + c.path;
    c.message = "Edit " + c.path;
    c.baseSHA = std::move(baseSHA);
    return c;
}

// Three changes go out in the order they were staged, so requests and commits can be checked by
// index: 0 has a sha, 1 has none and 2 has an empty one.
TEST(AgentEngineApproval, EncodesThePathAndSendsTheShaOnlyWhenKnown) {
    RunRig rig;
    rig.acceptCommits("blog/My Post.md");
    rig.acceptCommits("new.md");
    PendingChange existing = change("blog/My Post.md", "abc");
    PendingChange fresh = change("new.md");
    PendingChange emptySha = change("new.md", "");
    for (const PendingChange& c : {existing, fresh, emptySha}) {
        StagePeer::stage(*rig.engine, c, rig.site);
    }
    EXPECT_TRUE(test::runUntilDone(rig.engine->approveAll()));

    ASSERT_EQ(rig.server.requests().size(), 3u);
    // The space is escaped as %20 while the slash between folders stays as it is.
    EXPECT_EQ(rig.server.requests()[0].rawPath, "/repos/acme/site/contents/blog/My%20Post.md");
    EXPECT_EQ(rig.commits[0].second["sha"], "abc");
    EXPECT_EQ(rig.commits[0].second["content"], base64Encode("content of blog/My Post.md"));
    // A missing sha leaves the key out of the body, while the empty one below is sent as an empty
    // string.
    EXPECT_FALSE(rig.commits[1].second.contains("sha"));
    EXPECT_EQ(rig.commits[2].second["sha"], "");
    EXPECT_EQ(rig.engine->state(), AgentState::Done);
    EXPECT_TRUE(rig.engine->pendingChanges().empty());
}

TEST(AgentEngineApproval, FailuresLeaveTheChangePending) {
    struct Case {
        const char* label;
        test::FakeResponse reply;
        std::string error;
    };
    // The first case builds its expected error with the same helpers that turn a GitHub error into
    // user text, so it doesn't pin the wording. The other two are success codes whose body doesn't
    // give a usable commit: one isn't JSON, and the other has a number where the sha should be
    // text. Both count as failures.
    const Case cases[] = {
        {"stale base (409)",
         test::FakeResponse::json(409, R"({"message":"is at abc but expected def"})"),
         userMessage(GitHubError::http(
             409, GitHubClient::errorText(R"({"message":"is at abc but expected def"})")))},
        {"2xx that is not JSON", test::FakeResponse::text(200, "<html>"),
         "Couldn't read GitHub response: commit result"},
        {"no commit sha", test::FakeResponse::json(201, R"({"commit":{"sha":5}})"),
         "Couldn't read GitHub response: commit result"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        RunRig rig;
        rig.acceptCommits("index.html", c.reply);
        PendingChange pending = change("index.html", "def");
        StagePeer::stage(*rig.engine, pending, rig.site);
        EXPECT_FALSE(test::runUntilDone(rig.engine->approve(pending)));
        EXPECT_EQ(rig.engine->lastError(), c.error);
        EXPECT_EQ(rig.engine->state(), AgentState::Failed);
        // The change stays in the list unaltered, so the user can approve it again.
        EXPECT_EQ(rig.engine->pendingChanges(), std::vector<PendingChange>{pending});
        EXPECT_FALSE(rig.engine->lastCommitNote());
    }
}

// The middle one of three commits is refused. The run goes on to the third, and only the refused
// change is left.
TEST(AgentEngineApproval, ApproveAllTriesEveryChange) {
    RunRig rig;
    rig.acceptCommits("a.html");
    rig.acceptCommits("b.html", test::FakeResponse::json(409, R"({"message":"conflict"})"));
    rig.acceptCommits("c.html");
    PendingChange a = change("a.html"), b = change("b.html"), c = change("c.html");
    for (const PendingChange& p : {a, b, c}) {
        StagePeer::stage(*rig.engine, p, rig.site);
    }
    EXPECT_FALSE(test::runUntilDone(rig.engine->approveAll()));
    EXPECT_EQ(rig.commits.size(), 3u);
    EXPECT_EQ(rig.engine->pendingChanges(), std::vector<PendingChange>{b});
    // With b still waiting the state goes back to AwaitingApproval, not to Failed as after a
    // single refused approval. The error from b and the note from the commits that worked are both
    // kept.
    EXPECT_EQ(rig.engine->state(), AgentState::AwaitingApproval);
    EXPECT_TRUE(rig.engine->lastError().has_value());
    EXPECT_TRUE(rig.engine->lastCommitNote().has_value());

    // Nothing left to approve is a success that changes nothing.
    RunRig empty;
    EXPECT_TRUE(test::runUntilDone(empty.engine->approveAll()));
    // The state stays Idle and doesn't become Done, since no commit took place.
    EXPECT_EQ(empty.engine->state(), AgentState::Idle);
    EXPECT_TRUE(empty.server.requests().empty());
}

// Two sites have the same path, so only the repository in the request tells where a commit went.
// The site is the one given at staging, even after the user has switched, and the commit note
// follows that site's kind of deployment.
TEST(AgentEngineApproval, CommitsToTheSiteTheChangeWasStagedFor) {
    RunRig rig;
    SiteWorkspace other = rig.site;
    other.id = Uuid::generate();
    other.name = "Other";
    other.gitRepo = "other";
    other.deployment = DeploymentType::SshFtp;
    rig.settings->setWorkspaces({rig.site, other});
    rig.acceptCommits("index.html");
    rig.acceptCommits("index.html", RunRig::commitReply(), "acme/other");

    PendingChange mine = change("index.html", "s");
    StagePeer::stage(*rig.engine, mine, rig.site);
    // The user switches site before approving.
    rig.settings->setActiveWorkspaceID(other.id);
    EXPECT_TRUE(test::runUntilDone(rig.engine->approve(mine)));
    ASSERT_EQ(rig.commits.size(), 1u);
    EXPECT_EQ(rig.commits[0].first, "/repos/acme/site/contents/index.html");
    EXPECT_EQ(rig.engine->lastCommitNote(),
              "GitHub Pages will rebuild shortly. This host rebuilds automatically on push.");

    PendingChange theirs = change("index.html", "t");
    StagePeer::stage(*rig.engine, theirs, other);
    EXPECT_TRUE(test::runUntilDone(rig.engine->approve(theirs)));
    EXPECT_EQ(rig.commits.back().first, "/repos/acme/other/contents/index.html");
    EXPECT_EQ(rig.engine->lastCommitNote(),
              "SSH/SFTP isn't auto-deployed \u2014 sync the change to your server. No auto-deploy "
              "\u2014 sync the change to your server manually.");

    // A site the user has removed since takes no commits.
    PendingChange orphan = change("index.html", "u");
    // The change is staged while its site still exists; the site is removed before the approval,
    // which therefore has to look at the current list of sites and not only at the stored copy.
    StagePeer::stage(*rig.engine, orphan, rig.site);
    rig.settings->setWorkspaces({other});
    EXPECT_FALSE(test::runUntilDone(rig.engine->approve(orphan)));
    EXPECT_EQ(rig.engine->lastError(), "Missing workspace or GitHub token.");
    // Nothing was sent, so the change goes on waiting; Failed is for a commit that was tried and
    // refused. The commit count stays at the two made earlier in this test.
    EXPECT_EQ(rig.engine->state(), AgentState::AwaitingApproval);
    EXPECT_EQ(rig.commits.size(), 2u);
}

TEST(AgentEngineApproval, RefusesWithoutSiteOrToken) {
    RunRig rig(true, false);
    PendingChange pending = change("index.html");
    StagePeer::stage(*rig.engine, pending, rig.site);
    EXPECT_FALSE(test::runUntilDone(rig.engine->approve(pending)));
    EXPECT_EQ(rig.engine->lastError(), "Missing workspace or GitHub token.");
    EXPECT_EQ(rig.engine->state(), AgentState::AwaitingApproval);
    EXPECT_EQ(rig.engine->pendingChanges().size(), 1u);
    // The refusal comes before any network traffic, and the change is kept.
    EXPECT_TRUE(rig.server.requests().empty());
}

// The state follows what is left: with b still pending it stays AwaitingApproval, and dropping the
// last change ends in Done. Neither step contacts the server.
TEST(AgentEngineApproval, DiscardDropsWithoutARequest) {
    RunRig rig;
    PendingChange a = change("a.html"), b = change("b.html");
    StagePeer::stage(*rig.engine, a, rig.site);
    StagePeer::stage(*rig.engine, b, rig.site);
    rig.engine->discard(a);
    EXPECT_EQ(rig.engine->pendingChanges(), std::vector<PendingChange>{b});
    EXPECT_EQ(rig.engine->state(), AgentState::AwaitingApproval);
    rig.engine->discard(b);
    EXPECT_TRUE(rig.engine->pendingChanges().empty());
    EXPECT_EQ(rig.engine->state(), AgentState::Done);
    EXPECT_TRUE(rig.server.requests().empty());
}

// Two overlapping "Approve All" runs have to share the two changes, without either change being
// sent twice.
TEST(AgentEngineApproval, EachStagedChangeIsCommittedOnce) {
    RunRig rig;
    // Slow commits, so a second "Approve All" starts while the first is still at work.
    test::FakeResponse slow = RunRig::commitReply();
    slow.delay = std::chrono::milliseconds(150);
    rig.acceptCommits("a.html", slow);
    rig.acceptCommits("b.html", slow);
    PendingChange a = change("a.html"), b = change("b.html");
    StagePeer::stage(*rig.engine, a, rig.site);
    StagePeer::stage(*rig.engine, b, rig.site);

    std::optional<bool> first;
    std::optional<bool> second;
    // The engine and the result pointer are passed as parameters, which are copied into the
    // coroutine's frame. Captures would live in the temporary lambda, which is gone by the time
    // the coroutine resumes.
    detach([](std::shared_ptr<AgentEngine> e, std::optional<bool>* out) -> Task<void> {
        Task<bool> all = e->approveAll();
        bool result = co_await all;
        *out = result;
    }(rig.engine, &first));
    detach([](std::shared_ptr<AgentEngine> e, std::optional<bool>* out) -> Task<void> {
        Task<bool> all = e->approveAll();
        bool result = co_await all;
        *out = result;
    }(rig.engine, &second));
    ASSERT_TRUE(test::spinUntil([&] { return first && second; }));
    // The two runs share the work: each change is committed by one of them, once.
    ASSERT_EQ(rig.commits.size(), 2u);
    // Two commits could still be the same file sent twice, so the paths have to differ.
    EXPECT_NE(rig.commits[0].first, rig.commits[1].first);
    EXPECT_FALSE(rig.engine->lastError().has_value());
    EXPECT_TRUE(rig.engine->pendingChanges().empty());

    // A committed change is no longer staged; approving it again sends nothing.
    EXPECT_FALSE(test::runUntilDone(rig.engine->approve(a)));
    // Nor does a discarded one.
    PendingChange c = change("c.html");
    StagePeer::stage(*rig.engine, c, rig.site);
    rig.engine->discard(c);
    // The refused approval must leave the state as it was, so it is noted after the discard has
    // settled it.
    const AgentState before = rig.engine->state();
    EXPECT_FALSE(test::runUntilDone(rig.engine->approve(c)));
    EXPECT_EQ(rig.commits.size(), 2u);
    EXPECT_EQ(rig.engine->state(), before);
    // Approving something no longer staged returns false without reporting an error, as there is
    // nothing for the user to put right.
    EXPECT_FALSE(rig.engine->lastError().has_value());
}

// Once its commit is under way a change can't be withdrawn, because the request may already have
// reached GitHub.
TEST(AgentEngineApproval, DiscardDuringItsCommitIsIgnored) {
    RunRig rig;
    test::FakeResponse slow = RunRig::commitReply();
    slow.delay = std::chrono::milliseconds(100);
    rig.acceptCommits("a.html", slow);
    PendingChange a = change("a.html");
    StagePeer::stage(*rig.engine, a, rig.site);
    std::optional<bool> approved;
    detach([](std::shared_ptr<AgentEngine> e, PendingChange p,
              std::optional<bool>* out) -> Task<void> {
        Task<bool> one = e->approve(std::move(p));
        bool result = co_await one;
        *out = result;
    }(rig.engine, a, &approved));
    // Waits until the commit has really started; a discard before that would simply drop the
    // change.
    ASSERT_TRUE(test::spinUntil([&] { return rig.engine->state() == AgentState::Committing; }));
    rig.engine->discard(a);
    // The change is still listed right after the discard. It goes only when the commit finishes,
    // which the checks below confirm.
    EXPECT_EQ(rig.engine->pendingChanges().size(), 1u);
    ASSERT_TRUE(test::spinUntil([&] { return approved.has_value(); }));
    EXPECT_TRUE(*approved);
    EXPECT_EQ(rig.commits.size(), 1u);
    EXPECT_TRUE(rig.engine->pendingChanges().empty());
}

// Approves a change while a run is streaming, once with a commit that works and once with one that
// is refused. In both cases the run keeps its own state, and only cancelling it lets the state
// reflect the pending changes again.
TEST(AgentEngineApproval, ApprovingDuringARunKeepsItsState) {
    struct Case {
        const char* name;
        test::FakeResponse reply;
        bool committed;
    };
    const Case cases[] = {
        {"committed", RunRig::commitReply(), true},
        {"refused", test::FakeResponse::json(422, R"({"message":"sha wasn't supplied"})"), false},
    };
    // Taken by value because the reply gets its delay set below, and the table is const.
    for (Case c : cases) {
        SCOPED_TRACE(c.name);
        RunRig rig;
        // The delay keeps the commit in flight for a while, so a brief change to another state
        // would have time to show.
        c.reply.delay = std::chrono::milliseconds(60);
        rig.acceptCommits("a.html", c.reply);
        PendingChange a = change("a.html"), b = change("b.html");
        StagePeer::stage(*rig.engine, a, rig.site);
        StagePeer::stage(*rig.engine, b, rig.site);
        // A window run streaming its answer.
        Cancellable run;
        AgentEngineTestPeer::startRun(*rig.engine, run);
        AgentEngineTestPeer::setState(*rig.engine, AgentState::Streaming);
        // Collects every state change signalled during the approval. Checking only the state at
        // the end would miss one that was set and put back.
        std::vector<AgentState> seen;
        sigc::connection watch = rig.engine->signalChanged().connect([&](AgentEngine::Property p) {
            if (p == AgentEngine::Property::State) seen.push_back(rig.engine->state());
        });
        EXPECT_EQ(test::runUntilDone(rig.engine->approve(a)), c.committed);
        EXPECT_EQ(rig.commits.size(), 1u);
        // Not even for the commit's round trip does the run stop looking busy with its answer.
        EXPECT_TRUE(seen.empty()) << "state changed " << seen.size() << " times";
        EXPECT_EQ(rig.engine->state(), AgentState::Streaming);
        // A refused commit is still reported through the error, even though the state doesn't show
        // it.
        EXPECT_EQ(rig.engine->lastError().has_value(), !c.committed);
        // Discarding what is left keeps the run going too.
        rig.engine->discard(b);
        // Only after a successful commit is the list empty here: in the refused case a is still
        // pending once b has been discarded.
        if (c.committed) {
            EXPECT_TRUE(rig.engine->pendingChanges().empty());
        }
        EXPECT_EQ(rig.engine->state(), AgentState::Streaming);
        // Disconnected before the cancel, which does change the state and is not part of what was
        // being watched.
        watch.disconnect();
        rig.engine->cancelGeneration();
        // When the run ends, the state follows what is left: Done with nothing pending, or
        // AwaitingApproval because the refused change is still there.
        EXPECT_EQ(rig.engine->state(),
                  c.committed ? AgentState::Done : AgentState::AwaitingApproval);
    }
}

}  // namespace
}  // namespace qv
