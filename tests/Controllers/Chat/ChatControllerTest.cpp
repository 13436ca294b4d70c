/*
 * Drives the chat controller against a real engine with a scripted model, fake commit replies and
 * temporary preferences. A message goes from the draft and the tray to the engine, which accepts
 * it or refuses it later; a refusal brings the text and files back to the composer, and acceptance
 * starts a run whose progress is published as property changes. Much of this finishes on later
 * turns of the main loop, so tests spin on a condition before they check results. Other tests
 * cover retries, draft saving, imports, reviews of staged changes and what a closed controller
 * still does.
 */
#include "Controllers/Chat/ChatController.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Engine/RunRig.h"
#include "Platform/Core/Keychain.h"
#include "Platform/Core/Preferences.h"
#include "Support/RunUntilDone.h"
#include "Support/TempDir.h"

namespace qv {
namespace {

using test::RunRig;
using test::ScriptedProvider;
using test::spinFor;
using test::spinUntil;

// These texts are compared in full with the engine's last error, so a change of wording there has
// to be made here too.
constexpr const char* kNoSite = "Add a website first: open Sites and choose Add Website.";
constexpr const char* kNoProvider =
    "No AI provider configured. Set one up in Settings \u2192 AI Provider.";
constexpr const char* kNoToken = "Add a GitHub token in Settings \u2192 GitHub.";

// The save delay is how long the draft rests before it is stored. It is short by default, and the
// test of saving passes a longer one so that it can look before the save happens.
std::shared_ptr<ChatController> controllerFor(
    RunRig& rig, std::chrono::milliseconds save = std::chrono::milliseconds(50)) {
    return ChatController::create(
        {.engine = rig.engine, .settings = rig.settings, .preferences = rig.preferences},
        ChatController::Options{save});
}

// A source that yields null makes the engine refuse the message with the text about the missing
// provider.
Task<std::shared_ptr<LLMProvider>> noProvider() { co_return nullptr; }

// The provider is taken by value because the coroutine outlives the call: a reference could dangle
// once it is suspended in the 60 ms pause.
Task<std::shared_ptr<LLMProvider>> afterAPause(std::shared_ptr<LLMProvider> provider) {
    Task<Result<void>> pause = sleepFor(std::chrono::milliseconds(60));
    co_await pause;
    co_return provider;
}

// The secret service answers on a later turn of the main loop; this engine's checks do too.
void answerLater(RunRig& rig) {
    // Only the model is captured, so the stored source does not depend on a reference to the rig.
    std::shared_ptr<LLMProvider> model = rig.model;
    rig.engine->setProviderSource([model] { return afterAPause(model); });
}

// Puts files into the composer the way the import does.
void attach(ChatController& controller, const test::TempDir& dir,
            const std::vector<std::string>& names) {
    std::vector<std::string> paths;
    for (const std::string& name : names) {
        std::ofstream((dir / name).string()) << "content of " << name;
        paths.push_back((dir / name).string());
    }
    controller.importAttachments(paths);
    // The import goes on after the call returns, so callers could not rely on the tray without
    // this wait. A fatal assertion here leaves only this helper, not the test that called it.
    ASSERT_TRUE(spinUntil([&] { return !controller.tray().importing(); }));
}

// Texts come in transcript order, so the result shows both which messages the engine accepted and
// how often.
std::vector<std::string> userTexts(const AgentEngine& engine) {
    std::vector<std::string> out;
    for (const ChatMessage& m : engine.transcript()) {
        if (m.role == ChatRole::User) out.push_back(m.text);
    }
    return out;
}

TEST(ChatController, RefusedMessageComesBackToTheComposer) {
    enum class Refusal { NoSite, NoProvider, NoToken };
    struct Case {
        const char* name;
        Refusal refusal;
        const char* error;
    };
    const Case cases[] = {
        {"no site", Refusal::NoSite, kNoSite},
        {"no provider", Refusal::NoProvider, kNoProvider},
        {"no token", Refusal::NoToken, kNoToken},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The first flag gives the rig an active site and the second a GitHub token. Each case
        // takes away one requirement, so the error can only come from that one.
        RunRig rig(c.refusal != Refusal::NoSite, c.refusal != Refusal::NoToken);
        if (c.refusal == Refusal::NoProvider) rig.engine->setProviderSource(noProvider);
        test::TempDir dir;
        auto controller = controllerFor(rig);
        attach(*controller, dir, {"notes.txt"});
        ASSERT_EQ(controller->tray().attachments().size(), 1u);
        // The blanks and the line break are there on purpose: the refused draft must come back
        // exactly as typed, not trimmed.
        controller->setDraft("  Fix the header\n");

        controller->sendIfPossible();
        ASSERT_TRUE(spinUntil([&] { return !controller->outgoing().sending(); }));

        EXPECT_EQ(rig.engine->lastError(), std::optional<std::string>(c.error));
        // A refused message leaves no row behind, so sending it again does not show it twice.
        EXPECT_TRUE(rig.engine->transcript().empty());
        EXPECT_EQ(controller->draft().text(), "  Fix the header\n");
        ASSERT_EQ(controller->tray().attachments().size(), 1u);
        EXPECT_EQ(controller->tray().attachments()[0].filename, "notes.txt");
        // With text and file back in place the composer is ready for another attempt.
        EXPECT_TRUE(controller->canSend());
    }
}

// Sending again is refused the same way while no site is active: a retry cannot help there, and
// the sites screen is offered instead where a window can show it.
TEST(ChatController, TheErrorOffersOnlyAnActionThatCanHelp) {
    using Action = ChatController::ErrorAction;
    struct Case {
        const char* name;
        bool withSite;
        bool withToken;
        bool inWindow;
        Action action;
    };
    const Case cases[] = {
        {"no site", false, true, true, Action::OpenSites},
        {"no site, no window to navigate", false, true, false, Action::None},
        {"no token", true, false, true, Action::Retry},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunRig rig(c.withSite, c.withToken);
        // The list is shared, so the test sees what the controller's copy of the hook records.
        auto shown = std::make_shared<std::vector<Destination>>();
        WindowHooks hooks;
        // Without this hook the controller has no way to show the sites screen, and the missing
        // site then leaves no action to offer.
        if (c.inWindow) hooks.navigateTo = [shown](Destination to) { shown->push_back(to); };
        auto controller = ChatController::create({.engine = rig.engine,
                                                  .settings = rig.settings,
                                                  .preferences = rig.preferences,
                                                  .hooks = hooks});
        EXPECT_EQ(controller->errorAction(), Action::None);
        controller->setDraft("Fix the header");
        controller->sendIfPossible();
        ASSERT_TRUE(spinUntil([&] { return !controller->outgoing().sending(); }));
        ASSERT_TRUE(rig.engine->lastError().has_value());
        EXPECT_EQ(controller->errorAction(), c.action);

        if (c.action == Action::OpenSites) {
            // One call does two things: it asks the window for the sites screen and clears the
            // error, which also takes the action away.
            controller->openSites();
            EXPECT_EQ(*shown, std::vector<Destination>{Destination::Sites});
            EXPECT_FALSE(rig.engine->lastError().has_value());
            EXPECT_EQ(controller->errorAction(), Action::None);
            // The refused text stays in the field for when a site is there.
            EXPECT_EQ(controller->draft().text(), "Fix the header");
        }
    }
}

TEST(ChatController, AnErrorAfterTheNoSiteRefusalOffersARetryAgain) {
    RunRig rig(false);
    WindowHooks hooks;
    hooks.navigateTo = [](Destination) {};
    auto controller = ChatController::create({.engine = rig.engine,
                                              .settings = rig.settings,
                                              .preferences = rig.preferences,
                                              .hooks = hooks});
    controller->setDraft("Fix the header");
    controller->sendIfPossible();
    ASSERT_TRUE(spinUntil([&] { return !controller->outgoing().sending(); }));
    ASSERT_EQ(controller->errorAction(), ChatController::ErrorAction::OpenSites);
    // The new error is set without another send. The action has to follow the error now shown, not
    // remember that the last refusal was about a site.
    AgentEngineTestPeer::setLastError(*rig.engine, "Provider error 503: busy");
    EXPECT_EQ(controller->errorAction(), ChatController::ErrorAction::Retry);
}

TEST(ChatController, SendIsDisabledUntilTheEngineAnswers) {
    RunRig rig;
    // The delayed provider keeps the first send waiting, which gives the test time to type and to
    // try again.
    answerLater(rig);
    auto controller = controllerFor(rig);
    controller->setDraft("Improve the footer");
    controller->sendIfPossible();
    EXPECT_TRUE(controller->outgoing().sending());
    // The draft is emptied as soon as the send starts, so the field is free for new text while the
    // engine decides.
    EXPECT_EQ(controller->draft().text(), "");
    controller->setDraft("Typed while waiting");
    EXPECT_FALSE(controller->canSend());
    // This second attempt must do nothing: afterwards the engine holds one user message and the
    // newer text is still in the field.
    controller->sendIfPossible();
    ASSERT_TRUE(spinUntil([&] { return !controller->outgoing().sending(); }));
    EXPECT_EQ(userTexts(*rig.engine), std::vector<std::string>{"Improve the footer"});
    EXPECT_EQ(controller->draft().text(), "Typed while waiting");
    // The send is over once the engine has answered, but the run it started may still be going.
    // Sending is possible again only when both have ended.
    ASSERT_TRUE(spinUntil([&] { return !isBusy(rig.engine->state()); }));
    EXPECT_TRUE(controller->canSend());
}

TEST(ChatController, WhatTheUserTypedMeanwhileIsKept) {
    RunRig rig(true, false);
    answerLater(rig);
    auto controller = controllerFor(rig);
    controller->setDraft("First request");
    controller->sendIfPossible();
    // Typed before the refusal arrives. The refused text would normally return to the field, but
    // here it would overwrite newer words, so the field wins and the refused text is kept for the
    // retry.
    controller->setDraft("Second thoughts");
    ASSERT_TRUE(spinUntil([&] { return !controller->outgoing().sending(); }));
    EXPECT_EQ(controller->draft().text(), "Second thoughts");
    EXPECT_TRUE(controller->tray().attachments().empty());

    // The retry sends the refused text, not an older message, once a token is there.
    rig.keychain->set("test-token", Keychain::githubTokenKey(std::nullopt));
    controller->retryLastPrompt();
    // The error goes at once when the retry starts, not when its answer comes.
    EXPECT_FALSE(rig.engine->lastError().has_value());
    ASSERT_TRUE(spinUntil([&] { return !controller->outgoing().sending(); }));
    // The retry used the refused text and left the newer draft out of it.
    EXPECT_EQ(userTexts(*rig.engine), std::vector<std::string>{"First request"});
}

TEST(ChatController, RetryAfterARefusalSendsTheRefusedText) {
    RunRig rig;
    auto controller = controllerFor(rig);
    controller->setDraft("Older request");
    controller->sendIfPossible();
    ASSERT_TRUE(spinUntil(
        [&] { return !controller->outgoing().sending() && !isBusy(rig.engine->state()); }));

    // The first message is already in the transcript when the token goes, so a retry that simply
    // took the last user row would send the older text again.
    rig.keychain->remove(Keychain::githubTokenKey(std::nullopt));
    controller->setDraft("Newer request");
    controller->sendIfPossible();
    ASSERT_TRUE(spinUntil([&] { return !controller->outgoing().sending(); }));
    EXPECT_EQ(rig.engine->lastError(), std::optional<std::string>(kNoToken));

    rig.keychain->set("test-token", Keychain::githubTokenKey(std::nullopt));
    controller->retryLastPrompt();
    ASSERT_TRUE(spinUntil(
        [&] { return !controller->outgoing().sending() && !isBusy(rig.engine->state()); }));
    EXPECT_EQ(userTexts(*rig.engine), (std::vector<std::string>{"Older request", "Newer request"}));
    // The refused text had returned to the field; the retry takes it out again, or the user could
    // send it twice.
    EXPECT_EQ(controller->draft().text(), "");
}

TEST(ChatController, RetryOfAFailedRunSendsTheLastUserTextWithoutItsFiles) {
    RunRig rig;
    auto controller = controllerFor(rig);
    test::TempDir dir;
    // Only the first model call is scripted to fail, so the retry can run through.
    rig.model->steps.push_back({});
    rig.model->steps[0].failure = LLMFailure(Error{ErrorCode::Network, "offline"});
    attach(*controller, dir, {"shot.png"});
    controller->setDraft("Check the hero image");
    controller->sendIfPossible();
    // Unlike a refusal, a failed run was accepted first: the user's message is already in the
    // transcript, and the retry reads it from there.
    ASSERT_TRUE(spinUntil([&] { return rig.engine->state() == AgentState::Failed; }));
    ASSERT_TRUE(rig.engine->lastError().has_value());

    controller->retryLastPrompt();
    ASSERT_TRUE(spinUntil(
        [&] { return !controller->outgoing().sending() && !isBusy(rig.engine->state()); }));
    const std::vector<ChatMessage>& transcript = rig.engine->transcript();
    // The pointers lead into the engine's own transcript and hold only while it does not change,
    // which is why they are collected after the run has ended.
    std::vector<const ChatMessage*> users;
    for (const ChatMessage& m : transcript) {
        if (m.role == ChatRole::User) users.push_back(&m);
    }
    ASSERT_EQ(users.size(), 2u);
    EXPECT_EQ(users[1]->text, "Check the hero image");
    // The retry repeats the text alone; shot.png stays with the first message.
    EXPECT_TRUE(users[1]->attachments.empty());
}

TEST(ChatController, RetryWithNothingToSend) {
    {
        SCOPED_TRACE("no user message: only the error goes");
        RunRig rig(false);
        auto controller = controllerFor(rig);
        // Sent straight to the engine, past the controller, so the controller has no refused text
        // of its own, and without a site the transcript stays empty too.
        rig.engine->send("hello");
        ASSERT_TRUE(rig.engine->lastError().has_value());
        controller->retryLastPrompt();
        EXPECT_FALSE(rig.engine->lastError().has_value());
        EXPECT_EQ(controller->draft().text(), "");
    }
    {
        SCOPED_TRACE("busy engine: the old text waits in the field");
        RunRig rig;
        auto controller = controllerFor(rig);
        rig.engine->send("earlier");
        // Two rows are the user's message and the answer, so the run is complete before the state
        // is forced below.
        ASSERT_TRUE(spinUntil(
            [&] { return !isBusy(rig.engine->state()) && rig.engine->transcript().size() == 2; }));
        // Makes the engine look busy without a run. The retry cannot send then, so it puts the
        // last user text into the field instead of losing it.
        AgentEngineTestPeer::setState(*rig.engine, AgentState::Thinking);
        controller->retryLastPrompt();
        EXPECT_EQ(controller->draft().text(), "earlier");
        EXPECT_FALSE(controller->outgoing().sending());
        EXPECT_EQ(userTexts(*rig.engine).size(), 1u);
    }
}

TEST(ChatController, DraftIsSavedAfterAPauseAndWhenThePaneLeavesTheScreen) {
    RunRig rig;
    {
        auto controller = controllerFor(rig, std::chrono::milliseconds(150));
        controller->setDraft("Half a thought");
        // Nothing is stored yet, since the 150 ms pause after the last edit has only begun.
        EXPECT_FALSE(rig.preferences->string(ComposerDraft::kKey).has_value());
        ASSERT_TRUE(spinUntil(
            [&] { return rig.preferences->string(ComposerDraft::kKey) == "Half a thought"; }));
        controller->setDraft("Half a thought, finished");
        // Hiding the pane stores the draft without waiting for the pause, so the next line can
        // check it without spinning.
        controller->setShown(false);
        EXPECT_EQ(rig.preferences->string(ComposerDraft::kKey), "Half a thought, finished");
    }
    rig.preferences->flush();
    // A second object reads the same file after the flush, which proves that the draft is on disk
    // and not just in memory.
    Preferences reread(rig.dir / "preferences.ini");
    EXPECT_EQ(reread.string(ComposerDraft::kKey), "Half a thought, finished");
    // The first controller is gone by now; a new one starts from the stored draft.
    auto next = controllerFor(rig);
    EXPECT_EQ(next->draft().text(), "Half a thought, finished");
}

TEST(ChatController, PrefilledPromptReachesTheDraftOnce) {
    RunRig rig;
    // Set before the controller exists, so it has to be picked up on creation. The later prompt
    // arrives by notification and replaces what was typed. Either way it is cleared from the
    // engine, so it is used once.
    rig.engine->setPrefilledPrompt(std::string("Look at my live site"));
    auto controller = controllerFor(rig);
    EXPECT_EQ(controller->draft().text(), "Look at my live site");
    EXPECT_FALSE(rig.engine->prefilledPrompt().has_value());
    controller->setDraft("typed");
    rig.engine->setPrefilledPrompt(std::string("Replaces it"));
    EXPECT_EQ(controller->draft().text(), "Replaces it");
    EXPECT_FALSE(rig.engine->prefilledPrompt().has_value());
    controller->close();
    // A closed controller must leave the prompt in the engine, where another one can still find
    // it.
    rig.engine->setPrefilledPrompt(std::string("Nobody home"));
    EXPECT_EQ(rig.engine->prefilledPrompt(), std::optional<std::string>("Nobody home"));
}

TEST(ChatController, ImportStopsAtTheFirstRefusal) {
    struct Case {
        const char* name;
        std::vector<std::string> files;
        std::size_t attached;
        std::optional<std::string> error;
        bool focus;
    };
    // With seven files, five are attached, the sixth sets the error and the seventh is not tried.
    // Files accepted before a refusal stay attached. Focus returns to the composer only when
    // nothing was refused, and an empty list counts as that.
    const Case cases[] = {
        {"seven files",
         {"1.txt", "2.txt", "3.txt", "4.txt", "5.txt", "6.txt", "7.txt"},
         5,
         "You can attach up to 5 files.",
         false},
        {"second too large, third never looked at",
         {"a.txt", "big.txt", "missing.txt"},
         1,
         "big.txt is too large.",
         false},
        {"unsupported",
         {"a.md", "b.pdf"},
         1,
         "b.pdf is not a supported image or text file.",
         false},
        {"all good", {"a.md", "b.json", "c.png"}, 3, std::nullopt, true},
        {"empty list", {}, 0, std::nullopt, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunRig rig;
        test::TempDir dir;
        auto controller = controllerFor(rig);
        // An old error is set first, so the cases without an error also show that an import clears
        // it, even one with no files.
        controller->importFailed("an earlier error");
        int focusRequests = 0;
        controller->signalFocusComposer().connect([&] { ++focusRequests; });
        std::vector<std::string> paths;
        for (const std::string& name : c.files) {
            const std::string path = (dir / name).string();
            // At 2,000,000 bytes this is over the limit for text. The file named missing.txt is
            // never created, so reaching it would replace the expected error with another.
            if (name == "big.txt") {
                std::ofstream(path) << std::string(2'000'000, 'x');
            } else if (name != "missing.txt") {
                std::ofstream(path) << "content of " << name;
            }
            paths.push_back(path);
        }
        controller->importAttachments(paths);
        // An empty list has nothing to wait for, so attaching need not be blocked in that case.
        if (!paths.empty()) {
            EXPECT_FALSE(controller->canAttach());
        }
        ASSERT_TRUE(spinUntil([&] { return !controller->tray().importing(); }));
        ASSERT_EQ(controller->tray().attachments().size(), c.attached);
        for (std::size_t i = 0; i < c.attached; ++i) {
            EXPECT_EQ(controller->tray().attachments()[i].filename, c.files[i]);
        }
        if (c.error) {
            EXPECT_EQ(controller->tray().error(), c.error);
        } else {
            EXPECT_FALSE(controller->tray().error().has_value());
        }
        EXPECT_EQ(focusRequests, c.focus ? 1 : 0);
        // Five attached files leave no room, while three, one or none do.
        EXPECT_EQ(controller->canAttach(), c.attached < 5);
    }
}

TEST(ChatController, AnAttachmentSwappedForAPipeEndsTheImportAndAttachComesBack) {
    RunRig rig;
    test::TempDir dir;
    const std::string path = (dir / "notes.txt").string();
    std::ofstream(path) << "notes";
    ChatController::Options options;
    // Runs with the file's path just before it is opened, after the type check has accepted it as
    // a regular file.
    options.beforeAttachmentOpen = [](const std::string& file) {
        std::filesystem::remove(file);
        ASSERT_EQ(mkfifo(file.c_str(), 0600), 0);
    };
    auto controller = ChatController::create(
        {.engine = rig.engine, .settings = rig.settings, .preferences = rig.preferences}, options);
    controller->importAttachments({path});
    EXPECT_FALSE(controller->canAttach());
    ASSERT_TRUE(spinUntil([&] { return !controller->tray().importing(); }));
    EXPECT_TRUE(controller->tray().attachments().empty());
    EXPECT_EQ(controller->tray().error(),
              std::optional<std::string>("notes.txt is not a supported image or text file."));
    // A refusal has to end the import as well; if it stayed marked as running, nothing more could
    // be attached.
    EXPECT_TRUE(controller->canAttach());
}

TEST(ChatController, RemovingAChipKeepsTheErrorLine) {
    RunRig rig;
    test::TempDir dir;
    auto controller = controllerFor(rig);
    attach(*controller, dir, {"a.txt", "b.txt"});
    // Sets the error line without an import, so the removal below is the only thing that could
    // clear it.
    controller->importFailed("x.pdf is not a supported image or text file.");
    const Uuid first = controller->tray().attachments()[0].id;
    controller->removeAttachment(first);
    ASSERT_EQ(controller->tray().attachments().size(), 1u);
    EXPECT_EQ(controller->tray().attachments()[0].filename, "b.txt");
    EXPECT_TRUE(controller->tray().error().has_value());
}

TEST(ChatController, StarterTaskFillsTheDraftAndKeepsFiles) {
    RunRig rig;
    test::TempDir dir;
    // A changed copy of the rig's site is stored in its place. The two fields set here produce the
    // opening line about Next.js and Vercel in the draft.
    SiteWorkspace site = rig.site;
    site.techStack = TechStack::Nextjs;
    site.deployment = DeploymentType::Vercel;
    rig.settings->setWorkspaces({site});
    auto controller = controllerFor(rig);
    attach(*controller, dir, {"a.txt"});
    controller->setDraft("something typed");
    // The expected text belongs to the second template, so reordering the templates breaks this
    // test. The typed draft is replaced, not extended.
    controller->applyStarterTask(StarterTasks::templates()[1]);
    EXPECT_TRUE(controller->draft().text().starts_with(
        "Project context: Next.js, deployed with Vercel.\n\nRun a practical WCAG 2.2"));
    EXPECT_EQ(controller->tray().attachments().size(), 1u);
    // Choosing a task only fills the field; nothing is sent until the user does so.
    EXPECT_TRUE(rig.engine->transcript().empty());
}

TEST(ChatController, FilesOnlyMessageAsksForAReview) {
    RunRig rig;
    test::TempDir dir;
    auto controller = controllerFor(rig);
    attach(*controller, dir, {"a.txt", "b.txt"});
    // No draft was set: files alone are enough to send, and the engine then gets a standard
    // request as the text.
    EXPECT_TRUE(controller->canSend());
    controller->sendIfPossible();
    ASSERT_TRUE(spinUntil([&] { return !controller->outgoing().sending(); }));
    ASSERT_FALSE(rig.engine->transcript().empty());
    EXPECT_EQ(rig.engine->transcript()[0].text, "Review the attached files.");
    EXPECT_EQ(rig.engine->transcript()[0].attachments.size(), 2u);
}

TEST(ChatController, ClosedControllerDropsLateResults) {
    // Without a token the send will be refused, and the delayed provider makes the refusal arrive
    // after the close.
    RunRig rig(true, false);
    answerLater(rig);
    auto controller = controllerFor(rig);
    controller->setDraft("going nowhere");
    controller->sendIfPossible();
    controller->close();
    // Closing does not cut the send short; it still comes to its end.
    ASSERT_TRUE(spinUntil([&] { return !controller->outgoing().sending(); }));
    // An open controller would have put the refused text back here. The engine still records the
    // error, since only the controller was closed.
    EXPECT_EQ(controller->draft().text(), "");
    EXPECT_EQ(rig.engine->lastError(), std::optional<std::string>(kNoToken));
}

PendingChange staged(std::string path) {
    PendingChange change;
    // The parameter is moved from here, so the lines below build their texts from the stored path.
    change.path = std::move(path);
    change.newContent = "new " + change.path;
    change.message = "Edit " + change.path;
    return change;
}

// Replaces the engine's whole list without a run, so each call has to name every change that
// should be pending at that moment.
void stage(RunRig& rig, std::vector<PendingChange> changes) {
    AgentEngineTestPeer::setPendingChanges(*rig.engine, std::move(changes));
}

TEST(ChatController, FirstStagedChangeOpensItsReviewOnce) {
    RunRig rig;
    auto controller = controllerFor(rig);
    const PendingChange first = staged("a.html");
    const PendingChange second = staged("b.html");
    stage(rig, {first});
    // Not during the change itself, but on the next turn, with the change of that moment.
    EXPECT_FALSE(controller->review().reviewing().has_value());
    // Arrives before the main loop turns. The review that then opens is for the first change in
    // the list, not the latest.
    stage(rig, {first, second});
    ASSERT_TRUE(spinUntil([&] { return controller->review().reviewing().has_value(); }));
    EXPECT_EQ(controller->review().reviewing()->id, first.id);

    // A later change, and one staged while the review is open, opens nothing new.
    controller->review().setReviewing(std::nullopt);
    // The review was closed by hand and the list grows from two to three. Only the step from none
    // to some opens a review, so this must not.
    stage(rig, {first, second, staged("c.html")});
    spinFor(std::chrono::milliseconds(30));  // a window for a review to open in
    // Lets everything that is ready run, so that finding no review means none was on its way.
    test::drainMainLoop();
    EXPECT_FALSE(controller->review().reviewing().has_value());

    // Once everything is gone, the next first change opens again.
    stage(rig, {});
    // The list went back to empty just before, which makes this a first change again.
    const PendingChange again = staged("d.html");
    stage(rig, {again});
    ASSERT_TRUE(spinUntil([&] { return controller->review().reviewing().has_value(); }));
    EXPECT_EQ(controller->review().reviewing()->id, again.id);
}

TEST(ChatController, ReviewWaitsWhileAnotherIsOpen) {
    RunRig rig;
    auto controller = controllerFor(rig);
    const PendingChange open = staged("open.html");
    // Opened by hand before anything is staged, so the first staged change meets a review in
    // progress and must not replace it.
    controller->review().setReviewing(open);
    stage(rig, {staged("a.html")});
    spinFor(std::chrono::milliseconds(30));  // a window for a review to open in
    test::drainMainLoop();
    EXPECT_EQ(controller->review().reviewing()->id, open.id);
}

TEST(ChatController, ApproveAllRunsOnceAtATime) {
    RunRig rig;
    test::FakeResponse slow = RunRig::commitReply();
    // The slow reply keeps the first approval under way while the second call is made; with an
    // instant one the two might not overlap.
    slow.delay = std::chrono::milliseconds(100);
    rig.acceptCommits("a.html", slow);
    auto controller = controllerFor(rig);
    stage(rig, {staged("a.html")});
    int approving = 0;
    controller->signalChanged().connect([&](ChatController::Property p) {
        // The property is signalled when approving ends as well, so only changes to true are
        // counted.
        if (p == ChatController::Property::ApprovingAll && controller->approvingAll()) ++approving;
    });
    controller->approveAll();
    controller->approveAll();
    EXPECT_TRUE(controller->approvingAll());
    ASSERT_TRUE(spinUntil([&] { return !controller->approvingAll(); }));
    EXPECT_EQ(approving, 1);
    // A single commit shows that the second call was ignored, not queued for later.
    EXPECT_EQ(rig.commits.size(), 1u);
    EXPECT_TRUE(rig.engine->pendingChanges().empty());
}

TEST(ChatController, ARunReachesTheTranscriptFeed) {
    RunRig rig;
    auto controller = controllerFor(rig);
    ScriptedProvider::Step answer = test::answerStep("All done.");
    answer.texts = {"All", "All done."};
    answer.reasonings = {"Looking at the footer"};
    // The first model call asks for a tool and the second gives the answer, so one run passes
    // through both live tool events and live text. The streamed texts are cumulative: "All" is
    // followed by the whole "All done.", not by the missing rest.
    rig.model->steps = {test::callsStep({test::toolCall("c1", "nope_tool")}), answer};
    std::vector<std::string> streamed;
    bool sawTools = false;
    bool sawBusy = false;
    std::size_t transcriptChanges = 0;
    // The live values are gone when the run ends, so they have to be read inside the handler while
    // they last.
    controller->signalChanged().connect([&](ChatController::Property p) {
        switch (p) {
            case ChatController::Property::LiveAnswer:
                // Clearing the live answer is signalled too; empty values are skipped so that they
                // do not count as streamed text.
                if (!controller->liveAnswer().empty()) streamed.push_back(controller->liveAnswer());
                break;
            case ChatController::Property::LiveToolEvents:
                sawTools = sawTools || !controller->liveToolEvents().empty();
                break;
            case ChatController::Property::RunState:
                sawBusy = sawBusy || isBusy(controller->state());
                break;
            case ChatController::Property::Transcript:
                ++transcriptChanges;
                break;
            default:
                break;
        }
    });

    controller->setDraft("Fix the footer");
    controller->sendIfPossible();
    // Being idle alone does not show that the rows have been published, so the wait also asks for
    // the user's message and the answer.
    ASSERT_TRUE(spinUntil([&] {
        return !controller->outgoing().sending() && !isBusy(controller->state()) &&
               controller->transcript().size() >= 2;
    }));
    EXPECT_TRUE(sawBusy);
    EXPECT_TRUE(sawTools);
    ASSERT_FALSE(streamed.empty());
    // A search from position 0 gives 0 only if the answer begins with the text: "All" passes,
    // "done." would not. How many pieces were published is left open.
    for (const std::string& text : streamed) EXPECT_EQ(std::string("All done.").rfind(text, 0), 0u);
    // At least one change for the user's message and one for the answer.
    EXPECT_GE(transcriptChanges, 2u);
    // The published rows are the engine's, first the user's message, last the answer.
    EXPECT_EQ(controller->transcript().front().text, "Fix the footer");
    EXPECT_EQ(controller->transcript().back().role, ChatRole::Assistant);
    EXPECT_EQ(controller->transcript().back().text, "All done.");
    // The stream is over: nothing is left to show as live.
    EXPECT_TRUE(controller->liveAnswer().empty());
    EXPECT_TRUE(controller->liveReasoning().empty());
}

TEST(ChatController, EngineAndSiteChangesArePublishedUntilClosed) {
    struct Case {
        const char* name;
        // Applied twice to the same rig, before and after the close, so each change must be able
        // to run again.
        std::function<void(RunRig&)> change;
        ChatController::Property expected;
    };
    const Case cases[] = {
        {"transcript",
         [](RunRig& rig) {
             ChatMessage message;
             message.role = ChatRole::User;
             message.text = "hi";
             rig.engine->setTranscript({message});
         },
         ChatController::Property::Transcript},
        {"staged change", [](RunRig& rig) { stage(rig, {staged("a.html")}); },
         ChatController::Property::PendingChanges},
        {"run state",
         [](RunRig& rig) { AgentEngineTestPeer::setState(*rig.engine, AgentState::Thinking); },
         ChatController::Property::RunState},
        {"error", [](RunRig& rig) { rig.engine->clearLastError(); },
         ChatController::Property::Error},
        {"active site", [](RunRig& rig) { rig.settings->setActiveWorkspaceID(std::nullopt); },
         ChatController::Property::ActiveSite},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunRig rig;
        auto controller = controllerFor(rig);
        std::vector<ChatController::Property> seen;
        controller->signalChanged().connect(
            [&seen](ChatController::Property p) { seen.push_back(p); });
        c.change(rig);
        // Some changes may be published on a later turn, and others may come with them, so the
        // test waits for the expected one to appear among those seen.
        EXPECT_TRUE(spinUntil(
            [&] { return std::find(seen.begin(), seen.end(), c.expected) != seen.end(); }));

        // A closed pane's controller follows nothing.
        controller->close();
        seen.clear();
        c.change(rig);
        // Gives a late notification its chance to arrive before the list is expected to be empty.
        test::drainMainLoop();
        EXPECT_TRUE(seen.empty());
    }
}

}  // namespace
}  // namespace qv
