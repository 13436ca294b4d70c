#include "Services/Notifications/AppNotifications.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

TEST(AppNotificationsTest, EachPostReachesTheObserversConnectedThenAndNoOtherHub) {
    AppNotifications hub;
    AppNotifications otherHub;
    int first = 0;
    int second = 0;
    int elsewhere = 0;
    // Posted while nobody listens: lost, not kept for a later observer.
    hub.requestAgentPreview.emit();
    sigc::connection firstConnection = hub.requestAgentPreview.connect([&] { ++first; });
    sigc::connection secondConnection = hub.requestAgentPreview.connect([&] { ++second; });
    sigc::connection otherConnection = otherHub.requestAgentPreview.connect([&] { ++elsewhere; });
    EXPECT_EQ(first, 0);

    hub.requestAgentPreview.emit();
    hub.requestAgentPreview.emit();
    EXPECT_EQ(first, 2);
    EXPECT_EQ(second, 2);
    EXPECT_EQ(elsewhere, 0);

    // An observer that went off screen disconnected and hears nothing more.
    secondConnection.disconnect();
    hub.requestAgentPreview.emit();
    EXPECT_EQ(first, 3);
    EXPECT_EQ(second, 2);
    firstConnection.disconnect();
    otherConnection.disconnect();
}

TEST(AppNotificationsTest, SharedHubIsOneObject) {
    EXPECT_EQ(&AppNotifications::shared(), &AppNotifications::shared());
}

}  // namespace
}  // namespace qv
