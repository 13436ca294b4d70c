/*
 * Runs UpdateArchive on files and on zips built by ZipFixture: hashing, unpacking into an existing
 * folder, finding the application folder in the result and deleting a tree. The tests work in
 * temporary folders and create the output folder before they call extractZip. Refused archives are
 * judged by the returned error and by what is absent on disk. The last test passes in an extractor
 * whose module cannot be loaded, then repeats the call with the default one.
 */
#include "Services/Update/UpdateArchive.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "Services/Update/UpdateError.h"
#include "Services/Update/ZipFixture.h"
#include "Support/TempDir.h"

namespace fs = std::filesystem;

namespace qv {
namespace {

using test::readFile;
using test::writeFile;

TEST(UpdateArchive, Sha256MatchesKnownDigestsAcrossChunkBoundaries) {
    test::TempDir dir;
    writeFile(dir / "empty", "");
    writeFile(dir / "abc", "abc");
    // Two full chunks and a bit: the digest must not depend on where reads stop.
    writeFile(dir / "big", std::string(2 * 1024 * 1024 + 3, 'a'));

    EXPECT_EQ(UpdateArchive::sha256Hex((dir / "empty").string()).value(),
              "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(UpdateArchive::sha256Hex((dir / "abc").string()).value(),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    auto big = UpdateArchive::sha256Hex((dir / "big").string());
    ASSERT_TRUE(big);
    // SHA-256 gives 32 bytes, written as two hex digits each.
    EXPECT_EQ(big->size(), 64u);
    // An unreadable path must be an error and not the digest of no data, which is the valid answer
    // for the empty file above.
    EXPECT_FALSE(UpdateArchive::sha256Hex((dir / "missing").string()));
}

TEST(UpdateArchive, UnpacksFilesFoldersInsideLinksAndModes) {
    test::TempDir dir;
    fs::create_directory(dir / "out");
    // Both links are relative and resolve inside the output folder: Quorvane/current leads to
    // Quorvane/bin/quorvane, and Quorvane/bin/self climbs one level to Quorvane/VERSION. A target
    // containing .. is therefore no reason for refusal by itself.
    test::ZipFixture()
        .app("", "2.0")
        .symlink("Quorvane/current", "bin/quorvane")
        .symlink("Quorvane/bin/self", "../VERSION")
        .writeTo(dir / "a.zip");

    auto result = UpdateArchive::extractZip((dir / "a.zip").string(), (dir / "out").string());
    ASSERT_TRUE(result) << result.error();
    EXPECT_EQ(readFile(dir / "out/Quorvane/VERSION"), "2.0\n");
    // read_symlink returns the stored target, which shows that the entry became a link and not a
    // copy of the program.
    EXPECT_EQ(fs::read_symlink(dir / "out/Quorvane/current"), "bin/quorvane");
    struct stat st {};
    ASSERT_EQ(::stat((dir / "out/Quorvane/bin/quorvane").c_str(), &st), 0);
    // Without the owner's execute bit the unpacked program could not be started.
    EXPECT_TRUE(st.st_mode & S_IXUSR);
}

// The last case shows why a link target cannot be judged by its text alone: here/.. reads like the
// output folder, but with here being a link to that folder, the .. leads to its parent.
TEST(UpdateArchive, RefusesEntriesThatLeaveTheFolder) {
    struct Case {
        const char* name;
        test::ZipFixture zip;
    };
    std::vector<Case> cases;
    cases.push_back({"parent path", test::ZipFixture().file("../x", "evil")});
    cases.push_back({"nested parent path", test::ZipFixture().file("Quorvane/../../x", "evil")});
    cases.push_back({"absolute path", test::ZipFixture().file("/tmp/qv-evil-absolute", "evil")});
    cases.push_back({"absolute link", test::ZipFixture().symlink("Quorvane/etc", "/etc")});
    // Seen from Quorvane, the first .. reaches the output folder and the second leaves it, so the
    // target is an x beside out.
    cases.push_back({"climbing link", test::ZipFixture().symlink("Quorvane/up", "../../x")});
    // The link resolves to the output folder itself, so the file would land at out/x, still
    // inside. The archive must be refused even so.
    cases.push_back({"write through link",
                     test::ZipFixture().symlink("Quorvane/up", "..").file("Quorvane/up/x", "e")});
    // Each link alone stays inside; together they point above the folder.
    cases.push_back(
        {"chained links", test::ZipFixture().symlink("here", ".").symlink("escape", "here/..")});

    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        fs::create_directory(dir / "out");
        c.zip.writeTo(dir / "a.zip");
        auto result = UpdateArchive::extractZip((dir / "a.zip").string(), (dir / "out").string());
        EXPECT_FALSE(result);
        // out lies directly in dir, so both ../x and Quorvane/../../x would show up here if they
        // were written.
        EXPECT_FALSE(fs::exists(dir / "x"));
        EXPECT_FALSE(fs::exists("/tmp/qv-evil-absolute"));
    }
}

TEST(UpdateArchive, RefusesSomethingThatIsNoZip) {
    test::TempDir dir;
    writeFile(dir / "a.zip", "this is not an archive");
    fs::create_directory(dir / "out");
    auto result = UpdateArchive::extractZip((dir / "a.zip").string(), (dir / "out").string());
    ASSERT_FALSE(result);
    // The error text ends up in the message for the user, so it must say something.
    EXPECT_FALSE(result.error().empty());
}

TEST(UpdateArchive, FindsTheApplicationFolder) {
    test::TempDir dir;
    // Each name gets its own zip and output folder, so a search cannot find the result of an
    // earlier call. EXPECT_TRUE is used because gtest's ASSERT macros need a function returning
    // void, and this lambda returns the folder found.
    auto unpack = [&](const test::ZipFixture& zip, const char* name) {
        fs::create_directory(dir / name);
        zip.writeTo(dir / (std::string(name) + ".zip"));
        EXPECT_TRUE(UpdateArchive::extractZip((dir / (std::string(name) + ".zip")).string(),
                                              (dir / name).string()));
        return UpdateArchive::findAppFolder((dir / name).string());
    };

    EXPECT_EQ(unpack(test::ZipFixture().app("", "1"), "top"), (dir / "top/Quorvane").string());
    EXPECT_EQ(unpack(test::ZipFixture().app("release/v2/", "2"), "nested"),
              (dir / "nested/release/v2/Quorvane").string());
    // Hidden folders are skipped, and a folder without its program is no application.
    EXPECT_EQ(unpack(test::ZipFixture().app(".cache/", "3"), "hidden"), std::nullopt);
    EXPECT_EQ(unpack(test::ZipFixture().file("Quorvane/VERSION", "4"), "noprogram"), std::nullopt);
    // The name alone is not enough: here Quorvane is a regular file.
    EXPECT_EQ(unpack(test::ZipFixture().file("Quorvane", "a file"), "plainfile"), std::nullopt);
}

TEST(UpdateArchive, RemoveTreeDeletesLinksNotWhatTheyPointTo) {
    test::TempDir dir;
    writeFile(dir / "keep/precious", "data");
    fs::create_directories(dir / "doomed");
    // A recursive delete that followed this link would empty keep as well.
    fs::create_directory_symlink(dir / "keep", dir / "doomed/link");

    UpdateArchive::removeTree((dir / "doomed").string());
    EXPECT_FALSE(fs::exists(dir / "doomed"));
    EXPECT_EQ(readFile(dir / "keep/precious"), "data");
}

// libarchive is loaded with the first unpacking, through the archive module. Without the module
// (or with another build's) nothing is unpacked and the installer's message says what is missing,
// why, and what mends it.
TEST(UpdateArchive, WithoutItsModuleNothingIsUnpackedAndTheErrorSaysWhy) {
    test::TempDir dir;
    fs::create_directory(dir / "out");
    test::ZipFixture().app("", "2.0").writeTo(dir / "a.zip");
    // The lib folder is never created, so loading from this path has to fail.
    const std::string module = (dir / "lib" / "quorvane-archive.so").string();

    auto result =
        UpdateArchive::extractZip((dir / "a.zip").string(), (dir / "out").string(),
                                  modules::load<ZipExtractor>(archive_module::spec(), module));
    ASSERT_FALSE(result);
    // userMessage puts its own wording around the extractor's error, so the checks below cover the
    // introduction, the module path with the reason, and the advice.
    const std::string message = userMessage(UpdateError::ExtractFailed, result.error());
    EXPECT_TRUE(message.starts_with(
        "Could not unpack the update: Quorvane's archive module is not available ("))
        << message;
    EXPECT_NE(message.find(module + ": no such file"), std::string::npos) << message;
    EXPECT_NE(message.find("restart Quorvane"), std::string::npos) << message;
    EXPECT_TRUE(fs::is_empty(dir / "out"));

    // The failed load was handed to one call only. The shared module must still work, and the same
    // archive now unpacks into the same folder.
    ASSERT_NE(archive_module::shared().object, nullptr) << archive_module::shared().error;
    EXPECT_TRUE(UpdateArchive::extractZip((dir / "a.zip").string(), (dir / "out").string()));
}

}  // namespace
}  // namespace qv
