// Where the tests find the files of the source tree (the sample L1
// installation under examples/).
#pragma once

#include <cstdlib>
#include <filesystem>

// The source tree: LADDER_SOURCE_DIR when set (ctest sets it), else the tree
// this file was compiled from.
inline std::filesystem::path sourceTree() {
  if (const char* dir = std::getenv("LADDER_SOURCE_DIR"); dir != nullptr && *dir != '\0') return dir;
  return std::filesystem::path(__FILE__).parent_path().parent_path().parent_path();
}
