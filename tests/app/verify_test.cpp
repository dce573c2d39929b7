// The check of L2 motion files through the built program: every file the
// converter writes passes, with or without its source, whatever spelling of a
// mecha's name the run first loaded; a file the writer would not write fails
// with its reason; the check reads a file of any size in little memory and
// writes nothing.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "app/verify.h"
#include "config/l1installation.h"
#include "config/settings.h"
#include "platform/hostpath.h"
#include "platform/sjis.h"
#include "platform/translation.h"
#include "mecha/parameter.h"
#include "tests/app/clisample.h"
#include "tests/support/builtprogram.h"
#include "tests/support/generatedscene.h"

namespace {

namespace fs = std::filesystem;
using namespace clitest;

class VerifyTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(fs::exists(programPath())) << "the program is not built: " << programPath(); }
};

std::string crlf(const std::string& text) {
  std::string file;
  for (char ch : text) {
    if (ch == '\n') file += '\r';
    file += ch;
  }
  return file;
}

// A frame file of many objects drawn from seed: mechas with and without
// units, each in more than one spelling, objects without a mecha, still and
// moving ones, some past the camera's last frame, paths that move by less
// than the header's rounding, a camera and target that stand or move.
std::string generatedScene(unsigned seed) {
  std::mt19937 random(seed);
  const auto pick = [&random](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
  const char* mechas[] = {"ROBO.FSC", "RoBo.fsc", "vehicles\\CAR.FSC", "VEHICLES\\car.FSC", "ARM.FSC", "arm.FSC", "NONE"};
  std::ostringstream text;
  text << "/*\t\t\t\t\t\t\tKIRO-L1 Motion Editor\n                                  Version 1.10(:\nFrame: 0 60\n"
       << "Mechanic:\n\tROBO\n\tvehicles\\CAR\n\tARM\nLight: ( -50 -30 -80 )\n";
  const auto point = [&pick]() {
    std::ostringstream p;
    p << "\t\t( " << pick(-900, 900) << " " << pick(-900, 900) << " " << pick(0, 400) << " )\n";
    return p.str();
  };
  // The camera moves or stands; the target moves in every other scene.
  text << "Motion: 0\n\tMechanic: CAMERA\n\tBezier:\n";
  if (pick(0, 3) > 0) {
    text << "\t\t( 1500 -1200 600 )\n\t\t( 1200 -600 600 )\n\t\t( 1200 600 600 )\n\t\t( 1500 1200 600 )\n"
         << "\tPosition:\n\t\t  0     0 -1\n\t\t " << pick(30, 60) << "  2461 -1\n";
  } else {
    text << "\t\t( 1500 -1200 600 )\n";
  }
  text << "Motion: 0\n\tMechanic: TARGET\n\tBezier:\n";
  if (seed % 2 == 0) {
    text << "\t\t( 0 0 80 )\n\t\t( 100 0 80 )\n\t\t( 200 0 80 )\n\t\t( 300 0 80 )\n\tPosition:\n\t\t  0     0 -1\n\t\t 60   300 -1\n";
  } else {
    text << "\t\t( 0 0 80 )\n";
  }
  const int objects = pick(6, 12);
  for (int k = 0; k < objects; ++k) {
    const std::string mecha = mechas[pick(0, 6)];
    const int first = pick(0, 20);
    const int last = first + pick(0, 80);
    text << "Motion: 0\n\tMechanic: " << mecha << "\n\tFrame: " << first << " " << last << "\n\tBezier:\n";
    const int shape = pick(0, 3);
    if (shape == 0) {
      text << point() << "\tDirection:\n\t\t" << first << " ( 0 0 " << pick(0, 90) << " ) 0\n\tScale:\n\t\t" << first
           << " ( 1.500 1.500 1.500 )\n";
      continue;
    }
    if (shape == 1) {
      // A path that moves by less than the header prints.
      text << "\t\t( 10 10 0 )\n\t\t( 10.2 10 0 )\n\t\t( 10.3 10 0 )\n\t\t( 10.4 10 0 )\n";
    } else {
      for (int i = 0; i < 7; ++i) text << point();
    }
    text << "\tPosition:\n\t\t" << first << "     0 -1\n\t\t" << last << "  1000 -1\n";
    text << "\tDirection:\n\t\t" << first << " ( 0 0 0 ) 0 Forward\n\t\t" << last << " ( " << pick(0, 90) << " 0 0 ) 0\n";
    text << "\tScale:\n\t\t" << first << " ( 1.000 1.000 1.000 )\n";
    if (shape == 3) text << "\t\t" << last << " ( 2.000 2.000 2.000 )\n";
    if (mecha.find("ROBO") != std::string::npos || mecha.find("RoBo") != std::string::npos) {
      text << "\tParameter:\n\t\t" << first << " ( 1 4 ( 0 0 0 ) ( 0 0 0 ) ( 0 0 0 ) ( 0 0 0 ) ( 0 0 0 ) )\n\t\t" << last
           << " ( 1 4 ( 0 0 " << pick(0, 90) << " ) ( 0 0 0 ) ( 0 0 0 ) ( -150 0 0 ) ( 0 0 0 ) )\n";
    }
  }
  text << ":)*/\n";
  return crlf(text.str());
}

// Two motions naming one mecha in two spellings: the run converts the mecha
// once, as the first motion names it, and the second motion's file names it
// so too. Both pass, with or without their sources.
TEST_F(VerifyTest, AMechaNamedInTwoSpellingsPassesInBothMotions) {
  Sample sample;
  const std::string scene = contents(sample.root / "VIREV1/motion/SCENE.FRM");
  std::string other = replaced(scene, "\tMechanic: vehicles\\CAR.FSC", "\tMechanic: VeHiClEs\\cAr.FSC");
  other = replaced(other, "\tMechanic: ROBO.FSC", "\tMechanic: robo.fsc");
  write(sample.root / "VIREV1/motion/SCENE2.FRM", other);
  ASSERT_EQ(sample.run("convert --all --verify"), 0) << sample.out << sample.err;
  const std::string written = contents(sample.root / "L2/motion/SCENE2.L2M");
  // The run names each mecha as the motion converted first loaded it.
  EXPECT_TRUE(contains(written, "\tMechanic: vehicles\\CAR.L2P\r\n")) << written.substr(0, 2000);
  for (const char* name : {"SCENE", "SCENE2"}) {
    SCOPED_TRACE(name);
    const std::string motion = std::string("motion/") + name + ".L2M";
    EXPECT_EQ(sample.run("verify " + motion), 0) << sample.out;
    EXPECT_EQ(sample.run("verify " + motion + " --source ../VIREV1/motion/" + name + ".FRM"), 0) << sample.out;
  }
  // A source that differs otherwise than by case still fails.
  write(sample.root / "OTHER.FRM", replaced(other, "\tMechanic: VeHiClEs\\cAr.FSC", "\tMechanic: ARM.FSC"));
  EXPECT_EQ(sample.run("verify motion/SCENE2.L2M --source ../OTHER.FRM"), 1) << sample.out;
  EXPECT_TRUE(contains(sample.out, "differs from the source's")) << sample.out;
  write(sample.root / "LATER.FRM", replaced(other, "( -600 0 0 )", "( -610 0 0 )"));
  EXPECT_EQ(sample.run("verify motion/SCENE2.L2M --source ../LATER.FRM"), 1) << sample.out;
}

TEST_F(VerifyTest, EveryMotionConvertedFromGeneratedScenesPasses) {
  Sample sample;
  const unsigned seeds[] = {1, 2, 3, 4, 5, 6};
  std::vector<std::string> names = {"LOOPS"};
  write(sample.root / "VIREV1/motion/LOOPS.FRM", generatedscene::frameFile(12, 400));
  for (unsigned seed : seeds) {
    names.push_back("GEN" + std::to_string(seed));
    write(sample.root / ("VIREV1/motion/" + names.back() + ".FRM"), generatedScene(seed));
  }
  ASSERT_EQ(sample.run("convert --all --verify"), 0) << sample.out << sample.err;
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(fs::exists(sample.root / "L2/motion" / (name + ".L2M")));
    EXPECT_EQ(sample.run("verify motion/" + name + ".L2M"), 0) << sample.out;
    EXPECT_EQ(sample.run("verify motion/" + name + ".L2M --source ../VIREV1/motion/" + name + ".FRM"), 0)
        << sample.out;
  }
}

// text with what follows the first occurrence of after replaced by with
// (inserted, when cut is 0), after of it kept.
std::string edited(const std::string& text, const std::string& after, const std::string& with, std::size_t cut = 0) {
  const std::size_t at = text.find(after);
  EXPECT_NE(at, std::string::npos) << after;
  if (at == std::string::npos) return text;
  std::string result = text;
  return result.replace(at + after.size(), cut, with);
}

TEST_F(VerifyTest, AFileTheWriterWouldNotWriteFailsWithTheReason) {
  Sample sample;
  ASSERT_EQ(sample.run("convert --all"), 0) << sample.err;
  const fs::path motion = sample.root / "L2/motion/SCENE.L2M";
  const std::string good = contents(motion);
  ASSERT_TRUE(contains(good, "\r\n#include \"ROBO.L2P\"\r\n"));
  ASSERT_TRUE(contains(good, "#init \\d1[]={\r\n   -600,"));
  ASSERT_TRUE(contains(good, "#do \\q = (fix((fno-0))) * 15\\\r\n"));
  const std::string tableStart = "#init \\d1[]={\r\n ";
  const std::string parameterKey = "\tParameter:\r\n\t\t  0 ( 1 4";

  struct Case {
    const char* name;
    std::string bytes;
    const char* reason;
  };
  const Case cases[] = {
      {"an include of another file", edited(good, "#include \"ROBO.L2P\"\r\n", "#include \"EVIL.L2P\"\r\n"),
       "includes \"EVIL.L2P\", which is no mecha of the header's objects"},
      {"an include of a host file", edited(good, ":)*/\r\n", "#include \"/etc/passwd\"\r\n"),
       "includes \"/etc/passwd\", which is no mecha"},
      {"an include twice", edited(good, "#include \"ROBO.L2P\"\r\n", "#include \"ROBO.L2P\"\r\n"), "again"},
      {"a foreign line before the loop", edited(good, "#endif\r\n", "#system \"rm -rf /\"\r\n"),
       "is not what the writer writes there"},
      {"a foreign line after the end", good + "#include \"EVIL.L2P\"\r\n", "goes on after \"#endframe\""},
      {"nan in a table", edited(good, tableStart, " nan", 4), "holds something other than numbers"},
      {"inf in a table", edited(good, tableStart, " inf", 4), "holds something other than numbers"},
      {"a hex float in a table", edited(good, tableStart, "0x1p3", 4), "holds something other than numbers"},
      {"an exponent in a table", edited(good, tableStart, "-6e+2", 4), "holds something other than numbers"},
      {"a row too many", edited(good, tableStart, "  -600,    0,    0,    0.000,  0.000,  0.000, 1.000,1.000,1.000,\r\n  "),
       "object 1's motion table"},
      // The camera's table runs at most from frame 0 to the header's last.
      {"a row too many in the camera's table",
       edited(good, "#init \\d0[]={\r\n  ", " 1500,-1200,  600,  0.000,  0.000,  0.000,    0,    0,   80,\r\n  "),
       "the camera's table's next row or its end"},
      {"many ( in a Bezier", edited(good, "\tBezier:\r\n", "\t\t" + std::string(3000000, '(') + "\r\n"),
       "is longer than any the writer writes"},
      {"many ( on lines of their own",
       edited(good, "\tBezier:\r\n", [] {
         std::string lines;
         for (int i = 0; i < 3000; ++i) lines += "\t\t" + std::string(1000, '(') + "\r\n";
         return lines;
       }()),
       "is no point of a path as the writer writes one"},
      // Tokens the frame-file reader reads as one parameter of too many
      // entries, on lines the header's own check passes over.
      {"many ( in a parameter key on lines of their own",
       edited(good, "\t\t 50 ( 2.000 2.000 2.000 )\r\n", [] {
         std::string lines = "\tParameter:\r\n 10\r\n (\r\n 0\r\n 0\r\n";
         for (int i = 0; i < 2 * MechanicParameter::kMaxEntries + 2; ++i) lines += " (\r\n";
         return lines + " )\r\n";
       }()),
       "a parameter key of the header has more than 100000 entries"},
      {"a huge count in a parameter key", edited(good, "\tParameter:\r\n\t\t  0 ( 1 ", "2000000000", 1),
       "whose counts are not its entries'"},
      {"a huge step of the parameter rows", edited(good, "#do \\q = (fix((fno-0))) * ", "2000000000", 2),
       "parameter rows step by 2000000000 numbers, where its table's 5 entries take 15"},
      {"an entry missing in a parameter row", edited(good, "#init \\p1[]={\r\n  ", "", 6), "parameter table"},
      {"another frame range", edited(good, "#frame(fno, 1, ", "61", 2), "frame range is not the header's"},
      {"another guard", edited(good, "#if ( 10 <= fno && fno < ", "52", 2), "object 3's block"},
      {"truncated", good.substr(0, good.size() / 2), "the file does not end with \"#endframe\""},
      {"the last line break cut", good.substr(0, good.size() - 2), "the file does not end with \"#endframe\""},
      {"empty", "", "does not begin with an L2 motion header"},
  };
  ASSERT_TRUE(contains(good, parameterKey));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write(motion, c.bytes);
    EXPECT_EQ(sample.run("verify motion/SCENE.L2M"), 1) << sample.out;
    EXPECT_TRUE(contains(sample.out, "failed " + motion.string() + ": ")) << sample.out;
    EXPECT_TRUE(contains(sample.out, c.reason)) << sample.out.substr(0, 600);
    // Every reason is one short line, however long the file's lines are.
    EXPECT_LT(sample.out.size(), 600u);
  }
  write(motion, good);
  EXPECT_EQ(sample.run("verify motion/SCENE.L2M"), 0) << sample.out;
}

// A motion whose table spans more frames than the writer writes is refused
// from its header, before its rows are read.
TEST_F(VerifyTest, ATableLongerThanTheWriterWritesIsTooLarge) {
  Sample sample;
  ASSERT_EQ(sample.run("convert --all"), 0) << sample.err;
  const fs::path motion = sample.root / "L2/motion/SCENE.L2M";
  std::string text = contents(motion);
  text = replaced(text, "\r\nFrame: 1 60\r\n", "\r\nFrame: 1 1000001\r\n");
  text = replaced(text, "\tFrame: 0 60\r\n", "\tFrame: 0 1000001\r\n");
  write(motion, text);
  EXPECT_EQ(sample.run("verify motion/SCENE.L2M"), 1);
  EXPECT_TRUE(contains(sample.out, "object 1's motion table spans 1000002 frames, more than the writer writes (1000000): too large"))
      << sample.out;
}

// The program run from L2 within an address space of 200 MB (a sanitizer's
// shadow memory needs more than any limit: there it runs without one).
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr const char* kAddressSpaceLimit = "";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr const char* kAddressSpaceLimit = "";
#else
constexpr const char* kAddressSpaceLimit = "ulimit -v 200000\n";
#endif
#else
constexpr const char* kAddressSpaceLimit = "ulimit -v 200000\n";
#endif
constexpr const char* kLimitedProgram = "limited.sh";

TEST_F(VerifyTest, FilesOfAnySizeCostLittleMemoryAndMessagesNameTheReason) {
  Sample sample;
  ASSERT_EQ(sample.run("convert --all"), 0) << sample.err;
  write(sample.root / "limited.sh", std::string("#!/bin/sh\n") + kAddressSpaceLimit + "exec ./ladder \"$@\"\n");
  fs::permissions(sample.root / "limited.sh", fs::perms::owner_all);
  const std::string good = contents(sample.root / "L2/motion/SCENE.L2M");
  {
    // 256 MiB of empty lines, and a header naming a mecha of 100 MB.
    std::ofstream empty(sample.root / "L2/motion/EMPTY.L2M", std::ios::binary);
    const std::string block(1 << 20, '\n');
    for (int i = 0; i < 256; ++i) empty << block;
    empty << '\n';
  }
  {
    // Freed before the program runs: a child starts as a copy of this process.
    const std::string huge(100'000'000, 'x');
    write(sample.root / "L2/motion/NAME.L2M", replaced(good, "\tMechanic: ARM.L2P\r\n", "\tMechanic: " + huge + "\r\n"));
  }
  fs::create_directory(sample.root / "L2/motion/FOLDER.L2M");
  ASSERT_EQ(::mkfifo((sample.root / "L2/motion/FIFO.L2M").c_str(), 0600), 0);
  write(sample.root / "L2/motion/LARGE.L2M", good);
  fs::resize_file(sample.root / "L2/motion/LARGE.L2M", 300ull << 20);

  struct Case {
    const char* file;
    const char* reason;
  };
  const Case cases[] = {
      {"motion/EMPTY.L2M", "does not begin with an L2 motion header"},
      {"motion/NAME.L2M", "is longer than any the writer writes: \"\\tMechanic: xxxxxxxxxxxxxxxxxxxxxxxxxxxxx...xxxx"},
      {"motion/FOLDER.L2M", "it is a folder"},
      {"/dev/null", "it is not a regular file"},
      {"motion/FIFO.L2M", "it is not a regular file"},
      {"motion/MISSING.L2M", "it cannot be read: "},
      // Past the readers' bound, the header is still read: the file fails
      // for what follows its end.
      {"motion/LARGE.L2M", "the file goes on after \"#endframe\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    // A whole reading of either file took hundreds of megabytes; a stream
    // takes a window: the program runs within an address space of 200 MB.
    EXPECT_EQ(sample.run(std::string("verify ") + c.file, "L2", kLimitedProgram), 1) << sample.out << sample.err;
    EXPECT_TRUE(contains(sample.out, c.reason)) << sample.out.substr(0, 600);
    EXPECT_LT(sample.out.size(), 600u);
  }
}

// A reason reads in the run's language: Japanese unless English is asked
// for, with the file format's keywords and the system's error in it.
TEST_F(VerifyTest, AReasonIsJapaneseByDefaultAndEnglishWhenAsked) {
  Sample sample;
  ASSERT_EQ(sample.run("convert --all"), 0) << sample.err;
  const std::string good = contents(sample.root / "L2/motion/SCENE.L2M");
  write(sample.root / "L2/motion/CUT.L2M", good.substr(0, good.size() / 2));
  write(sample.root / "L2/motion/HELLO.L2M", "hello\r\n");
  const ToolsetSettings settings;
  const L1Installation l1;
  fs::create_directory(sample.root / "L2/motion/FOLDER.L2M");
  const auto reason = [&](const std::string& relative) {
    return VerifyMotionFile(settings, l1, platform::fromHostPath((sample.root / relative).string()), std::nullopt).reason;
  };

  struct Case {
    const char* file;
    const char* japanese;
    const char* english;
  };
  const Case cases[] = {
      {"L2/motion/HELLO.L2M", "L2 モーションのヘッダで始まっていません",
       "the file does not begin with an L2 motion header"},
      {"L2/motion/FOLDER.L2M", "フォルダです", "it is a folder"},
      {"L2/motion/MISSING.L2M", "読み込めません: そのようなファイルやフォルダはありません",
       "it cannot be read: No such file or directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    EXPECT_TRUE(contains(reason(c.file), platform::sjis(c.japanese))) << platform::toUtf8(reason(c.file));
    platform::ScopedLanguage inEnglish(platform::Language::kEnglish);
    EXPECT_TRUE(contains(reason(c.file), c.english)) << reason(c.file);
  }

  // The program's own runs: Japanese with no language in the environment,
  // and for a missing mecha the text the Japanese messages have always given.
  sample.language.clear();
  EXPECT_EQ(sample.run("verify motion/CUT.L2M"), 1);
  EXPECT_TRUE(contains(sample.out, ": ファイルが \"#endframe\" で終わっていません: ")) << sample.out;
  fs::remove(sample.root / "L2/mecha/ARM.L2P");
  EXPECT_EQ(sample.run("verify motion/SCENE.L2M"), 1);
  EXPECT_TRUE(contains(sample.out, ": ファイル 'ARM.L2P' が見つかりません。\n")) << sample.out;
}

// With its source, a motion is compared with the writer's output as it is
// made: nothing is written, not even to the temporary folder.
TEST_F(VerifyTest, ComparingWithTheSourceWritesNoFile) {
  Sample sample;
  ASSERT_EQ(sample.run("convert --all"), 0) << sample.err;
  fs::create_directory(sample.root / "tmp");
  const auto before = sample.l2Files();
  const std::string tmp = (sample.root / "tmp").string();
  setenv("TMPDIR", tmp.c_str(), 1);
  EXPECT_EQ(sample.run("verify motion/SCENE.L2M --source ../VIREV1/motion/SCENE.FRM"), 0) << sample.out;
  write(sample.root / "OTHER.FRM", replaced(contents(sample.root / "VIREV1/motion/SCENE.FRM"), "( -600 0 0 )",
                                            "( -610 0 0 )"));
  EXPECT_EQ(sample.run("verify motion/SCENE.L2M --source ../OTHER.FRM"), 1) << sample.out;
  unsetenv("TMPDIR");
  EXPECT_TRUE(fs::is_empty(sample.root / "tmp"));
  EXPECT_EQ(sample.l2Files(), before);
}

}  // namespace
