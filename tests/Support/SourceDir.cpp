/*
 * Returns the path that the QV_SOURCE_DIR macro fixes at build time.
 */
#include "Support/SourceDir.h"

namespace qv::test {

std::filesystem::path sourceDir() { return QV_SOURCE_DIR; }

} // namespace qv::test
