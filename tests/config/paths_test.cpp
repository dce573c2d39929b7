// Normalising settings values against the program's folder or a base folder.
#include "config/paths.h"

#include <gtest/gtest.h>

#include "platform/sjis.h"
#include "tests/support/platformstate.h"

namespace {

// These cases pass texts to the path functions and compare the texts returned; they create no
// files, and programDir_ is merely the base handed in. The platform state is reset on both sides
// of each case so that nothing carries over.
class PathsTest : public ::testing::Test {
 protected:
  void SetUp() override { resetPlatformState(); }
  void TearDown() override { resetPlatformState(); }

  const std::string programDir_ = "C:\\TOOLS\\L2\\";
};

TEST_F(PathsTest, DirectoryValuesBecomeAbsoluteWithATrailingBackslash) {
  std::string hyo = platform::sjis("表");  // its trail byte is a backslash
  // A value is absolute when it has a drive or starts with a backslash followed by more. A lone
  // backslash is joined to the base instead, so that result ends in two.
  struct Case {
    std::string value;
    std::string expected;
  } cases[] = {
      {"", "C:\\TOOLS\\L2\\"},
      {"mecha", "C:\\TOOLS\\L2\\mecha\\"},
      {"m", "C:\\TOOLS\\L2\\m\\"},
      {"\\", "C:\\TOOLS\\L2\\\\"},
      {"sub\\motion\\", "C:\\TOOLS\\L2\\sub\\motion\\"},
      {"D:\\data\\mecha", "D:\\data\\mecha\\"},
      {"D:", "D:\\"},
      {"\\data\\mecha", "\\data\\mecha\\"},
      {"\\\\server\\share\\", "\\\\server\\share\\"},
      {hyo, "C:\\TOOLS\\L2\\" + hyo + "\\"},
  };
  for (const Case& c : cases) EXPECT_EQ(MakeDirPath(c.value, programDir_), c.expected) << c.value;
  // With no base either, the result stays empty rather than becoming a backslash, which would name
  // the root.
  EXPECT_EQ(MakeDirPath("", ""), "");
  EXPECT_EQ(MakeDirPath("mecha", ""), "mecha\\");
}

TEST_F(PathsTest, FileValuesAndBasesGainNoBackslash) {
  EXPECT_EQ(MakeFilePath("toolset.atr", programDir_), "C:\\TOOLS\\L2\\toolset.atr");
  EXPECT_EQ(MakeFilePath("D:\\atr\\toolset.atr", programDir_), "D:\\atr\\toolset.atr");
  EXPECT_EQ(MakeFilePath("", programDir_), "C:\\TOOLS\\L2\\");
  EXPECT_EQ(MakePathIn("wood.bmp", "D:\\atr\\"), "D:\\atr\\wood.bmp");
  EXPECT_EQ(MakePathIn("\\img\\wood.bmp", "D:\\atr\\"), "\\img\\wood.bmp");
  EXPECT_EQ(MakePathIn("x", ""), "x");
  // A leading '+' stands for the program's folder; anywhere else it is an ordinary character.
  EXPECT_EQ(ResolveProfilePath("+rezir2.ini", programDir_), "C:\\TOOLS\\L2\\rezir2.ini");
  EXPECT_EQ(ResolveProfilePath("D:\\other.ini", programDir_), "D:\\other.ini");
  EXPECT_EQ(ResolveProfilePath("other+.ini", programDir_), "other+.ini");
}

TEST_F(PathsTest, LongValuesAreCutKeepingTheDirectoryBackslash) {
  std::string dir = MakeDirPath(std::string(300, 'a'), programDir_);
  EXPECT_EQ(dir.size(), 259u);
  // The limit is 259 bytes: 12 for the base, 246 letters and the final backslash, for which room
  // is kept.
  EXPECT_EQ(dir, "C:\\TOOLS\\L2\\" + std::string(258 - 12, 'a') + "\\");
  EXPECT_EQ(MakeFilePath(std::string(300, 'a'), programDir_).size(), 259u);
  // A cut never splits a two-byte character.
  std::string kanji;
  for (int i = 0; i < 150; ++i) kanji += platform::sjis("表");
  std::string cut = MakeDirPath("\\" + kanji, programDir_);
  // One leading backslash leaves 257 of the 258 bytes before the final one. That is 128 whole
  // characters, or 256 bytes, and the odd byte stays unused.
  EXPECT_EQ(cut, "\\" + kanji.substr(0, 256) + "\\");
}

}  // namespace
