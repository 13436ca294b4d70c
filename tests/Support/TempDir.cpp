/*
 * Makes and deletes the scratch folder a test works in, and reads and writes whole files as raw
 * bytes. Clean-up reports no errors.
 */
#include "Support/TempDir.h"

#include <glib.h>

#include <fstream>
#include <iterator>
#include <system_error>

namespace qv::test {

TempDir::TempDir() {
    gchar* dir = g_dir_make_tmp("qv-test-XXXXXX", nullptr);
    path_ = dir ? dir : "";
    g_free(dir);
}

TempDir::~TempDir() {
    std::error_code ignored;
    // Owner rights come back first, since a test may have removed them from the folder and its
    // entries could then not be deleted.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(path_, ignored);
}

std::string readFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void writeFile(const std::filesystem::path& file, std::string_view content) {
    std::error_code ignored;
    std::filesystem::create_directories(file.parent_path(), ignored);
    // The stream is a temporary, so the file is closed when this statement ends.
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        .write(content.data(), static_cast<std::streamsize>(content.size()));
}

}  // namespace qv::test
