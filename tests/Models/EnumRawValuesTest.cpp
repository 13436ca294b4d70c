#include <gtest/gtest.h>

#include "Models/ChatRole.h"
#include "Models/DeploymentType.h"
#include "Models/NotificationSound.h"
#include "Models/RoutingStrategy.h"
#include "Models/TechStack.h"
#include "Models/ThemeMode.h"

namespace qv {
namespace {

template <class E, size_t N>
void expectRoundTrip(const std::array<E, N>& all, std::optional<E> (*parse)(std::string_view)) {
    for (E value : all) {
        EXPECT_EQ(parse(rawValue(value)), value) << rawValue(value);
    }
}

TEST(EnumRawValuesTest, RawValuesAreCaseSensitiveDisplayTexts) {
    expectRoundTrip(kAllTechStacks, techStackFromRawValue);
    expectRoundTrip(kAllDeploymentTypes, deploymentTypeFromRawValue);
    expectRoundTrip(kAllChatRoles, chatRoleFromRawValue);
    expectRoundTrip(kAllRoutingStrategies, routingStrategyFromRawValue);
    expectRoundTrip(kAllThemeModes, themeModeFromRawValue);
    expectRoundTrip(kAllNotificationSounds, notificationSoundFromRawValue);

    EXPECT_EQ(rawValue(TechStack::VanillaHTML), "Vanilla HTML/JS");
    EXPECT_EQ(rawValue(TechStack::Nextjs), "Next.js");
    EXPECT_EQ(rawValue(DeploymentType::SshFtp), "SSH/SFTP");
    EXPECT_EQ(rawValue(NotificationSound::Submarine), "Submarine");
    EXPECT_EQ(techStackFromRawValue("next.js"), std::nullopt);
    EXPECT_EQ(deploymentTypeFromRawValue("github pages"), std::nullopt);
    EXPECT_EQ(notificationSoundFromRawValue("glass"), std::nullopt);
    EXPECT_EQ(routingStrategyFromRawValue("Code "), std::nullopt);
    EXPECT_EQ(kAllTechStacks.size(), 8u);
    EXPECT_EQ(kAllDeploymentTypes.front(), DeploymentType::CloudflarePages);
}

}  // namespace
}  // namespace qv
