// Test fixtures: the script backend installed for one test case, and a
// temporary folder created before and removed after each case.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>

#include "tests/support/scriptbackend.h"

// The script backend of the fixtures. A case may have something done as a
// main window's message loop starts: what the program set up for the window
// can be seen there, and may be gone once the program returns.
class FixtureScriptBackend : public platform::ScriptBackend {
 public:
  int runMessageLoop(platform::TApplication& application) override {
    if (atMessageLoop) atMessageLoop();
    return ScriptBackend::runMessageLoop(application);
  }

  std::function<void()> atMessageLoop;
};

// Starts the case from a fresh process state (resetState) with a fresh
// script backend and the resources of installResources; at its end, reports
// answers that were queued but never asked for and resets the process state
// again (the console backend is back).
class ScriptedUiTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // What SetUp does, for a case that runs the program again in a fresh state.
  void startFreshProcess();

  // The platform's state (resetPlatformState); the application's fixture
  // resets its shell too.
  virtual void resetState();
  // No resources; the application's fixture installs the program's.
  virtual void installResources() {}

  FixtureScriptBackend script;
};

// A temporary folder on the host, removed with everything in it.
class TemporaryFolder {
 public:
  TemporaryFolder();
  ~TemporaryFolder();
  TemporaryFolder(const TemporaryFolder&) = delete;
  TemporaryFolder& operator=(const TemporaryFolder&) = delete;

  // The folder in program form, ending with a backslash.
  const std::string& path() const { return path_; }
  // The folder on the host, without a trailing slash.
  const std::string& hostPath() const { return hostPath_; }
  // A name inside the folder, in program form ("sub\\a.txt" allowed).
  std::string file(std::string_view relativeName) const;
  // Writes bytes to a file inside the folder, creating its folders.
  void write(std::string_view relativeName, std::string_view bytes) const;
  // Reads a file inside the folder; empty when missing.
  std::string read(std::string_view relativeName) const;

 private:
  std::string hostPath_;
  std::string path_;
};

class TemporaryFolderTest : public ::testing::Test {
 protected:
  TemporaryFolder temp;
};

class ScriptedUiFolderTest : public ScriptedUiTest {
 protected:
  TemporaryFolder temp;
};
