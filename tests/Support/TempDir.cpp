#include "Support/TempDir.h"

#include <glib.h>

#include <system_error>

namespace qv::test {

TempDir::TempDir() {
    gchar* dir = g_dir_make_tmp("qv-test-XXXXXX", nullptr);
    path_ = dir ? dir : "";
    g_free(dir);
}

TempDir::~TempDir() {
    std::error_code ignored;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(path_, ignored);
}

}  // namespace qv::test
