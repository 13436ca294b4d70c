/*
 * Builds small install trees in a temporary folder and checks which root
 * InstallLocator::installRootFor names for a program path and a user id. makeInstall lays out each
 * tree, with or without the marker file, and the test sets the mode of the parent folder where
 * that matters. An accepted path gives the root folder as a string, a refused one gives nullopt.
 */
#include "Services/Update/InstallLocator.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "Support/TempDir.h"

namespace fs = std::filesystem;

namespace qv {
namespace {

void makeInstall(const fs::path& root, bool marker) {
    fs::create_directories(root / "bin");
    std::ofstream(root / "bin/quorvane") << "#!/bin/sh\n";
    fs::permissions(root / "bin/quorvane", fs::perms(0755));
    // The temporary stream creates an empty file and closes it within the statement, so the marker
    // carries no content.
    if (marker) std::ofstream(root / ".quorvane-install");
}

TEST(InstallLocator, OnlyAMarkedFolderInstallOwnedByTheUserQualifies) {
    test::TempDir dir;
    fs::create_directories(dir / "opt");
    // Set explicitly because create_directories is subject to the umask, which could leave the
    // folder writable by the group.
    fs::permissions(dir / "opt", fs::perms(0755));
    makeInstall(dir / "opt/Quorvane", true);
    makeInstall(dir / "build", false);
    fs::create_directories(dir / "shared");
    fs::permissions(dir / "shared", fs::perms(0777));
    makeInstall(dir / "shared/Quorvane", true);

    const uid_t me = ::getuid();
    EXPECT_EQ(InstallLocator::installRootFor((dir / "opt/Quorvane/bin/quorvane").string(), me),
              (dir / "opt/Quorvane").string());
    // A link to the program names the folder it really lives in.
    fs::create_symlink(dir / "opt/Quorvane/bin/quorvane", dir / "launcher");
    EXPECT_EQ(InstallLocator::installRootFor((dir / "launcher").string(), me),
              (dir / "opt/Quorvane").string());

    EXPECT_EQ(InstallLocator::installRootFor((dir / "build/bin/quorvane").string(), me),
              std::nullopt);
    EXPECT_EQ(InstallLocator::installRootFor((dir / "shared/Quorvane/bin/quorvane").string(), me),
              std::nullopt);
    // The files belong to me, so asking for the next id makes the owner differ without a second
    // account.
    EXPECT_EQ(InstallLocator::installRootFor((dir / "opt/Quorvane/bin/quorvane").string(), me + 1),
              std::nullopt);
    EXPECT_EQ(InstallLocator::installRootFor((dir / "opt/missing/bin/quorvane").string(), me),
              std::nullopt);
}

}  // namespace
}  // namespace qv
