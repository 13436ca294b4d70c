#include "Services/Notifications/AppNotifications.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

TEST(AppNotificationsTest, EachPostReachesTheConnectedObserversOfThatNameOnly) {
    AppNotifications hub;
    int palette = 0;
    int agentPreview = 0;
    sigc::connection paletteConnection = hub.requestPalette.connect([&] { ++palette; });
    sigc::connection previewConnection = hub.requestAgentPreview.connect([&] { ++agentPreview; });

    hub.requestPalette.emit();
    hub.requestPalette.emit();
    EXPECT_EQ(palette, 2);
    EXPECT_EQ(agentPreview, 0);

    hub.requestAgentPreview.emit();
    EXPECT_EQ(agentPreview, 1);

    // An observer that went off screen disconnected; the request is lost, not queued.
    previewConnection.disconnect();
    hub.requestAgentPreview.emit();
    hub.requestAddSite.emit();
    EXPECT_EQ(agentPreview, 1);
    paletteConnection.disconnect();
}

TEST(AppNotificationsTest, SharedHubIsOneObject) {
    EXPECT_EQ(&AppNotifications::shared(), &AppNotifications::shared());
}

}  // namespace
}  // namespace qv
