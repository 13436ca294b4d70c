#include "Platform/Core/LoadableModule.h"

#include <glib.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "Services/Notifications/SoundBackend.h"
#include "Services/Update/ZipExtractor.h"
#include "Support/ProcessMaps.h"
#include "Support/TempDir.h"

// This program, like the application, does not link libcanberra: it reaches it only through the
// sound module, which lies beside it in the build folder.
namespace qv {
namespace {

// Only a whole module of this very build is loaded: another build's (an upgrade while the program
// runs), one cut short (an interrupted copy), a FIFO or a folder in its place, or no file at all
// is refused before anything is mapped, and the refusal names the file and says why.
TEST(LoadableModuleTest, OnlyAWholeModuleOfThisBuildIsLoaded) {
    const ModuleSpec& spec = sound_module::spec();
    const std::string module = modules::candidatePaths(spec).front();
    ASSERT_EQ(std::filesystem::path(module).filename(), "quorvane-sound.so");
    const std::string whole = test::readFile(module);
    ASSERT_GT(whole.size(), 4096u) << module;
    EXPECT_EQ(modules::check(spec, module), std::nullopt) << "the module built with this program";

    test::TempDir dir;
    test::writeFile(dir / "4k.so", std::string_view(whole).substr(0, 4096));
    test::writeFile(dir / "all-but-one.so", std::string_view(whole).substr(0, whole.size() - 1));
    std::string other = whole;
    const std::size_t note = other.find(std::string("GNU\0", 4));
    ASSERT_NE(note, std::string::npos);
    other[note + 4] = static_cast<char>(other[note + 4] ^ 0x5A);
    test::writeFile(dir / "other-build.so", other);
    test::writeFile(dir / "text.so", "not a library");
    ASSERT_EQ(::mkfifo((dir / "fifo.so").c_str(), 0600), 0);
    std::filesystem::create_directory(dir / "folder.so");
    const bool mappedBefore = test::libraryMapped("libcanberra");

    struct Case {
        std::string path;
        std::string says;
    };
    for (const Case& c : std::vector<Case>{
             {(dir / "missing" / "quorvane-sound.so").string(), "no such file"},
             {(dir / "4k.so").string(), "cut short"},
             {(dir / "all-but-one.so").string(), "cut short"},
             {(dir / "other-build.so").string(),
              "not the sound module this copy of Quorvane was built with"},
             {(dir / "text.so").string(), "not a library of this system"},
             {(dir / "fifo.so").string(), "not a regular file"},
             {(dir / "folder.so").string(), "not a regular file"},
         }) {
        SCOPED_TRACE(c.path);
        const std::optional<std::string> refused = modules::check(spec, c.path);
        ASSERT_TRUE(refused);
        EXPECT_NE(refused->find(c.says), std::string::npos) << *refused;
        EXPECT_NE(refused->find(c.path), std::string::npos) << *refused;
        const modules::Loaded<SoundBackend> loaded = modules::load<SoundBackend>(spec, c.path);
        EXPECT_EQ(loaded.object, nullptr);
        EXPECT_EQ(loaded.error, *refused);
    }
    EXPECT_EQ(test::libraryMapped("libcanberra"), mappedBefore) << "a refused module maps nothing";

    // A whole copy elsewhere is the same module.
    test::writeFile(dir / "copy.so", whole);
    const modules::Loaded<SoundBackend> loaded =
        modules::load<SoundBackend>(spec, (dir / "copy.so").string());
    ASSERT_NE(loaded.object, nullptr) << loaded.error;
    EXPECT_TRUE(test::libraryMapped("libcanberra"));
}

// A module that carries the recorded build ID but not the entry point asked for is not this
// program's module.
TEST(LoadableModuleTest, AModuleWithoutTheEntryIsRefused) {
    ModuleSpec spec = sound_module::spec();
    spec.entry = "qv_no_such_entry";
    const std::string module = modules::candidatePaths(spec).front();
    const modules::Loaded<SoundBackend> loaded = modules::load<SoundBackend>(spec, module);
    EXPECT_EQ(loaded.object, nullptr);
    EXPECT_NE(loaded.error.find("not a Quorvane sound module"), std::string::npos) << loaded.error;

    // One built for another interface version gives nothing from its entry.
    spec = sound_module::spec();
    spec.abi = kSoundBackendAbi + 1;
    const modules::Loaded<SoundBackend> older = modules::load<SoundBackend>(spec, module);
    EXPECT_EQ(older.object, nullptr);
    EXPECT_NE(older.error.find("built for another version of Quorvane"), std::string::npos)
        << older.error;
}

// Modules are opened through the descriptor that was checked; the loader knows a module by the
// name it was opened with, so one opened later under the same descriptor number must not be
// taken for the first.
TEST(LoadableModuleTest, ModulesLoadedOneAfterAnotherAreEachTheirOwn) {
    const ModuleSpec& archive = archive_module::spec();
    const ModuleSpec& sound = sound_module::spec();
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        const auto extractor =
            modules::load<ZipExtractor>(archive, modules::candidatePaths(archive).front());
        ASSERT_NE(extractor.object, nullptr) << extractor.error;
        const auto backend =
            modules::load<SoundBackend>(sound, modules::candidatePaths(sound).front());
        ASSERT_NE(backend.object, nullptr) << backend.error;
        EXPECT_NE(static_cast<void*>(extractor.object), static_cast<void*>(backend.object));
    }
}

TEST(LoadableModuleTest, LooksBesideTheProgramThenInTheInstalledLibraryFolder) {
    ModuleSpec spec = sound_module::spec();
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe");
    const std::vector<std::string> paths = modules::candidatePaths(spec);
    ASSERT_EQ(paths.size(), 2u);
    EXPECT_EQ(paths[0], (exe.parent_path() / "quorvane-sound.so").string());
    EXPECT_TRUE(paths[1].ends_with("/quorvane/quorvane-sound.so")) << paths[1];

    spec.pathVariable = "QV_TEST_SOUND_MODULE";
    g_setenv(spec.pathVariable, "/nowhere/quorvane-sound.so", TRUE);
    EXPECT_EQ(modules::candidatePaths(spec),
              std::vector<std::string>{"/nowhere/quorvane-sound.so"});
    const modules::Loaded<SoundBackend> none = modules::loadFirst<SoundBackend>(spec);
    g_unsetenv(spec.pathVariable);
    EXPECT_EQ(none.object, nullptr);
    EXPECT_EQ(none.error, "/nowhere/quorvane-sound.so: no such file");
}

}  // namespace
}  // namespace qv
