/*
 * Checks the rules that decide how the top bar looks: its layout per width, the agent status it
 * presents, where popovers go and how tall they may be, and the texts, widths and search of the
 * project control. Most tests walk a table of inputs and expected results, with a trace that names
 * the failing row. The rules are called directly with plain values, so no window, store or engine
 * is needed and the tests share no state.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "Controllers/Shell/AgentStatus.h"
#include "Controllers/Shell/PopoverPlacement.h"
#include "Controllers/Shell/ProjectControlModel.h"
#include "Controllers/Shell/TopBarLayout.h"
#include "Controllers/Shell/TopBarPopoverKind.h"

namespace qv {
namespace {

using Centre = TopBarLayout::Centre;
using Controls = TopBarLayout::ViewControls;

// The widths come in pairs around each breakpoint, and the larger one of a pair already belongs to
// the wider band. At 1440 the wordmark shows and at 1439 it is gone; at 1320 the primary button
// has its label and at 1319 it has not. Below 1200 the row of destinations becomes a selector, and
// the group of view controls becomes a toggle.
TEST(TopBarLayoutTest, WhatTheBarShowsAtEachWidth) {
    struct Case {
        double width;
        bool wordmark;
        Centre centre;
        bool statusLabel;
        // Expected when the agent destination is showing; the loop checks the other case
        // separately.
        Controls agentControls;
        bool primaryLabel;
        int height;
    };
    // Zero and NaN must give the narrowest layout here. Replacing an unmeasured width by 1440 is
    // the work of effectiveWidth(), so a caller that skips it gets the compact bar.
    const Case cases[] = {
        {1500, true, Centre::DestinationRow, true, Controls::Group, true, 68},
        {1440, true, Centre::DestinationRow, true, Controls::Group, true, 68},
        {1439, false, Centre::DestinationRow, true, Controls::Group, true, 68},
        {1320, false, Centre::DestinationRow, true, Controls::Group, true, 68},
        {1319, false, Centre::DestinationRow, true, Controls::Group, false, 68},
        {1200, false, Centre::DestinationRow, true, Controls::Group, false, 68},
        {1199, false, Centre::DestinationSelector, true, Controls::Toggle, false, 68},
        {1024, false, Centre::DestinationSelector, true, Controls::Toggle, false, 68},
        {1023, false, Centre::DestinationSelector, true, Controls::None, false, 68},
        {800, false, Centre::DestinationSelector, true, Controls::None, false, 68},
        {799, false, Centre::DestinationSelector, false, Controls::None, false, 58},
        {0, false, Centre::DestinationSelector, false, Controls::None, false, 58},
        {std::nan(""), false, Centre::DestinationSelector, false, Controls::None, false, 58},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        const TopBarLayout agent = TopBarLayout::forWidth(c.width, true);
        EXPECT_EQ(agent.wordmark, c.wordmark);
        EXPECT_EQ(agent.centre, c.centre);
        EXPECT_EQ(agent.statusLabel, c.statusLabel);
        EXPECT_EQ(agent.viewControls, c.agentControls);
        EXPECT_EQ(agent.primaryLabel, c.primaryLabel);
        EXPECT_EQ(agent.height, c.height);
        // Layout controls belong to the agent destination alone.
        EXPECT_EQ(TopBarLayout::forWidth(c.width, false).viewControls, Controls::None);
    }
}

// Zero and negative widths stand for a shell that has not been measured and become 1440; a real
// width such as 1100 passes through unchanged.
TEST(TopBarLayoutTest, AnUnmeasuredShellIsLaidOutAt1440AndOnlyBreakpointsChangeTheLayout) {
    EXPECT_EQ(TopBarLayout::effectiveWidth(0), 1440);
    EXPECT_EQ(TopBarLayout::effectiveWidth(-5), 1440);
    EXPECT_EQ(TopBarLayout::effectiveWidth(1100), 1100);
    // Within one band every width gives the same value, so a resize there rebuilds nothing.
    EXPECT_EQ(TopBarLayout::forWidth(1050, true), TopBarLayout::forWidth(1180, true));
    // One pixel across the 1320 breakpoint is enough to make the values differ, here through
    // `primaryLabel`, even when the agent destination is not showing.
    EXPECT_NE(TopBarLayout::forWidth(1319, false), TopBarLayout::forWidth(1320, false));
}

// The staged count matters when the agent is at rest: Idle or Done gives Ready with 0 changes and
// Reviewing with 2. In the other states the state itself decides, which is why several of those
// rows carry a count above zero, such as Thinking with 3.
TEST(AgentStatusTest, PresentationFollowsTheStateAndStagedChanges) {
    using S = AgentStatusPresentation;
    struct Case {
        AgentState state;
        size_t pending;
        S expected;
    };
    const Case cases[] = {
        {AgentState::Idle, 0, S::Ready},
        {AgentState::Idle, 2, S::Reviewing},
        {AgentState::Done, 0, S::Ready},
        {AgentState::Done, 2, S::Reviewing},
        {AgentState::Thinking, 3, S::Thinking},
        {AgentState::Streaming, 0, S::Working},
        {AgentState::RunningTool, 0, S::Working},
        {AgentState::Committing, 1, S::Working},
        {AgentState::AwaitingApproval, 1, S::Waiting},
        {AgentState::Failed, 1, S::Failed},
    };
    for (const Case& c : cases) {
        // The state and count together name the row, since the same state appears with different
        // counts.
        SCOPED_TRACE(std::string(rawValue(c.state)) + " with " + std::to_string(c.pending));
        EXPECT_EQ(presentAgentStatus(c.state, c.pending), c.expected);
    }
}

// Ties each status to its stored text, its visible label, its colour class and whether it pulses.
// The raw text must also parse back to the same status.
TEST(AgentStatusTest, LabelsColoursPulseAndRawValues) {
    using S = AgentStatusPresentation;
    struct Case {
        S status;
        const char* raw;
        const char* label;
        const char* colour;
        bool pulses;
    };
    const Case cases[] = {
        {S::Ready, "ready", "Ready", "success", false},
        {S::Thinking, "thinking", "Thinking", "accent", true},
        {S::Working, "working", "Working", "accent", true},
        {S::Waiting, "waiting", "Waiting", "warning", false},
        {S::Reviewing, "reviewing", "Reviewing", "warning", false},
        {S::Failed, "failed", "Failed", "danger", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.raw);
        EXPECT_EQ(rawValue(c.status), c.raw);
        EXPECT_EQ(agentStatusFromRawValue(c.raw), c.status);
        EXPECT_EQ(label(c.status), c.label);
        EXPECT_EQ(colorClass(c.status), c.colour);
        EXPECT_EQ(animates(c.status), c.pulses);
    }
    // Parsing is case-sensitive: "Ready" is the label, while the raw value is "ready".
    EXPECT_EQ(agentStatusFromRawValue("Ready"), std::nullopt);
    // The singular is for exactly 1. The count of 12 guards against a plural rule that looks at
    // just one digit.
    EXPECT_EQ(reviewTitle(1), "Review 1 staged change");
    EXPECT_EQ(reviewTitle(2), "Review 2 staged changes");
    EXPECT_EQ(reviewTitle(12), "Review 12 staged changes");
}

// Walks kAllPopoverKinds, so a kind added to the enum is covered once it is in that list too.
TEST(TopBarPopoverKindTest, RawValuesRoundTripExactly) {
    for (auto kind : kAllPopoverKinds) {
        EXPECT_EQ(popoverKindFromRawValue(rawValue(kind)), kind);
    }
    // Neither a differently cased name nor empty text falls back to some default kind.
    EXPECT_EQ(popoverKindFromRawValue("Project"), std::nullopt);
    EXPECT_EQ(popoverKindFromRawValue(""), std::nullopt);
}

TEST(PopoverPlacementTest, HeightLimitsFollowTheShellHeight) {
    using K = TopBarPopoverKind;
    struct Case {
        double shellHeight;
        double project;
        double model;
        double status;
    };
    // In the notes on these rows A is the shell height less 90. The limits fit A − 96 held within
    // 140 to 324 for the project popover, A − 24 within 180 to 456 for the model and A − 140
    // within 110 to 160 for the status. At height 400, A is 310, which gives 214, 286 and 170, the
    // last cut to 160. An unmeasured height gets the same limits as a tall shell.
    const Case cases[] = {
        {0, 324, 456, 160},    // not measured yet
        {600, 324, 456, 160},  // A = 510
        {400, 214, 286, 160},  // A = 310
        {300, 140, 186, 110},  // A = 210
        {249, 140, 180, 110},  // A below 160
        {250, 140, 180, 110},  // A = 160: project 64 → 140, model 136 → 180, status 20 → 110
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shellHeight);
        EXPECT_EQ(popover_placement::maxHeight(K::Project, c.shellHeight), c.project);
        EXPECT_EQ(popover_placement::maxHeight(K::Model, c.shellHeight), c.model);
        EXPECT_EQ(popover_placement::maxHeight(K::Status, c.shellHeight), c.status);
        // These two kinds have no height limit, which is told apart from a limit of zero.
        EXPECT_EQ(popover_placement::maxHeight(K::Navigation, c.shellHeight), std::nullopt);
        EXPECT_EQ(popover_placement::maxHeight(K::Overflow, c.shellHeight), std::nullopt);
    }
}

TEST(PopoverPlacementTest, APopoverStartsAtItsTriggerAndStaysInside) {
    using K = TopBarPopoverKind;
    struct Case {
        K kind;
        double triggerX;
        double shellWidth;
        double expected;
    };
    // The left edge follows the trigger but stays between 14 and the shell width less the popover
    // width less 14. Overflow at 1000 is pulled back to 1100 − 272 − 14 = 814, while Navigation at
    // 400 fits where it is. When the shell is too narrow the right limit falls below 14, as in 200
    // − 280 − 14 = −94, and the left margin wins.
    const Case cases[] = {
        {K::Model, 1000, 1100, 766},  // 1100 − 320 − 14
        {K::Overflow, 1000, 1100, 814}, {K::Project, 5, 1100, 14}, {K::Navigation, 400, 1100, 400},
        {K::Status, 300, 0, 14},     // not measured: placed at the left margin
        {K::Project, 100, 200, 14},  // narrower than the popover
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(rawValue(c.kind)) + " at " + std::to_string(c.triggerX));
        EXPECT_EQ(popover_placement::clampedX(c.kind, c.triggerX, c.shellWidth), c.expected);
    }
    // The right limits in the table above depend on these widths, so changing one moves the
    // expected positions as well.
    EXPECT_EQ(popover_placement::width(K::Project), 280);
    EXPECT_EQ(popover_placement::width(K::Navigation), 236);
    EXPECT_EQ(popover_placement::width(K::Model), 320);
    EXPECT_EQ(popover_placement::width(K::Status), 288);
    EXPECT_EQ(popover_placement::width(K::Overflow), 272);
}

// Fills in just the fields the project control shows or searches; the others keep their defaults.
SiteWorkspace site(std::string name, std::string owner, std::string repo) {
    SiteWorkspace s;
    s.name = std::move(name);
    s.gitOwner = std::move(owner);
    s.gitRepo = std::move(repo);
    return s;
}

TEST(ProjectControlModelTest, TextsWithAndWithoutASite) {
    ProjectControlModel none;
    EXPECT_EQ(none.label(), "No project");
    EXPECT_EQ(none.tooltip(), "Connect a website");
    EXPECT_EQ(none.accessibleLabel(), "Project: none connected");
    EXPECT_EQ(none.symbol(), "folder.badge.plus");

    // The second value says whether the site is ready. In the checks here it changes the
    // accessible text from "ready" to "needs setup".
    ProjectControlModel ready{site("Harbor", "octo", "harbor"), true};
    ready.active->techStack = TechStack::Hugo;
    EXPECT_EQ(ready.label(), "Harbor");
    EXPECT_EQ(ready.tooltip(), "Switch project");
    EXPECT_EQ(ready.accessibleLabel(), "Project: Harbor, ready");
    EXPECT_EQ(ready.symbol(), "doc.text.fill");
    ProjectControlModel notReady{site("Harbor", "octo", "harbor"), false};
    EXPECT_EQ(notReady.accessibleLabel(), "Project: Harbor, needs setup");
}

// Without a site the name gets 13 more at every width in the table, for example 174 against 161 at
// 1440. The minimum width has no such difference, so it is a static function of the bar width.
// Between 800 and 780 the name budget shrinks again while the minimum stays at 92.
TEST(ProjectControlModelTest, NameBudgetAndMinimumWidthByBarWidth) {
    struct Case {
        double width;
        double withSite;
        double withoutSite;
        double minimum;
    };
    const Case cases[] = {
        {1500, 161, 174, 138}, {1440, 161, 174, 138}, {1300, 121, 134, 138},
        {1200, 121, 134, 138}, {1100, 93, 106, 120},  {1024, 93, 106, 120},
        {900, 57, 70, 92},     {800, 57, 70, 92},     {780, 45, 58, 92},
    };
    ProjectControlModel withSite{site("A", "o", "r"), true};
    ProjectControlModel withoutSite;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        EXPECT_EQ(withSite.nameMaxWidth(c.width), c.withSite);
        EXPECT_EQ(withoutSite.nameMaxWidth(c.width), c.withoutSite);
        EXPECT_EQ(ProjectControlModel::minimumWidth(c.width), c.minimum);
    }
}

TEST(ProjectControlModelTest, SearchMatchesNameOrOwnerSlashRepoInStoredOrder) {
    const std::vector<SiteWorkspace> sites = {site("Harbor Lights", "octo", "harbor"),
                                              site("Orchard", "Acme", "orchard-site"),
                                              site("Élan Studio", "studio", "elan")};
    // Reduces the matches to their names, keeping the order they came in, so a wrong order fails
    // as well as a wrong set.
    auto names = [&](const std::string& search) {
        std::vector<std::string> out;
        for (const auto& s : ProjectControlModel::matches(sites, search)) out.push_back(s.name);
        return out;
    };
    using V = std::vector<std::string>;
    EXPECT_EQ(names(""), (V{"Harbor Lights", "Orchard", "Élan Studio"}));
    // A search of nothing but whitespace counts as empty and keeps the whole list.
    EXPECT_EQ(names(" \n\t "), (V{"Harbor Lights", "Orchard", "Élan Studio"}));
    // The text spans the slash, so it can match only when owner and repository are joined as
    // "Acme/orchard-site", and only when case is ignored.
    EXPECT_EQ(names("ACME/ORCH"), V{"Orchard"});
    EXPECT_EQ(names("  lights\n"), V{"Harbor Lights"});
    // É is a capital on both sides, so the case difference lies in the letters after it; the
    // accented letter has to come through the comparison intact.
    EXPECT_EQ(names("ÉLAN"), V{"Élan Studio"});
    EXPECT_EQ(names("r"), (V{"Harbor Lights", "Orchard"}));
    EXPECT_EQ(names("nothing"), V{});
}

}  // namespace
}  // namespace qv
