// The folder a benchmark builds its installation in.
#pragma once

#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace bench {

// LADDER_BENCH_SCENE when it is set (kept afterwards, so the scene can be
// looked at or converted by hand; a folder there already is refused), else a
// new temporary folder for the run. `keep` tells which.
inline std::filesystem::path sceneFolder(bool& keep) {
  namespace fs = std::filesystem;
  if (const char* named = std::getenv("LADDER_BENCH_SCENE"); named != nullptr && *named != '\0') {
    const fs::path root = fs::absolute(named);
    keep = true;
    if (fs::exists(root)) {
      std::fprintf(stderr, "LADDER_BENCH_SCENE: %s exists already\n", root.c_str());
      std::abort();
    }
    fs::create_directories(root);
    return root;
  }
  keep = false;
  char pattern[] = "/tmp/ladder-bench-XXXXXX";
  if (::mkdtemp(pattern) == nullptr) std::abort();
  return pattern;
}

}  // namespace bench
