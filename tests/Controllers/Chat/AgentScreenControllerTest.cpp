/*
 * Checks how the agent screen's controller restores its layout and answers preview requests. Each
 * test builds a fresh rig, puts layout values straight into its preferences where it needs them,
 * creates the controller over that rig and reads the values back through it. Requests travel
 * through the notifications object: on screen they switch the stored preview on, off screen they
 * change nothing, and without preferences they go out as a signal instead.
 */
#include "Controllers/Chat/AgentScreenController.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "Engine/RunRig.h"
#include "Platform/Core/Preferences.h"
#include "Services/Notifications/AppNotifications.h"

namespace qv {
namespace {

// Tests declare the rig before the controller, so the notifications object outlives the controller
// that was given its raw address.
struct AgentScreenRig {
    test::RunRig rig;
    AppNotifications notifications;

    AgentScreenController::Dependencies dependencies(bool withPreferences = true) {
        return {
            .engine = rig.engine,
            .settings = rig.settings,
            .preferences = withPreferences ? rig.preferences : nullptr,
            .notifications = &notifications,
        };
    }
};

TEST(AgentScreenController, StoredLayoutIsReadSafely) {
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    constexpr double kInf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        std::function<void(Preferences&)> store;
        bool preview;
        double width;
    };
    // Width 0 means no usable stored width: NaN and infinity must read back as 0, like a missing
    // value, while 556 comes back unchanged. An unset preview flag counts as shown.
    const Case cases[] = {
        {"nothing stored", [](Preferences&) {}, true, 0},
        {"switched off",
         [](Preferences& p) { p.setBoolean(AgentScreenController::kPreviewVisibleKey, false); },
         false, 0},
        {"a width", [](Preferences& p) { p.setNumber(AgentScreenController::kAgentWidthKey, 556); },
         true, 556},
        {"not a number",
         [&](Preferences& p) { p.setNumber(AgentScreenController::kAgentWidthKey, kNaN); }, true,
         0},
        {"infinite",
         [&](Preferences& p) { p.setNumber(AgentScreenController::kAgentWidthKey, kInf); }, true,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AgentScreenRig w;
        c.store(*w.rig.preferences);
        auto controller = AgentScreenController::create(w.dependencies());
        EXPECT_TRUE(controller->remembers());
        EXPECT_EQ(controller->storedPreviewVisible(), c.preview);
        EXPECT_EQ(controller->storedAgentWidth(), c.width);
    }
}

TEST(AgentScreenController, AgentRequestsShowThePreviewOnlyWhileOnScreen) {
    AgentScreenRig w;
    // Starts hidden, because from the default of shown an ignored request and an obeyed one would
    // look the same.
    w.rig.preferences->setBoolean(AgentScreenController::kPreviewVisibleKey, false);
    auto controller = AgentScreenController::create(w.dependencies());
    int stored = 0;
    controller->signalStoredLayout().connect([&stored] { ++stored; });

    w.notifications.requestAgentPreview.emit();
    EXPECT_FALSE(controller->storedPreviewVisible()) << "off screen";
    EXPECT_EQ(stored, 0);

    controller->setOnScreen(true);
    w.notifications.requestAgentPreview.emit();
    EXPECT_TRUE(controller->storedPreviewVisible());
    EXPECT_EQ(stored, 1);

    controller->setOnScreen(false);
    // The request before this one stored true, so the flag is reset by hand to make a second
    // change visible.
    w.rig.preferences->setBoolean(AgentScreenController::kPreviewVisibleKey, false);
    w.notifications.requestAgentPreview.emit();
    EXPECT_FALSE(controller->storedPreviewVisible());
}

TEST(AgentScreenController, WithoutPreferencesARequestIsAnnounced) {
    AgentScreenRig w;
    auto controller = AgentScreenController::create(w.dependencies(false));
    int requested = 0;
    controller->signalPreviewRequested().connect([&requested] { ++requested; });
    EXPECT_FALSE(controller->remembers());
    EXPECT_TRUE(controller->storedPreviewVisible());
    // There is nowhere to keep the width, so 600 is dropped and the stored width still reads 0.
    controller->rememberAgentWidth(600);
    EXPECT_EQ(controller->storedAgentWidth(), 0);
    controller->setOnScreen(true);
    w.notifications.requestAgentPreview.emit();
    EXPECT_EQ(requested, 1);
}

}  // namespace
}  // namespace qv
