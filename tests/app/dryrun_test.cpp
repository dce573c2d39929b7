// The dry run: each file taken through its conversion without writing, what
// it would come to told for each, and nothing made anywhere.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/app/clisample.h"
#include "tests/support/builtprogram.h"

namespace {

namespace fs = std::filesystem;
using namespace clitest;

// Every entry below folder, folders included, with each file's bytes, size
// and time of change: a file made, changed or touched, or a folder made, shows.
std::map<std::string, std::string> everythingBelow(const fs::path& folder) {
  std::map<std::string, std::string> entries;
  if (!fs::exists(folder)) return entries;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    const std::string name = entry.path().lexically_relative(folder).string();
    if (entry.is_symlink() || !entry.is_regular_file()) {
      entries[name] = "(folder or link)";
      continue;
    }
    struct stat status {};
    ::stat(entry.path().c_str(), &status);
    entries[name] = contents(entry.path()) + "@" + std::to_string(status.st_mtim.tv_sec) + "." +
                    std::to_string(status.st_mtim.tv_nsec);
  }
  return entries;
}

// The sample's motion with another header range and its objects' ranges.
std::string sceneWithRange(const std::string& scene, const std::string& range) {
  std::string text = scene;
  text = replaced(text, "Frame: 0 60", "Frame: " + range);
  for (std::size_t at = text.find("\tFrame: "); at != std::string::npos; at = text.find("\tFrame: ", at + 1)) {
    const std::size_t end = text.find("\r\n", at);
    text.replace(at, end - at, "\tFrame: " + range);
  }
  return text;
}

struct ArchiveCase {
  const char* name;
  // Changes the sample's installation before the runs; the motion to convert
  // is VIREV1/motion/SCENE.FRM.
  std::function<void(const fs::path& root, const std::string& scene)> prepare;
  const char* code;        // the dry run's
  const char* verb;        // "would convert", "would skip" or "would fail"
  std::vector<std::string> inOut;  // further lines the dry run prints
};

const ArchiveCase kArchiveCases[] = {
    {"a motion that would be converted", [](const fs::path&, const std::string&) {}, "converted", "would convert",
     {"  objects 3, last frame 60\n", "  would write L2/motion/SCENE.L2M\n", "  would write L2/mecha/ROBO.L2P\n",
      "  would write L2/mecha/vehicles/CAR.BMP\n"}},
    {"an L2 motion kept by --overwrite=never",
     [](const fs::path& root, const std::string&) { write(root / "L2/motion/SCENE.L2M", "earlier motion"); },
     "skipped-existing", "would skip", {"  keeps L2/motion/SCENE.L2M (it exists; --overwrite=never)\n"}},
    {"a missing mecha",
     [](const fs::path& root, const std::string& scene) {
       write(root / "VIREV1/motion/SCENE.FRM", replaced(scene, "Mechanic: ARM.FSC", "Mechanic: GONE.FSC"));
     },
     "missing-mecha", "would convert", {"  missing mecha GONE.FSC\n", "  objects 3, last frame 60\n"}},
    {"a missing shape and a missing unit",
     [](const fs::path& root, const std::string&) {
       const std::string design = contents(root / "VIREV1/mecha/ROBO.FSC");
       write(root / "VIREV1/mecha/ROBO.FSC",
             replaced(replaced(design, "obj body (: BODY.SUF", "obj body (: NOBODY.SUF"), "/* ARM.FSC */",
                      "/* NOARM.FSC */"));
     },
     "missing-part", "would convert", {"  missing shape NOBODY.SUF\n", "  missing unit NOARM.FSC\n"}},
    {"a frame range past the writer's bound",
     [](const fs::path& root, const std::string& scene) {
       write(root / "VIREV1/motion/SCENE.FRM", sceneWithRange(scene, "0 1000000"));
     },
     "too-many-frames", "would fail", {"  objects 3, last frame 1000000\n", "  would write L2/mecha/ARM.L2P\n"}},
    {"a frame file that cannot be used",
     [](const fs::path& root, const std::string&) { write(root / "VIREV1/motion/SCENE.FRM", "/*\r\nnot a motion\r\n"); },
     "read-failed", "would fail", {}},
};

class DryRunTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(fs::exists(programPath())) << "the program is not built: " << programPath(); }
};

// The counts the summary gives, as "converted skipped failed".
std::string countsOf(const std::string& out, bool dryRun) {
  const auto count = [&](const std::string& label) {
    const std::size_t at = out.find(label);
    return at == std::string::npos ? std::string("?") : out.substr(at + label.size(), out.find('\n', at) - at - label.size());
  };
  if (dryRun) return count("would be converted ") + " " + count("would be skipped   ") + " " + count("would fail         ");
  return count("converted ") + " " + count("skipped   ") + " " + count("failed    ");
}

TEST_F(DryRunTest, EachFileIsToldWhatItsConversionWouldComeToAndNothingIsWrittenAnywhere) {
  for (const ArchiveCase& c : kArchiveCases) {
    SCOPED_TRACE(c.name);
    Sample sample;
    c.prepare(sample.root, contents(sample.root / "VIREV1/motion/SCENE.FRM"));
    const fs::path temporary = sample.root / "tmp";
    fs::create_directory(temporary);
    ::setenv("TMPDIR", temporary.c_str(), 1);
    const auto before = everythingBelow(sample.root);
    const int status = sample.run("convert --dry-run ../VIREV1/motion/SCENE.FRM");
    // The run's own output files aside, nothing appeared or changed.
    auto after = everythingBelow(sample.root);
    auto unchanged = before;
    for (const char* own : {"out.txt", "err.txt"}) {
      after.erase(own);
      unchanged.erase(own);
    }
    EXPECT_EQ(after, unchanged);
    EXPECT_TRUE(fs::is_empty(temporary));

    const std::string l2 = (sample.root / "L2").string();
    EXPECT_TRUE(contains(sample.out, std::string(c.verb) + " " + (sample.root / "VIREV1/motion/SCENE.FRM").string() +
                                         " (" + c.code + ")\n"))
        << sample.out;
    for (std::string line : c.inOut) {
      if (const std::size_t at = line.find("L2/"); at != std::string::npos) line.insert(at, sample.root.string() + "/");
      EXPECT_TRUE(contains(sample.out, line)) << line << " in\n" << sample.out;
    }
    EXPECT_TRUE(contains(sample.err, "[1/1] checked ")) << sample.err;
    EXPECT_FALSE(contains(sample.err, "planned")) << sample.err;

    // The conversion itself then comes to what the dry run said: the same
    // counts, the same exit status, and the files it said it would write.
    const std::string told = sample.out;
    const auto l2Before = sample.l2Files();
    EXPECT_EQ(sample.run("convert ../VIREV1/motion/SCENE.FRM"), status) << sample.err;
    EXPECT_EQ(countsOf(sample.out, false), countsOf(told, true)) << sample.out << told;
    std::vector<std::string> written;
    for (const auto& [name, bytes] : sample.l2Files()) {
      const auto earlier = l2Before.find(name);
      if (earlier == l2Before.end() || earlier->second != bytes) written.push_back(name);
    }
    std::vector<std::string> foretold;
    for (std::size_t at = told.find("  would write "); at != std::string::npos; at = told.find("  would write ", at + 1)) {
      const std::size_t start = at + 14;
      foretold.push_back(fs::path(told.substr(start, told.find('\n', start) - start)).lexically_relative(l2).string());
    }
    std::sort(foretold.begin(), foretold.end());
    EXPECT_EQ(written, foretold);
    ::unsetenv("TMPDIR");
  }
}

TEST_F(DryRunTest, TheWholeInstallationIsRehearsedInOrder) {
  // Designs kept, a motion brought with the mechas the designs before it
  // would write (so they are not written twice), and the counts.
  Sample sample;
  write(sample.root / "L2/mecha/ARM.L2P", "earlier design");
  const auto before = everythingBelow(sample.root / "L2");
  ASSERT_EQ(sample.run("convert --all --dry-run"), 0) << sample.err;
  EXPECT_EQ(everythingBelow(sample.root / "L2"), before);
  const std::string l1 = (sample.root / "VIREV1").string();
  const std::string l2 = (sample.root / "L2").string();
  EXPECT_TRUE(contains(sample.out, "would skip " + l1 + "/mecha/ARM.FSC (skipped-existing)\n")) << sample.out;
  EXPECT_TRUE(contains(sample.out, "would convert " + l1 + "/mecha/ROBO.FSC (converted)\n  would write " + l2 +
                                       "/mecha/ROBO.L2P\n  would write " + l2 + "/mecha/ROBO.BMP\n"))
      << sample.out;
  EXPECT_TRUE(contains(sample.out, "would convert " + l1 + "/motion/SCENE.FRM (converted)\n  objects 3, last frame 60\n"
                                       "  would write " + l2 + "/motion/SCENE.L2M\n  would write " + l2 +
                                       "/motion/SCENE.BMP\nwould be converted 3\n"))
      << sample.out;
  EXPECT_EQ(countsOf(sample.out, true), "3 1 0");
}

}  // namespace
