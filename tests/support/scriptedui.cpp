// The scripted-interface and temporary-folder fixtures.
#include "tests/support/scriptedui.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/files.h"
#include "platform/uibackend.h"
#include "tests/support/platformstate.h"

void ScriptedUiTest::SetUp() { startFreshProcess(); }

// The order matters: the reset puts the console backend back, so the script has to be installed
// after it. The script itself is left alone, so answers still queued and events already recorded
// carry over into a second run.
void ScriptedUiTest::startFreshProcess() {
  resetState();
  installResources();
  platform::setUiBackend(&script);
}

void ScriptedUiTest::resetState() { resetPlatformState(); }

void ScriptedUiTest::TearDown() {
  // A leftover answer means the program asked less than the case expected. ADD_FAILURE does not
  // return, so the reset below still runs.
  if (script.pendingAnswers() != 0) {
    ADD_FAILURE() << "scripted answers never asked for:\n"
                  << script.describePendingAnswers() << "events:\n"
                  << script.transcript();
  }
  resetState();
}

TemporaryFolder::TemporaryFolder() {
  // mkdtemp overwrites the six X's in place, so it needs a writable buffer, and the same string
  // then holds the real name.
  std::string pattern = (std::filesystem::temp_directory_path() / "ladder-test-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    ADD_FAILURE() << "cannot create a temporary folder from " << pattern;
    // An empty hostPath_ tells the destructor that there is nothing to remove.
    return;
  }
  hostPath_ = pattern;
  path_ = platform::fromHostPath(hostPath_) + "\\";
}

TemporaryFolder::~TemporaryFolder() {
  if (hostPath_.empty()) return;
  // With an error code remove_all reports a failure here instead of throwing out of a destructor.
  std::error_code error;
  std::filesystem::remove_all(hostPath_, error);
}

std::string TemporaryFolder::file(std::string_view relativeName) const { return path_ + std::string(relativeName); }

void TemporaryFolder::write(std::string_view relativeName, std::string_view bytes) const {
  std::filesystem::path host = platform::toHostPath(file(relativeName));
  std::error_code error;
  // The error is not looked at: a folder that could not be made shows up as a failed stream below.
  std::filesystem::create_directories(host.parent_path(), error);
  std::ofstream out(host, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) ADD_FAILURE() << "cannot write " << host;
}

std::string TemporaryFolder::read(std::string_view relativeName) const {
  std::ifstream in(platform::toHostPath(file(relativeName)), std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}
