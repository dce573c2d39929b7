// Write failures during the motion conversion of the sample scene: the failure
// is placed at every physical write of the conversion in turn, and each time
// the L2 files of an earlier conversion survive whole, no temporary file is
// left behind, and the user is told.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/conversioncontext.h"
#include "app/conversionprompts.h"
#include "app/mechaconversion.h"
#include "app/motionconversion.h"
#include "app/progress.h"
#include "config/l1installation.h"
#include "config/settings.h"
#include "platform/files.h"
#include "platform/resource.h"
#include "platform/ui.h"
#include "platform/uibackend.h"
#include "resources/resources.h"
#include "tests/support/processstate.h"
#include "tests/support/scriptbackend.h"
#include "tests/support/sourcetree.h"
#include "text/path.h"
#include "tests/support/builtprogram.h"

namespace {

namespace fs = std::filesystem;

using Files = std::map<std::string, std::string>;  // relative path -> bytes

Files filesBelow(const fs::path& folder) {
  Files files;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (entry.is_regular_file()) files[entry.path().lexically_relative(folder).string()] = contents(entry.path());
  }
  return files;
}

// Files the atomic writers leave when they fail to clean up: ".NAME.ladder-XXXXXX".
std::vector<std::string> temporaryFilesBelow(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    std::string name = entry.path().filename().string();
    if (name.size() > 1 && name[0] == '.' && name.find(".ladder-") != std::string::npos) {
      names.push_back(entry.path().string());
    }
  }
  return names;
}

// A folder for the copy of the installation, removed with everything in it: in
// memory where the system has such a file system, since the test makes
// thousands of conversions and every committed file is synced.
class ScratchFolder {
 public:
  ScratchFolder() {
    std::error_code error;
    fs::path base = fs::is_directory("/dev/shm", error) && ::access("/dev/shm", W_OK) == 0
                        ? fs::path("/dev/shm")
                        : fs::temp_directory_path();
    std::string pattern = (base / "ladder-faults-XXXXXX").string();
    if (::mkdtemp(pattern.data()) != nullptr) host_ = pattern;
  }
  ~ScratchFolder() {
    std::error_code error;
    if (!host_.empty()) fs::remove_all(host_, error);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const fs::path& host() const { return host_; }
  // A name below the folder in program form.
  std::string file(std::string_view relative) const {
    return platform::fromHostPath(host_.string()) + "\\" + std::string(relative);
  }

 private:
  fs::path host_;
};

// A user who answers Yes to every question and reads every message.
class AnsweringBackend : public platform::ScriptBackend {
 public:
  struct Box {
    std::string text;
    unsigned type;
  };

  int messageBox(platform::TWindow*, std::string_view text, std::string_view, unsigned type) override {
    boxes.push_back({std::string(text), type});
    return (type & 0x0F) == platform::kMbOk ? platform::kIdOk : platform::kIdYes;
  }

  // Boxes that tell of a failure rather than ask a question.
  int failuresShown() const {
    int count = 0;
    for (const Box& box : boxes) {
      if ((box.type & 0x0F) == platform::kMbOk) ++count;
    }
    return count;
  }

  std::vector<Box> boxes;
};

// The sample installation copied below a temporary folder: the program in
// L2, the L1 installation in VIREV1.
class FaultInjectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    resetProcessState();
    platform::setProgramResources(&ladderResources());
    platform::setUiBackend(&user);
    ASSERT_FALSE(scratch.host().empty());
    root = scratch.host();
    fs::copy(sourceTree() / "examples", root, fs::copy_options::recursive);
    platform::setProgramPath(scratch.file("L2\\ladder"));
    ToolsetSettings settings = LoadToolsetSettings();
    L1Installation l1;
    ASSERT_TRUE(LocateL1Installation(settings, l1));
    // One run for every conversion of the case, as the dialog has; nothing
    // asks for a missing file.
    run = std::make_unique<ConversionContext>(std::move(settings), std::move(l1), prompts, nullptr);
    source = run->l1().L1MotionDir + "SCENE.FRM";
    target = MotionTargetPath(*run, source);
  }

  void TearDown() override {
    run.reset();
    resetProcessState();
  }

  ConversionResult convert() {
    user.boxes.clear();
    OpenProgressDialog();
    const ConversionOutcome outcome = ConvertMotionFile(*run, target, source);
    CloseProgressDialog();
    return outcome.result;
  }

  // The files of the L2 mecha and motion folders (the sample's placeholders apart).
  Files l2Files() const {
    Files files;
    for (const char* folder : {"mecha", "motion"}) {
      for (const auto& [name, bytes] : filesBelow(root / "L2" / folder)) {
        if (fs::path(name).filename() != ".gitkeep") files[std::string(folder) + "/" + name] = bytes;
      }
    }
    return files;
  }

  static std::vector<std::string> namesOf(const Files& files) {
    std::vector<std::string> names;
    for (const auto& entry : files) names.push_back(entry.first);
    return names;
  }

  void restore(const Files& files) const {
    fs::remove_all(root / "L2/mecha");
    fs::remove_all(root / "L2/motion");
    for (const auto& [name, bytes] : files) {
      fs::create_directories((root / "L2" / name).parent_path());
      std::ofstream(root / "L2" / name, std::ios::binary) << bytes;
    }
  }

  AnsweringBackend user;
  MessageBoxPrompts prompts;
  std::unique_ptr<ConversionContext> run;
  ScratchFolder scratch;
  fs::path root;
  std::string source;
  std::string target;
};

TEST_F(FaultInjectionTest, AFailureAtAnyWriteKeepsTheEarlierL2FilesWholeLeavesNoTemporaryFileAndIsShown) {
  const Files l1Before = filesBelow(root / "VIREV1");

  // The conversion as it goes without a failure, and how many writes it makes.
  platform::failWriteAt(0);
  ASSERT_EQ(convert(), ConversionResult::kWritten);
  const long writes = platform::writesCounted();
  const Files converted = l2Files();
  ASSERT_EQ(user.failuresShown(), 0);
  for (const char* name : {"motion/SCENE.L2M", "motion/SCENE.BMP", "mecha/ROBO.L2P", "mecha/ROBO.BMP",
                           "mecha/ARM.L2P", "mecha/ARM.BMP", "mecha/vehicles/CAR.L2P", "mecha/vehicles/CAR.BMP"}) {
    ASSERT_EQ(converted.count(name), 1u) << name;
  }
  ASSERT_GT(writes, static_cast<long>(converted.size()));

  // An earlier conversion left files that differ from what this one writes.
  Files earlier;
  for (const auto& [name, bytes] : converted) earlier[name] = "earlier " + name;

  int lost = 0;
  int allNew = 0;
  for (long n = 1; n <= writes; ++n) {
    SCOPED_TRACE("write " + std::to_string(n) + " of " + std::to_string(writes));
    restore(earlier);
    platform::failWriteAt(n);
    convert();
    ASSERT_EQ(platform::writesCounted() >= n, true) << "the failure was never reached";
    platform::failWriteAt(0);

    // Each file is the earlier one or the complete new one, and at least the
    // one whose write failed is the earlier one, unless the failure was the
    // sync of a folder after its files were renamed: then all are new.
    const Files now = l2Files();
    int kept = 0;
    for (const auto& [name, bytes] : earlier) {
      auto file = now.find(name);
      bool whole = file != now.end() && (file->second == bytes || file->second == converted.at(name));
      if (!whole) ++lost;
      EXPECT_TRUE(whole) << name;
      if (whole && file->second == bytes) ++kept;
    }
    EXPECT_EQ(namesOf(now), namesOf(earlier));
    if (kept == 0) ++allNew;
    EXPECT_EQ(temporaryFilesBelow(root), std::vector<std::string>());
    EXPECT_EQ(user.failuresShown(), 1);
    if (HasFailure()) break;
  }
  // The folders synced once their files are renamed: mecha/ and
  // mecha/vehicles/ for the mechas, motion/ for the motion.
  EXPECT_EQ(allNew, 3);

  // One write past the last: nothing fails, everything is new, nothing is shown.
  restore(earlier);
  platform::failWriteAt(writes + 1);
  EXPECT_EQ(convert(), ConversionResult::kWritten);
  platform::failWriteAt(0);
  EXPECT_TRUE(l2Files() == converted);
  EXPECT_EQ(user.failuresShown(), 0);

  EXPECT_TRUE(filesBelow(root / "VIREV1") == l1Before) << "the L1 installation changed";
  EXPECT_EQ(lost, 0);
  RecordProperty("write_positions", static_cast<int>(writes));
  RecordProperty("files_lost", lost);
  std::cout << "write positions tried: " << writes << ", files lost: " << lost << "\n";
}

}  // namespace
