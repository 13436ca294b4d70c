#pragma once

#include <filesystem>

namespace qv::test {

// The checkout the tests were built from, for fixtures and shipped resources read from disk.
std::filesystem::path sourceDir();

} // namespace qv::test
