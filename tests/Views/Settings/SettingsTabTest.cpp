#include "Views/Settings/SettingsTab.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "Controllers/History/HistoryRules.h"
#include "Controllers/Sites/AddSiteForm.h"
#include "Controllers/Sites/OpenInVSCode.h"
#include "Providers/LLMError.h"
#include "Services/GitHub/GitHubError.h"

namespace qv {
namespace {

TEST(SettingsTabTest, StripOrderIdentitiesAndTitles) {
    struct Row {
        SettingsTab tab;
        const char* raw;
        const char* title;
        const char* symbol;
    };
    const Row rows[] = {
        {SettingsTab::GitHub, "github", "GitHub", "person.badge.key.fill"},
        {SettingsTab::Provider, "provider", "AI Provider", "sparkles"},
        {SettingsTab::Behavior, "behavior", "Behavior", "slider.horizontal.3"},
        {SettingsTab::OnDevice, "onDevice", "On-Device", "cpu"},
        {SettingsTab::About, "about", "About", "info.circle"},
    };
    ASSERT_EQ(std::size(rows), settingsTabs().size());
    for (std::size_t i = 0; i < settingsTabs().size(); ++i) {
        SCOPED_TRACE(rows[i].raw);
        EXPECT_EQ(settingsTabs()[i].tab, rows[i].tab);
        EXPECT_EQ(rawValue(rows[i].tab), rows[i].raw);
        EXPECT_EQ(title(rows[i].tab), rows[i].title);
        EXPECT_EQ(symbol(rows[i].tab), rows[i].symbol);
        EXPECT_EQ(settingsTabFromRawValue(rows[i].raw), rows[i].tab);
    }
    for (const char* other : {"GitHub", "ondevice", "", "about "}) {
        EXPECT_EQ(settingsTabFromRawValue(other), std::nullopt) << other;
    }
}

// A text that sends the user to the settings window names a tab it really has.
TEST(SettingsTabTest, TextsThatSendTheUserToSettingsNameARealTab) {
    const std::string texts[] = {
        LLMError::noKey("OpenAI").message(),
        LLMError::badKey("OpenAI").message(),
        std::string(kBadTokenText),
        userMessage(GitHubError::noToken()),
        std::string(history_rules::kNoToken),
        std::string(OpenInVSCode::kNoToken),
        std::string(add_site_rules::kNoTokenForList),
    };
    const std::regex place("Settings \u2192 ([A-Za-z-]+( [A-Z][A-Za-z-]*)*)");
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        std::smatch found;
        ASSERT_TRUE(std::regex_search(text, found, place));
        bool real = false;
        for (const SettingsTabRow& row : settingsTabs()) real = real || row.title == found[1].str();
        EXPECT_TRUE(real) << found[1].str();
    }
}

}  // namespace
}  // namespace qv
