// `ladder info`: what frame files, designs and L2 motions hold, told as text
// and as JSON, with nothing written.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/app/clisample.h"
#include "tests/support/builtprogram.h"

namespace {

namespace fs = std::filesystem;
using namespace clitest;

// Every entry below folder with its bytes and time of change, the runs' own
// output aside.
std::map<std::string, std::string> everythingBelow(const fs::path& folder) {
  std::map<std::string, std::string> entries;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    const std::string name = entry.path().lexically_relative(folder).string();
    // The name is the whole path relative to folder, so only the out.txt and err.txt directly in
    // it are passed over; files of those names deeper down still count.
    if (name == "out.txt" || name == "err.txt") continue;
    // lstat tells of a link itself, not of its target, so a link that is replaced shows up by its
    // own time of change.
    struct stat status {};
    ::lstat(entry.path().c_str(), &status);
    // is_regular_file() follows links, hence the second check: a link's target is not read through
    // it. The time is kept to the nanosecond, so that a file rewritten with the same bytes still
    // differs. Folders are entries too, and their time changes when something is created or
    // removed in them, so even a temporary file made and deleted in a subfolder leaves a trace.
    entries[name] = (entry.is_regular_file() && !entry.is_symlink() ? contents(entry.path()) : "(not a file)") + "@" +
                    std::to_string(status.st_mtim.tv_sec) + "." + std::to_string(status.st_mtim.tv_nsec);
  }
  return entries;
}

// Each test gets a fresh fixture and so its own sample, in which SetUp() lays out one file for
// each way a lookup can end: found in L1, found in L2 only, NONE, and missing.
class InfoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fs::exists(programPath())) << "the program is not built: " << programPath();
    // An L2 motion to tell of, written by the conversion; then a mecha it
    // names goes missing.
    ASSERT_EQ(sample.run("convert ../VIREV1/motion/SCENE.FRM"), 0) << sample.err;
    // This has to follow the conversion, so that SCENE.L2M still names ARM.L2P. ARM.FSC stays in
    // the L1 folder, so the "missing in L2" expected below also shows that an L2 motion's mechas
    // are not looked for in L1.
    fs::remove(sample.root / "L2/mecha/ARM.L2P");
    const std::string scene = contents(sample.root / "VIREV1/motion/SCENE.FRM");
    // The third object now names a file that does not exist and the second has no mecha at all,
    // two cases the program must tell apart.
    write(sample.root / "VIREV1/motion/GAPS.FRM",
          replaced(replaced(scene, "Mechanic: ARM.FSC", "Mechanic: GONE.FSC"), "Mechanic: vehicles\\CAR.FSC",
                   "Mechanic: NONE"));
    // A mecha found in L2 only.
    write(sample.root / "VIREV1/motion/FROML2.FRM", replaced(scene, "Mechanic: ARM.FSC", "Mechanic: ONLYL2.L2P"));
    // copy_file creates no folders, so L2/mecha must exist by now. No ONLYL2 file is put in the L1
    // folder, which leaves this copy as the one to be found.
    fs::copy_file(sample.root / "VIREV1/mecha/ARM.FSC", sample.root / "L2/mecha/ONLYL2.L2P");
    const std::string design = contents(sample.root / "VIREV1/mecha/ROBO.FSC");
    // One shape and one unit are renamed to files that do not exist. The design must still be
    // read, with 2 parts where ROBO.FSC has 4.
    write(sample.root / "VIREV1/mecha/HOLES.FSC",
          replaced(replaced(design, "obj body (: BODY.SUF", "obj body (: NOBODY.SUF"), "/* ARM.FSC */", "/* NOARM.FSC */"));
    // The header's comment is opened but not closed, so the file exists and can be opened, yet
    // fails as an L2 motion.
    write(sample.root / "L2/motion/BROKEN.L2M", "/*\t\t\t\t\t\t\tZoetrix\r\nno end of the header\r\n");
  }

  // A name below the sample's root as the program prints it.
  std::string at(const std::string& relative) const { return (sample.root / relative).string(); }

  Sample sample;
};

TEST_F(InfoTest, EachKindOfFileIsToldWithWhatItsReadingFoundAndMissed) {
  struct Case {
    const char* arguments;
    // 0 when every file was read, 1 when at least one could not be, 2 when the request itself is
    // refused: a folder as FILE, no FILE, or no L1 installation for an L1 motion.
    int status;
    std::vector<std::string> inOut;  // "@" stands for the sample's root
    const char* inErr;
  } cases[] = {
      {"info ../VIREV1/motion/SCENE.FRM", 0,
       {"@/VIREV1/motion/SCENE.FRM: L1 motion, frames 0 to 60, 3 objects\n",
        "  camera: frames 0 to 60, moving; its target still\n",
        "  object 1: ROBO.FSC, frames 0 to 60: @/VIREV1/mecha/ROBO.FSC (L1)\n",
        "  object 3: ARM.FSC, frames 10 to 50: @/VIREV1/mecha/ARM.FSC (L1)\n"},
       ""},
      {"info ../VIREV1/motion/GAPS.FRM", 0,
       {"  object 2: NONE, frames 0 to 60: no mecha\n", "  object 3: GONE.FSC, frames 10 to 50: missing\n"}, ""},
      {"info ../VIREV1/motion/FROML2.FRM", 0,
       {"  object 1: ROBO.FSC, frames 0 to 60: @/VIREV1/mecha/ROBO.FSC (L1)\n",
        "  object 3: ONLYL2.L2P, frames 10 to 50: @/L2/mecha/ONLYL2.L2P (L2)\n"},
       ""},
      {"info ../VIREV1/mecha/ROBO.FSC", 0,
       {"@/VIREV1/mecha/ROBO.FSC: L1 design, 4 parts\n", "  shape body: @/VIREV1/mecha/BODY.SUF\n",
        "  unit @/VIREV1/mecha/ARM.FSC (L1)\n"},
       ""},
      {"info ../VIREV1/mecha/HOLES.FSC", 0,
       {"L1 design, 2 parts\n", "  missing shape NOBODY.SUF\n", "  missing unit NOARM.FSC\n"}, ""},
      {"info motion/SCENE.L2M", 0,
       {"@/L2/motion/SCENE.L2M: L2 motion, frames 1 to 60, 3 objects\n",
        "  object 1: ROBO.L2P, frames 0 to 60: @/L2/mecha/ROBO.L2P (L2)\n",
        "  object 3: ARM.L2P, frames 10 to 50: missing in L2\n"},
       ""},
      // An L2 motion needs no L1 installation.
      {"info --l1 ../NOWHERE motion/SCENE.L2M", 0, {"L2 motion, frames 1 to 60"}, ""},
      // A file that cannot be read fails alone: the others are told of.
      {"info nothere.FRM motion/BROKEN.L2M ../VIREV1/mecha/ARM.FSC", 1, {"@/VIREV1/mecha/ARM.FSC: L1 design"},
       "nothere.FRM: cannot be read: No such file or directory\n"},
      {"info motion/BROKEN.L2M", 1, {}, "BROKEN.L2M: cannot be read: it does not begin with an L2 motion header"},
      {"info ../VIREV1/motion", 2, {}, "is neither a motion"},
      {"info", 2, {}, "info needs FILE..."},
      {"info --l1 ../NOWHERE ../VIREV1/motion/SCENE.FRM", 2, {}, "no KIRO-L1 installation: "},
  };
  // Taken after SetUp() has written its files and compared once after all the cases, so a
  // difference does not tell which case caused it.
  const auto before = everythingBelow(sample.root);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    EXPECT_EQ(sample.run(c.arguments), c.status) << sample.err;
    for (std::string line : c.inOut) {
      // The search starts at the front again after each replacement, so it ends only if the root's
      // path holds no "@" itself. With a root of /tmp/x, "@/L2/mecha" becomes "/tmp/x/L2/mecha".
      // The loop works on a copy of the line, leaving the table as it is.
      for (std::size_t mark = line.find('@'); mark != std::string::npos; mark = line.find('@'))
        line.replace(mark, 1, sample.root.string());
      EXPECT_TRUE(contains(sample.out, line)) << line << " in\n" << sample.out;
    }
    EXPECT_TRUE(contains(sample.err, c.inErr)) << sample.err;
    // The check above finds an expected text but does not notice additional ones; a run that
    // succeeds must leave the error output empty.
    if (c.status == 0) {
      EXPECT_EQ(sample.err, "");
    }
  }
  EXPECT_EQ(everythingBelow(sample.root), before) << "nothing may be written";
}

TEST_F(InfoTest, JsonTellsTheSameForScripts) {
  // One unreadable file makes the status 1, but the JSON must still be complete for the other
  // three.
  ASSERT_EQ(sample.run("info --json ../VIREV1/motion/GAPS.FRM ../VIREV1/mecha/HOLES.FSC motion/SCENE.L2M nothere.L2M"),
            1);
  EXPECT_TRUE(contains(sample.err, "nothere.L2M: cannot be read")) << sample.err;
  // parse() throws on anything besides one JSON value, so this also shows that the message about
  // nothere.L2M did not go to the standard output.
  const nlohmann::json told = nlohmann::json::parse(sample.out);
  ASSERT_EQ(told["files"].size(), 4u);

  const nlohmann::json& motion = told["files"][0];
  EXPECT_EQ(motion["file"], at("VIREV1/motion/GAPS.FRM"));
  EXPECT_EQ(motion["kind"], "L1 motion");
  EXPECT_EQ(motion["frames"], (nlohmann::json{{"first", 0}, {"last", 60}}));
  EXPECT_EQ(motion["camera"]["moving"], true);
  ASSERT_EQ(motion["objects"].size(), 3u);
  EXPECT_EQ(motion["objects"][0]["found"], at("VIREV1/mecha/ROBO.FSC"));
  EXPECT_EQ(motion["objects"][0]["where"], "L1");
  // The array counts from 0 and the text from 1: objects[1] is the text's "object 2", the one set
  // to NONE.
  EXPECT_EQ(motion["objects"][1]["where"], "none");
  EXPECT_EQ(motion["objects"][2]["mecha"], "GONE.FSC");
  EXPECT_EQ(motion["objects"][2]["where"], "missing");
  EXPECT_EQ(motion["objects"][2]["first"], 10);
  // The whole array is compared, so the object with NONE must not be listed as missing.
  EXPECT_EQ(motion["missing"]["mechas"], nlohmann::json::array({"GONE.FSC"}));

  const nlohmann::json& design = told["files"][1];
  EXPECT_EQ(design["kind"], "L1 design");
  EXPECT_EQ(design["missing"]["shapes"], nlohmann::json::array({"NOBODY.SUF"}));
  EXPECT_EQ(design["missing"]["units"], nlohmann::json::array({"NOARM.FSC"}));
  ASSERT_EQ(design["parts"].size(), 2u);
  EXPECT_EQ(design["parts"][0]["shape"], "head");

  const nlohmann::json& l2 = told["files"][2];
  EXPECT_EQ(l2["kind"], "L2 motion");
  ASSERT_EQ(l2["objects"].size(), 3u);
  // The mecha's name keeps the backslash of the motion file, while the path found is the host's,
  // with slashes.
  EXPECT_EQ(l2["objects"][1]["mecha"], "vehicles\\CAR.L2P");
  EXPECT_EQ(l2["objects"][1]["found"], at("L2/mecha/vehicles/CAR.L2P"));
  EXPECT_EQ(l2["objects"][2]["where"], "missing");

  // The unreadable file keeps its place in the list, so that entry n belongs to the n-th FILE of
  // the command line.
  EXPECT_EQ(told["files"][3]["read"], false);
}

// The text is the run's language, Japanese unless English is asked for; the
// JSON's keys and values for scripts are the same in both.
TEST_F(InfoTest, TheTextIsJapaneseByDefaultAndTheJsonIsNot) {
  // One file that can be read and one that cannot, so that each run has text to check on both
  // outputs; this is also why the status is 1.
  const std::string arguments = "info ../VIREV1/motion/SCENE.FRM nothere.FRM";
  const std::string inEnglish = "/SCENE.FRM: L1 motion, frames 0 to 60, 3 objects\n";
  EXPECT_EQ(sample.run(arguments), 1);
  EXPECT_TRUE(contains(sample.out, inEnglish)) << sample.out;

  // Without a language chosen the program falls back to its default. The setting stays cleared for
  // the JSON run below, which is what makes its English values a proof that they do not follow the
  // language.
  sample.language.clear();
  EXPECT_EQ(sample.run(arguments), 1);
  // The first line starts at the slash, leaving out the root; the second begins with a line break
  // to pin its indentation to the start of a line.
  for (const char* line : {"/SCENE.FRM: L1 モーション、フレーム 0〜60、オブジェクト 3 個\n",
                           "\n  カメラ: フレーム 0〜60、動く (ターゲットは静止)\n"}) {
    EXPECT_TRUE(contains(sample.out, line)) << line << " in\n" << sample.out;
  }
  EXPECT_TRUE(contains(sample.err, "nothere.FRM: 読み込めません: そのようなファイルやフォルダはありません\n"))
      << sample.err;
  ASSERT_EQ(sample.run("info --json ../VIREV1/motion/SCENE.FRM"), 0) << sample.err;
  const nlohmann::json told = nlohmann::json::parse(sample.out);
  EXPECT_EQ(told["files"][0]["kind"], "L1 motion");
  EXPECT_EQ(told["files"][0]["objects"][0]["where"], "L1");
}

}  // namespace
