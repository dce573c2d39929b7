// Several files converted at once give what one after another gives: the same
// bytes in the same files, the same outcomes in the same order.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "app/batchconversion.h"
#include "config/l1installation.h"
#include "config/settings.h"
#include "platform/files.h"
#include "tests/support/processstate.h"
#include "tests/support/scriptedui.h"
#include "tests/support/sourcetree.h"

namespace {

namespace fs = std::filesystem;

std::string contents(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

std::map<std::string, std::string> filesBelow(const fs::path& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (entry.is_regular_file()) files[entry.path().lexically_relative(folder).string()] = contents(entry.path());
  }
  return files;
}

// Motions that name the sample's mechas in other spellings, one that names a
// missing design, one that cannot be read, and one whose L2 file is the same
// as another's but for case: each decides something by what the files before
// it did.
void writeArchive(const fs::path& root) {
  fs::copy(sourceTree() / "examples", root, fs::copy_options::recursive);
  const std::string scene = contents(root / "VIREV1/motion/SCENE.FRM");
  const auto variant = [&](const std::string& from, const std::string& to, const std::string& range) {
    std::string text = scene;
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
      text.replace(at, from.size(), to);
    text.replace(text.find("Frame: 0 60"), 11, "Frame: 0 " + range);
    return text;
  };
  const std::vector<std::pair<std::string, std::string>> motions = {
      {"A.FRM", variant("Mechanic: ROBO.FSC", "Mechanic: robo.fsc", "400")},
      {"B.FRM", variant("Mechanic: ARM.FSC", "Mechanic: Arm.Fsc", "3000")},
      {"sub/C.FRM", variant("Mechanic: vehicles\\CAR.FSC", "Mechanic: VEHICLES\\car.fsc", "60")},
      {"D.FRM", variant("Mechanic: ARM.FSC", "Mechanic: MISSING.FSC", "90")},
      {"E.FRM", "/*\r\nnot a motion\r\n"},
      {"scene.frm", variant("Mechanic: ROBO.FSC", "Mechanic: ROBO.fsc", "120")},
  };
  for (const auto& [name, text] : motions) {
    fs::create_directories((root / "VIREV1/motion" / name).parent_path());
    std::ofstream(root / "VIREV1/motion" / name, std::ios::binary) << text;
  }
}

struct Converted {
  std::map<std::string, std::string> files;
  std::vector<std::string> outcomes;  // each file's result, targets, reasons and notes, in order
};

Converted convertAll(const fs::path& root, std::size_t jobs) {
  resetProcessState();
  platform::setProgramPath(platform::fromHostPath((root / "L2/ladder").string()));
  ToolsetSettings settings = LoadToolsetSettings();
  settings.L1Dir = platform::fromHostPath((root / "VIREV1").string()) + "\\";
  const L1Installation l1 = ReadL1Installation(settings.L1Dir);
  BatchOptions options;
  options.jobs = jobs;
  options.verify = true;
  std::vector<std::string> finished;
  BatchProgress progress;
  progress.finished = [&](std::size_t done, std::size_t, const FileOutcome& outcome) {
    finished.push_back(std::to_string(done) + " " + outcome.source);
  };
  const BatchSummary summary = RunBatchConversion(settings, l1, AllL1Files(l1), options, progress);
  Converted converted;
  converted.files = filesBelow(root);
  // Reasons name the files in program form or, from the system, in host form.
  const std::string prefixes[] = {platform::fromHostPath(root.string()), root.string()};
  for (const FileOutcome& file : summary.files) {
    std::string text = finished.at(converted.outcomes.size()) + " " + std::to_string(static_cast<int>(file.result));
    for (const std::string& target : file.targets) text += " target " + target;
    for (const std::string& reason : file.reasons) text += " reason " + reason;
    for (const std::string& note : file.notes) text += " note " + note;
    if (file.verified) text += file.verified->passed ? " verified" : " not verified: " + file.verified->reason;
    for (const std::string& prefix : prefixes) {
      for (std::size_t at = text.find(prefix); at != std::string::npos; at = text.find(prefix)) text.erase(at, prefix.size());
    }
    converted.outcomes.push_back(text);
  }
  resetProcessState();
  return converted;
}

TEST(ParallelBatchTest, FilesConvertedAtOnceGiveTheBytesAndOutcomesOfOneAfterAnother) {
  TemporaryFolder temp;
  const fs::path base(temp.hostPath());
  writeArchive(base / "one");
  const Converted inOrder = convertAll(base / "one", 1);
  ASSERT_EQ(inOrder.outcomes.size(), 10u);  // three designs, seven motions
  for (std::size_t jobs : {2u, 4u}) {
    const fs::path root = base / ("jobs" + std::to_string(jobs));
    writeArchive(root);
    const Converted atOnce = convertAll(root, jobs);
    EXPECT_EQ(atOnce.outcomes, inOrder.outcomes) << jobs;
    EXPECT_EQ(atOnce.files.size(), inOrder.files.size()) << jobs;
    for (const auto& [name, bytes] : inOrder.files) {
      const auto found = atOnce.files.find(name);
      ASSERT_NE(found, atOnce.files.end()) << name << " with " << jobs;
      EXPECT_TRUE(found->second == bytes) << name << " differs with " << jobs << " at once";
    }
  }
}

}  // namespace
