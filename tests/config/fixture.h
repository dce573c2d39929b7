// A temporary installation for the configuration tests: a folder with the
// program at <root>\L2\ladder and helpers to write and read files in it.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "config/settings.h"
#include "platform/files.h"

class InstallationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/ladder-config-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    host_ = pattern;
    root_ = platform::fromHostPath(host_) + "\\";
    makeFolder("L2");
    programDir_ = root_ + "L2\\";
    platform::setProgramPath(programDir_ + "ladder");
    resetToolsetSettings();
  }
  void TearDown() override {
    resetToolsetSettings();
    platform::setProgramPath("");
    std::system(("rm -rf '" + host_ + "'").c_str());
  }

  // `relative` uses '/' and is below the root folder.
  void makeFolder(const std::string& relative) { ::mkdir((host_ + "/" + relative).c_str(), 0777); }
  void writeFile(const std::string& relative, const std::string& bytes) {
    std::ofstream out(host_ + "/" + relative, std::ios::binary);
    out << bytes;
  }
  std::string readFile(const std::string& relative) {
    std::ifstream in(host_ + "/" + relative, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  bool exists(const std::string& relative) {
    struct stat st;
    return ::stat((host_ + "/" + relative).c_str(), &st) == 0;
  }
  void writeSettings(const std::string& bytes) { writeFile("L2/rezir2.ini", bytes); }

  std::string host_;        // host form of the root folder
  std::string root_;        // program form, ends with a backslash
  std::string programDir_;  // root_ + "L2\"
};
