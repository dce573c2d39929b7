// A temporary installation for the mecha tests: a folder with the L2 folders
// the settings name, files written into it, the settings and the model store
// of the case, the process-wide state reset around every test, and the script
// backend, so that any question a test does not expect fails it.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "config/settings.h"
#include "mecha/mechanic.h"
#include "mecha/modelstore.h"
#include "mecha/suffile.h"
#include "platform/files.h"
#include "platform/uibackend.h"
#include "tests/support/platformstate.h"
#include "tests/support/scriptbackend.h"
#include "text/path.h"

class MechaFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/ladder-mecha-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    host_ = pattern;
    root_ = platform::fromHostPath(host_) + "\\";
    resetPlatformState();
    platform::setUiBackend(&script);
    settings.ExecDir = folder("exec");
    settings.PartsDir = folder("parts");
    settings.SimplePartsDir = folder("simple");
    settings.MechaDir = folder("mecha");
    settings.ConnectionDir = folder("connection");
    settings.MotionDir = folder("motion");
  }

  void TearDown() override {
    resetPlatformState();
    if (script.pendingAnswers() != 0) ADD_FAILURE() << "answers never asked for:\n" << script.describePendingAnswers();
    std::error_code ignored;
    std::filesystem::remove_all(host_, ignored);
  }

  // Program path of a file or folder below the root ('/' separates levels).
  std::string path(const std::string& relative) const {
    std::string result = root_ + relative;
    for (char& ch : result) {
      if (ch == '/') ch = '\\';
    }
    return result;
  }

  // Creates the folder and returns its program path with a trailing backslash.
  std::string folder(const std::string& relative) const {
    std::filesystem::create_directories(host_ + "/" + relative);
    return path(relative) + "\\";
  }

  // Writes the bytes to the file (creating its folders) and returns its program path.
  std::string write(const std::string& relative, const std::string& bytes) const {
    std::filesystem::path file = std::filesystem::path(host_) / relative;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
    return path(relative);
  }

  void remove(const std::string& relative) const {
    std::error_code ignored;
    std::filesystem::remove(std::filesystem::path(host_) / relative, ignored);
  }

  const std::string& root() const { return root_; }

  // A search list without folders that carries the settings as they are now,
  // as a run hands one to the loading.
  Path settingsPath() const {
    Path path;
    path.useSettings(settings);
    return path;
  }

  platform::ScriptBackend script;
  ConversionSettings settings;
  // The files read in this case; every case starts with none.
  ModelStore store;

  // A shape file body: one object holding one triangle.
  static std::string triangleObject(const std::string& name, int size = 10) {
    std::string n = std::to_string(size);
    return "obj suf " + name + " {\n  prim poly ( 0 0 0  " + n + " 0 0  0 " + n + " 0 )\n}\n";
  }

 private:
  std::string host_;
  std::string root_;
};
