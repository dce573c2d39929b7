// The built program and the files it writes, as the tests that run it see
// them on the host.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

// The folder the test programs (and the program beside them) are built in.
inline std::filesystem::path buildFolder() {
  std::error_code error;
  return std::filesystem::read_symlink("/proc/self/exe", error).parent_path();
}

inline std::filesystem::path programPath() { return buildFolder() / "ladder"; }

// A file's bytes; empty when it cannot be read.
inline std::string contents(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
