/*
 * Collects archive entries in memory and turns them into a ZIP with libarchive. The adding methods
 * return the fixture itself, so calls can be chained, and nothing is encoded until `bytes` or
 * `writeTo` is called. Entries are written in the order they were added, with paths and link
 * targets passed on unchecked, so "../../escaped" reaches the archive as it stands.
 */
#pragma once

#include <archive.h>
#include <archive_entry.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

namespace qv::test {

// Builds ZIP archives entry by entry, including the hostile kinds a real tool would not write.
class ZipFixture {
public:
    struct Entry {
        std::string path;
        std::string content;
        int type = AE_IFREG;  // AE_IFREG, AE_IFDIR or AE_IFLNK
        int mode = 0644;
        std::string linkTarget;  // for AE_IFLNK
    };

    ZipFixture& file(std::string path, std::string content, int mode = 0644) {
        entries_.push_back({std::move(path), std::move(content), AE_IFREG, mode, {}});
        return *this;
    }
    ZipFixture& dir(std::string path) {
        entries_.push_back({std::move(path), {}, AE_IFDIR, 0755, {}});
        return *this;
    }
    ZipFixture& symlink(std::string path, std::string target) {
        entries_.push_back({std::move(path), {}, AE_IFLNK, 0777, std::move(target)});
        return *this;
    }
    // A minimal installable application whose program writes `version` beside itself when run.
    ZipFixture& app(const std::string& prefix, const std::string& version) {
        // The prefix goes straight in front of the name, so it needs its own trailing slash: "x/"
        // gives "x/Quorvane/".
        dir(prefix + "Quorvane/");
        dir(prefix + "Quorvane/bin/");
        file(prefix + "Quorvane/bin/quorvane",
             "#!/bin/sh\necho " + version + " > \"$(dirname \"$0\")/../launched-version\"\n", 0755);
        file(prefix + "Quorvane/VERSION", version + "\n");
        return *this;
    }

    // Encodes the entries afresh on each call and leaves them in place, so more can be added
    // afterwards.
    std::string bytes() const {
        // The whole archive, headers included, has to fit into these 4 MiB (4194304 bytes).
        std::vector<char> buffer(4 * 1024 * 1024);
        size_t used = 0;
        archive* a = archive_write_new();
        archive_write_set_format_zip(a);
        archive_write_open_memory(a, buffer.data(), buffer.size(), &used);
        for (const auto& e : entries_) {
            archive_entry* entry = archive_entry_new();
            archive_entry_set_pathname(entry, e.path.c_str());
            archive_entry_set_filetype(entry, static_cast<unsigned>(e.type));
            archive_entry_set_perm(entry, static_cast<mode_t>(e.mode));
            if (e.type == AE_IFLNK) {
                archive_entry_set_symlink(entry, e.linkTarget.c_str());
                // A link's target travels in the header, so the entry has no data of its own.
                archive_entry_set_size(entry, 0);
            } else {
                archive_entry_set_size(entry, static_cast<la_int64_t>(e.content.size()));
            }
            archive_write_header(a, entry);
            if (e.type == AE_IFREG && !e.content.empty()) {
                archive_write_data(a, e.content.data(), e.content.size());
            }
            archive_entry_free(entry);
        }
        // Closing writes the ZIP's central directory and brings `used` up to date, so it must come
        // before the buffer is read.
        archive_write_close(a);
        archive_write_free(a);
        return std::string(buffer.data(), used);
    }

    void writeTo(const std::filesystem::path& file) const {
        std::string data = bytes();
        std::FILE* f = std::fopen(file.c_str(), "wb");
        std::fwrite(data.data(), 1, data.size(), f);
        std::fclose(f);
    }

private:
    std::vector<Entry> entries_;
};

}  // namespace qv::test
