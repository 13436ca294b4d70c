/*
 * Shows that saving a site's memory finds the site by id in the store's current list, so a rename
 * made in the meantime survives, and that the text is kept with its blanks and line breaks.
 */
#include "Controllers/Sites/MemoryEditing.h"

#include <gtest/gtest.h>

#include "Services/Settings/SettingsStore.h"
#include "Services/Settings/SettingsStoreOperations.h"
#include "Support/TempDir.h"

namespace qv {
namespace {

TEST(MemoryEditingTest, ReplacesOnlyTheMemoryOfTheSiteAsStoredNow) {
    test::TempDir dir;
    auto keychain = std::make_shared<Keychain>(std::make_shared<MemorySecretStore>());
    SettingsStore store(dir / "settings.json", keychain, dir / "production.json");
    SiteWorkspace site;
    site.name = "Before";
    settings_store_operations::addWorkspace(store, site);
    // Changed elsewhere (a sync, say) while the sheet held its copy.
    SiteWorkspace renamed = site;
    renamed.name = "After";
    settings_store_operations::updateWorkspace(store, renamed);

    EXPECT_TRUE(memory_editing::save(store, site.id, "\n  Forms post to /api.\n\n"));
    ASSERT_EQ(store.workspaces().size(), 1u);
    EXPECT_EQ(store.workspaces()[0].name, "After");
    EXPECT_EQ(store.workspaces()[0].memory, "\n  Forms post to /api.\n\n");

    EXPECT_TRUE(memory_editing::save(store, site.id, ""));
    EXPECT_EQ(store.workspaces()[0].memory, "");

    // Saving for an id the store doesn't hold returns false and must not add a site or touch
    // another, hence the comparison of the whole list.
    const auto before = store.workspaces();
    EXPECT_FALSE(memory_editing::save(store, Uuid::generate(), "gone"));
    EXPECT_EQ(store.workspaces(), before);
}

}  // namespace
}  // namespace qv
