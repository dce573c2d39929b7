// An L1 archive whose names are Shift-JIS bytes (unpacked from Windows without
// converting them) converts as the same archive with UTF-8 names does, found
// by --all and by name, its L2 names in UTF-8 and its names shown readable;
// a name holding a backslash is refused and leaves nothing behind.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/batchconversion.h"
#include "config/l1installation.h"
#include "config/settings.h"
#include "platform/hostpath.h"
#include "platform/sjis.h"
#include "tests/app/clisample.h"
#include "tests/support/builtprogram.h"
#include "tests/support/processstate.h"

namespace {

namespace fs = std::filesystem;
using namespace clitest;

// 歩く2 and 表 (whose second byte is a backslash) as Windows writes them.
const std::string kWalkSjis = "\x95\xe0\x82\xad" "2";
const std::string kWalkUtf8 = "歩く2";
const std::string kTableSjis = "\x95\x5c";
const std::string kTableUtf8 = "表";

// The sample with a motion and a design of Japanese names, spelled on the
// host in Shift-JIS bytes or in UTF-8; the motion names the design in
// Shift-JIS, as every frame file does.
void addJapaneseFiles(const Sample& sample, bool sjisNames) {
  const std::string walk = sjisNames ? kWalkSjis : kWalkUtf8;
  const std::string table = sjisNames ? kTableSjis : kTableUtf8;
  const fs::path l1 = sample.root / "VIREV1";
  write(l1 / "motion" / (walk + ".FRM"),
        replaced(contents(l1 / "motion/SCENE.FRM"), "\tMechanic: ROBO.FSC", "\tMechanic: " + kTableSjis + ".FSC"));
  fs::copy_file(l1 / "motion/SCENE.BMP", l1 / "motion" / (walk + ".BMP"));
  fs::copy_file(l1 / "mecha/ROBO.FSC", l1 / "mecha" / (table + ".FSC"));
  fs::copy_file(l1 / "mecha/ROBO.BMP", l1 / "mecha" / (table + ".BMP"));
}

// What the run printed and reported, the sample's folder taken out.
std::string withoutRoot(std::string text, const Sample& sample) {
  const std::string root = sample.root.string();
  for (std::size_t at = text.find(root); at != std::string::npos; at = text.find(root)) text.erase(at, root.size());
  return text;
}

class SjisNamesTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(fs::exists(programPath())) << "the program is not built: " << programPath(); }
};

TEST_F(SjisNamesTest, AnArchiveOfShiftJisNamesConvertsAsOneOfUtf8Names) {
  Sample utf8;
  addJapaneseFiles(utf8, false);
  ASSERT_EQ(utf8.run("convert --all --report ../report.json"), 0) << utf8.err;
  const auto expected = utf8.l2Files();
  ASSERT_TRUE(expected.count("motion/" + kWalkUtf8 + ".L2M"));
  ASSERT_TRUE(expected.count("mecha/" + kTableUtf8 + ".L2P"));
  ASSERT_TRUE(expected.count("mecha/" + kTableUtf8 + ".BMP"));

  Sample sjis;
  addJapaneseFiles(sjis, true);
  ASSERT_EQ(sjis.run("convert --all --report ../report.json"), 0) << sjis.err;
  EXPECT_EQ(sjis.l2Files(), expected);
  // Said the same way, every name readable: no byte of Shift-JIS reaches the
  // terminal or the report. (The files are sorted by their host names, the
  // Shift-JIS bytes after UTF-8's, so only the lines are compared.)
  EXPECT_TRUE(platform::isUtf8(sjis.out) && platform::isUtf8(sjis.err)) << sjis.out << sjis.err;
  EXPECT_EQ(withoutRoot(sjis.out, sjis), withoutRoot(utf8.out, utf8));
  EXPECT_TRUE(contains(sjis.err, "converted " + (sjis.root / "VIREV1/motion").string() + "/" + kWalkUtf8 + ".FRM\n"))
      << sjis.err;
  const auto report = nlohmann::json::parse(contents(sjis.root / "report.json"));
  std::vector<std::string> sources;
  for (const auto& file : report["files"]) sources.push_back(withoutRoot(file["source"], sjis));
  EXPECT_NE(std::find(sources.begin(), sources.end(), "/VIREV1/mecha/" + kTableUtf8 + ".FSC"), sources.end());
  EXPECT_NE(std::find(sources.begin(), sources.end(), "/VIREV1/motion/" + kWalkUtf8 + ".FRM"), sources.end());
}

TEST_F(SjisNamesTest, AShiftJisNameIsFoundByItsBytesAndByItsUtf8Spelling) {
  Sample utf8;
  addJapaneseFiles(utf8, false);
  ASSERT_EQ(utf8.run("convert ../VIREV1/motion/" + kWalkUtf8 + ".FRM"), 0) << utf8.err;
  const auto expected = utf8.l2Files();
  for (const std::string& walk : {kWalkSjis, kWalkUtf8}) {
    Sample sjis;
    addJapaneseFiles(sjis, true);
    ASSERT_EQ(sjis.run("convert '../VIREV1/motion/" + walk + ".FRM'"), 0) << sjis.err;
    EXPECT_EQ(sjis.l2Files(), expected);
    EXPECT_TRUE(contains(sjis.out, "failed    0\n")) << sjis.out;
    // Verified against the source by either name.
    EXPECT_EQ(sjis.run("verify 'motion/" + kWalkUtf8 + ".L2M' --source '../VIREV1/motion/" + walk + ".FRM'"), 0)
        << sjis.out << sjis.err;
  }
  // A missing one fails alone, named readably.
  Sample missing;
  EXPECT_EQ(missing.run("convert '../VIREV1/motion/" + kWalkSjis + ".FRM'"), 1);
  EXPECT_TRUE(contains(missing.err, "/VIREV1/motion/" + kWalkUtf8 + ".FRM: no such file")) << missing.err;
}

TEST_F(SjisNamesTest, ANameWithABackslashIsRefusedAndMakesNoFolder) {
  struct Case {
    const char* arguments;
    int status;
    const char* summary;
  };
  const Case cases[] = {
      {"convert --all", 1, "failed    2\n"},
      {"convert --all --dry-run", 1, "would fail         2\n"},
      {"convert '../VIREV1/mecha/arms\\ARM.FSC' '../VIREV1/motion/take\\2.FRM'", 1, "failed    2\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    Sample sample;
    fs::copy_file(sample.root / "VIREV1/mecha/ARM.FSC", sample.root / "VIREV1/mecha/arms\\ARM.FSC");
    fs::copy_file(sample.root / "VIREV1/motion/SCENE.FRM", sample.root / "VIREV1/motion/take\\2.FRM");
    EXPECT_EQ(sample.run(c.arguments), c.status) << sample.err;
    EXPECT_TRUE(contains(sample.out, c.summary)) << sample.out;
    for (const char* name : {"mecha/arms\\ARM.FSC", "motion/take\\2.FRM"}) {
      // A failure line goes to standard error.
      EXPECT_TRUE(contains(sample.err, (sample.root / "VIREV1" / name).string() +
                                           ": a backslash in a file name cannot be converted"))
          << sample.err;
    }
    EXPECT_FALSE(fs::exists(sample.root / "L2/mecha/arms"));
    EXPECT_FALSE(fs::exists(sample.root / "L2/motion/take"));
  }
}

TEST_F(SjisNamesTest, ARefusedNameHasItsCode) {
  Sample sample;
  fs::copy_file(sample.root / "VIREV1/mecha/ARM.FSC", sample.root / "VIREV1/mecha/arms\\ARM.FSC");
  resetProcessState();
  platform::setProgramPath(platform::fromHostPath((sample.root / "L2/ladder").string()));
  ToolsetSettings settings = LoadToolsetSettings();
  settings.L1Dir = platform::fromHostPath((sample.root / "VIREV1").string()) + "\\";
  const L1Installation l1 = ReadL1Installation(settings.L1Dir);
  const std::vector<std::string> sources = {platform::fromHostPath((sample.root / "VIREV1/mecha/arms\\ARM.FSC").string()),
                                            platform::fromHostPath((sample.root / "VIREV1/mecha/ARM.FSC").string())};
  const BatchSummary summary = RunBatchConversion(settings, l1, sources, {}, {});
  ASSERT_EQ(summary.files.size(), 2u);
  EXPECT_EQ(summary.files[0].result, FileResult::kFailed);
  EXPECT_EQ(summary.files[0].code, "refused-name");
  EXPECT_TRUE(summary.files[0].targets.empty());
  EXPECT_EQ(summary.files[1].result, FileResult::kConverted);
  EXPECT_FALSE(fs::exists(sample.root / "L2/mecha/arms"));
  resetProcessState();
}

}  // namespace
