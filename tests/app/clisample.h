// A copy of the sample installation for tests of the built program's command
// line, and small helpers for its files.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "tests/support/builtprogram.h"
#include "tests/support/sourcetree.h"

namespace clitest {

namespace fs = std::filesystem;

inline void write(const fs::path& file, const std::string& bytes) { std::ofstream(file, std::ios::binary) << bytes; }

inline std::map<std::string, std::string> filesBelow(const fs::path& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    // The program is linked in, not part of the installation.
    if (entry.is_regular_file() && !entry.is_symlink()) files[entry.path().lexically_relative(folder).string()] = contents(entry.path());
  }
  return files;
}

inline std::string replaced(std::string text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

inline bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// A copy of examples/ with the program linked into its L2 folder.
class Sample {
 public:
  Sample() {
    char pattern[] = "/tmp/ladder-cli-XXXXXX";
    EXPECT_NE(::mkdtemp(pattern), nullptr);
    root = pattern;
    fs::copy(sourceTree() / "examples", root, fs::copy_options::recursive);
    fs::create_symlink(programPath(), root / "L2/ladder");
  }
  ~Sample() {
    std::error_code ignored;
    fs::remove_all(root, ignored);
  }
  Sample(const Sample&) = delete;
  Sample& operator=(const Sample&) = delete;

  // Runs the program in folder (relative to the root) with arguments and no
  // input; its exit status, with its output in out and err.
  int run(const std::string& arguments, const std::string& folder = "L2", const std::string& program = "L2/ladder") {
    std::string command = "cd '" + (root / folder).string() +
                          "' && env -u DISPLAY -u WAYLAND_DISPLAY -u LANGUAGE -u LC_ALL -u LC_MESSAGES -u LANG " +
                          language + " '" + (root / program).string() + "' " + arguments + " < /dev/null > '" +
                          (root / "out.txt").string() + "' 2> '" + (root / "err.txt").string() + "'";
    const int status = std::system(command.c_str());
    out = contents(root / "out.txt");
    err = contents(root / "err.txt");
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // Runs the dialog on the console: button 2 and the first motion.
  int runDialogOnMotion() {
    write(root / "input.txt", "2\n1\n");
    std::string command = "cd '" + (root / "L2").string() +
                          "' && env -u DISPLAY -u WAYLAND_DISPLAY ./ladder < ../input.txt > ../out.txt 2>&1";
    const int status = std::system(command.c_str());
    fs::remove(root / "input.txt");
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  std::map<std::string, std::string> l2Files() const {
    auto files = filesBelow(root / "L2");
    files.erase("rezir2.ini");
    return files;
  }

  // The variables that choose the language of run(): English, the language
  // the tests assert, unless a test asks for another (empty: the default).
  std::string language = "LANGUAGE=en";
  fs::path root;
  std::string out;
  std::string err;
};

}  // namespace clitest
