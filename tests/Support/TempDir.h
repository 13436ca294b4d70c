#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace qv::test {

// A fresh folder under the system temporary folder, removed with everything in it.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::filesystem::path& child) const {
        return path_ / child;
    }

private:
    std::filesystem::path path_;
};

// The whole file; empty when it cannot be read.
std::string readFile(const std::filesystem::path& file);
// Creates the file's folders as needed and replaces its content.
void writeFile(const std::filesystem::path& file, std::string_view content);

}  // namespace qv::test
