/*
 * Checks how a file path becomes an attachment: its kind is decided from content type and name,
 * its size is held against the limit of that kind, and the result is either data with a filename
 * and MIME type or an error with a text for the user. The pure functions are called directly,
 * while reads run as tasks on the main loop until done, using real files and FIFOs in a temporary
 * directory. The last tests change what lies at the path, before the read or in the middle of it,
 * and expect an error rather than a wait.
 */
#include "Controllers/Chat/AttachmentImport.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "Support/RunUntilDone.h"
#include "Support/TempDir.h"

namespace qv {
namespace {

using Kind = AttachmentImport::Kind;

// Writes exactly size bytes. The stream closes on return, so the whole file is on disk before a
// test reads it.
std::string writeFile(const test::TempDir& dir, const std::string& name, std::size_t size,
                      char fill = 'a') {
    const std::string path = (dir / name).string();
    std::ofstream out(path, std::ios::binary);
    out << std::string(size, fill);
    return path;
}

TEST(AttachmentImport, ClassifiesByContentTypeThenSourceExtension) {
    struct Case {
        const char* type;
        const char* name;
        Kind kind;
    };
    // A specific content type settles the matter: disguised.tsx is refused because its type is
    // application/pdf. The extension counts only when the type is empty or
    // application/octet-stream, and then in any letter case, as View.SWIFT shows. A bare .tsx is a
    // hidden file's name without an extension, so it stays unsupported.
    const Case cases[] = {
        {"image/png", "shot.png", Kind::Image},
        {"image/svg+xml", "logo.svg", Kind::Image},
        {"text/plain", "notes.txt", Kind::Text},
        {"text/markdown", "README.md", Kind::Text},
        {"application/json", "data.json", Kind::Text},
        {"application/xml", "feed.xml", Kind::Text},
        {"text/csv", "rows.csv", Kind::Text},
        {"application/javascript", "app.js", Kind::Text},
        {"application/octet-stream", "App.tsx", Kind::Text},
        {"application/octet-stream", "View.SWIFT", Kind::Text},
        {"application/octet-stream", "blob", Kind::Unsupported},
        {"application/octet-stream", ".tsx", Kind::Unsupported},
        {"application/pdf", "doc.pdf", Kind::Unsupported},
        {"application/pdf", "disguised.tsx", Kind::Unsupported},
        {"", "main.go", Kind::Text},
        {"", "archive", Kind::Unsupported},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + c.name);
        EXPECT_EQ(AttachmentImport::classify(c.type, c.name), c.kind);
    }
}

TEST(AttachmentImport, MimeTypeFallsBackByKind) {
    EXPECT_EQ(AttachmentImport::mimeTypeFor("image/png", Kind::Image), "image/png");
    EXPECT_EQ(AttachmentImport::mimeTypeFor("application/json", Kind::Text), "application/json");
    // The generic type says nothing about the content, so a text file gets text/plain in its
    // place; an empty type on an image becomes image/png.
    EXPECT_EQ(AttachmentImport::mimeTypeFor("application/octet-stream", Kind::Text), "text/plain");
    EXPECT_EQ(AttachmentImport::mimeTypeFor("", Kind::Image), "image/png");
}

TEST(AttachmentImport, ErrorTexts) {
    EXPECT_EQ(AttachmentImportError::tooLarge("big.txt").message(), "big.txt is too large.");
    EXPECT_EQ(AttachmentImportError::unsupported("x.pdf").message(),
              "x.pdf is not a supported image or text file.");
    EXPECT_EQ(AttachmentImportError::tooMany().message(), "You can attach up to 5 files.");
}

TEST(AttachmentImport, ReadsUpToTheLimitOfItsKind) {
    test::TempDir dir;
    struct Case {
        const char* name;
        std::size_t size;
        std::optional<std::string> error;
        const char* mime;
    };
    // Both limits are inclusive: a file of exactly the limit passes and one byte more fails. The
    // two files of 2,000,000 bytes show that the limits differ, as the size is refused for text
    // and accepted for an image. The files hold nothing but the letter a, so the expected types
    // follow from the names.
    const Case cases[] = {
        {"exact.txt", AttachmentImport::kOtherLimit, std::nullopt, "text/plain"},
        {"over.txt", AttachmentImport::kOtherLimit + 1, "over.txt is too large.", ""},
        {"two-mb.txt", 2'000'000, "two-mb.txt is too large.", ""},
        {"two-mb.png", 2'000'000, std::nullopt, "image/png"},
        {"exact.png", AttachmentImport::kImageLimit, std::nullopt, "image/png"},
        {"over.png", AttachmentImport::kImageLimit + 1, "over.png is too large.", ""},
        {"Component.tsx", 10, std::nullopt, "text/plain"},
        {"notes.md", 10, std::nullopt, "text/markdown"},
        {"paper.pdf", 10, "paper.pdf is not a supported image or text file.", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = writeFile(dir, c.name, c.size);
        auto result = test::runUntilDone(AttachmentImport::read(path));
        if (c.error) {
            ASSERT_FALSE(result.has_value());
            EXPECT_EQ(result.error().message(), *c.error);
        } else {
            ASSERT_TRUE(result.has_value()) << result.error().message();
            EXPECT_EQ(result->filename, c.name);
            EXPECT_EQ(result->mimeType, c.mime);
            EXPECT_EQ(result->data.size(), c.size);
        }
    }
}

TEST(AttachmentImport, RefusesWhatIsNotAPlainFile) {
    test::TempDir dir;
    const std::string fifo = (dir / "pipe.txt").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // Reading a pipe would wait for a writer forever; it is refused before any read.
    auto pipe = test::runUntilDone(AttachmentImport::read(fifo));
    ASSERT_FALSE(pipe.has_value());
    EXPECT_EQ(pipe.error().message(), "pipe.txt is not a supported image or text file.");

    auto missing = test::runUntilDone(AttachmentImport::read((dir / "gone.txt").string()));
    ASSERT_FALSE(missing.has_value());
    // A missing file is neither too large nor unsupported. Its wording is left open, so only the
    // kind and a non-empty text are checked.
    EXPECT_EQ(missing.error().kind, AttachmentImportError::Kind::Other);
    EXPECT_FALSE(missing.error().message().empty());
}

TEST(AttachmentImport, AFileSwappedForAPipeAfterTheCheckIsRefusedAtOnce) {
    test::TempDir dir;
    const std::string path = writeFile(dir, "notes.txt", 10);
    bool swapped = false;
    // Between the type check and the open the file becomes a FIFO nobody writes to.
    auto result = test::runUntilDone(AttachmentImport::read(path, Cancellable(), [&] {
        // This callback runs after the type check has seen a regular file, so that check cannot
        // catch the swap. A plain blocking open of a FIFO for reading would wait here until a
        // writer came.
        std::filesystem::remove(path);
        swapped = mkfifo(path.c_str(), 0600) == 0;
    }));
    // Shows that the callback ran and the FIFO was made; otherwise the refusal below would prove
    // nothing about the swap.
    ASSERT_TRUE(swapped);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().message(), "notes.txt is not a supported image or text file.");

    // And gone after the check: an error that says so, not a hang.
    const std::string gone = writeFile(dir, "gone.txt", 10);
    auto missing = test::runUntilDone(
        AttachmentImport::read(gone, Cancellable(), [&] { std::filesystem::remove(gone); }));
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(missing.error().kind, AttachmentImportError::Kind::Other);
    EXPECT_FALSE(missing.error().message().empty());
}

}  // namespace
}  // namespace qv
