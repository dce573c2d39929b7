// Loading the toolset settings from "rezir2.ini" and writing L1Dir back.
#include "config/settings.h"

#include <gtest/gtest.h>

#include "config/paths.h"
#include "platform/sjis.h"
#include "platform/files.h"
#include "tests/support/platformstate.h"
#include "tests/support/scriptedui.h"

namespace {

using Names = std::vector<std::string>;

// The program is <temp>\L2\ladder, its settings file <temp>\L2\rezir2.ini.
class SettingsTest : public TemporaryFolderTest {
 protected:
  // The settings file is looked up through the program path, so the path is set last, after the
  // reset. The L2 folder is made but left without a settings file, which lets a case start from a
  // missing one.
  void SetUp() override {
    programDir_ = temp.path() + "L2\\";
    platform::createDirectory(programDir_);
    resetPlatformState();
    platform::setProgramPath(programDir_ + "ladder");
  }
  void TearDown() override { resetPlatformState(); }

  void writeSettings(const std::string& bytes) { temp.write("L2\\rezir2.ini", bytes); }
  std::string settingsFile() { return temp.read("L2\\rezir2.ini"); }

  std::string programDir_;
};

TEST_F(SettingsTest, WithoutASettingsFileEveryKeyTakesItsDefault) {
  const ToolsetSettings s = LoadToolsetSettings();
  EXPECT_EQ(s.ProgramDir, programDir_);
  // The two file values are in the list as well: an empty file name resolves to the bare folder.
  for (const std::string* dir : {&s.ExecDir, &s.PartsDir, &s.SimplePartsDir, &s.MechaDir, &s.ConnectionDir,
                                 &s.MotionDir, &s.CatalogDir, &s.BGDir, &s.AtrDir, &s.TempDir, &s.RAZI.ExecDir,
                                 &s.RAZI.AFMDir, &s.D3D.AtrDir, &s.AtrFile, &s.RAZI.ColFile})
    EXPECT_EQ(*dir, programDir_);
  // L1Dir is not resolved against the program's folder. Empty means that no folder is stored yet,
  // and that has to stay distinguishable.
  EXPECT_EQ(s.L1Dir, "");
  EXPECT_EQ(s.RendOption, "");
  EXPECT_EQ(s.RendColor, platform::sjis("白"));
  EXPECT_EQ(s.RendLight, platform::sjis("左上"));
  EXPECT_EQ(s.ColorChangeAtr, "BodyM,BodyD");
  EXPECT_EQ(s.ColorChangeList, (Names{"BodyM", "BodyD"}));
  EXPECT_EQ(s.PCRAZI, 2);
  EXPECT_EQ(s.Direct3D, 0);
  EXPECT_FALSE(s.Expert);
  // -1 marks a window position that was never stored.
  EXPECT_EQ(s.windowRects[0].left, -1);
  EXPECT_TRUE(s.partsMenu.empty());
  EXPECT_TRUE(s.colors.empty() && s.textures.empty() && s.materials.empty());
  // Loading only reads; it must not leave a new file behind.
  EXPECT_FALSE(platform::fileExists(programDir_ + "rezir2.ini"));
}

TEST_F(SettingsTest, EmptyFileGivesTheProgramFolderAndTempDirFollowsExecDir) {
  writeSettings("");
  ToolsetSettings s = LoadToolsetSettings();
  EXPECT_EQ(s.MechaDir, programDir_);
  EXPECT_EQ(s.MotionDir, programDir_);
  EXPECT_EQ(s.TempDir, programDir_);

  // Without ExecDir both values are the program's folder and the dependency cannot be seen, so a
  // second file sets ExecDir alone. TempDir then has to become the bin folder too.
  writeSettings("[kiro-l2]\nExecDir=bin\n");
  s = LoadToolsetSettings();
  EXPECT_EQ(s.ExecDir, programDir_ + "bin\\");
  EXPECT_EQ(s.TempDir, programDir_ + "bin\\");
}

TEST_F(SettingsTest, ReadsAndNormalisesEveryKey) {
  // The values mix relative, rooted and drive forms, with and without a final backslash, and one
  // is quoted. ExecDir, BGDir, AtrFile and AtrDir recur in several sections with different values,
  // so a read from the wrong section shows up below.
  writeSettings(
      "[KIRO-L2]\r\n"
      "ExecDir=D:\\L2\\bin\r\n"
      "PartsDir=parts\r\n"
      "SimplePartsDir=\\simple\\\r\n"
      "MechaDir=mecha\r\n"
      "ConnectionDir=\"conn\"\r\n"
      "MotionDir=m\r\n"
      "AtrFile=toolset.atr\r\n"
      "CatalogDir=D:\\catalog\r\n"
      "BGDir=D:\\bg\\\r\n"
      "AtrDir=atr\r\n"
      "TempDir=D:\\tmp\r\n"
      "RendOption=-b $b -p $P -x $x $$ $q $\r\n"
      "RendCatalog=$Bcat\r\n"
      "RendColor=red\r\n"
      "RendLight=" + std::string(platform::sjis("右下")) + "\r\n"
      "ColorChangeAtr=A B,C , D\r\n"
      "PC-RAZI=exist\r\n"
      "Direct3D=Exist\r\n"
      "L1Dir=D:\\KIRO\\VIREV1\\\r\n"
      "[RAZI]\r\n"
      "ExecDir=razi\r\nBGDir=D:\\rbg\r\nAGCDir=agc\r\nAFMDir=afm\r\nAtrFile=r.atr\r\nColFile=r.col\r\nAtrDir=ratr\r\n"
      "[Direct3D]\r\n"
      "ExecDir=d3d\r\nBGDir=d3dbg\r\nAtrFile=d.atr\r\nAtrDir=D:\\d3datr\r\n"
      "[MechaEditor]\r\n"
      "Size=10 20 300 400 1\r\n"
      "MenuItems=3\r\n"
      "Menu1=Robots, robo.cat, the robot parts\r\n"
      "Menu2=broken\r\n"
      "Menu3=Arms,arms.cat,arms\r\n"
      "[MotionEditor]\r\nSize=1 2 3 4\r\n"
      "[ShapeViewer]\r\nSize=1 2 3\r\n"
      "[FileChooser]\r\nSize=-5 +6 7 8 9 10\r\n"
      "[Attribute]\r\n"
      "Textures=1\r\n"
      "Texture1=Wood,ki,wood.bmp,bump.bmp,1,2,3,4\r\n");
  const ToolsetSettings s = LoadToolsetSettings();
  const std::string& p = programDir_;
  EXPECT_EQ(s.ExecDir, "D:\\L2\\bin\\");
  EXPECT_EQ(s.PartsDir, p + "parts\\");
  EXPECT_EQ(s.SimplePartsDir, "\\simple\\");
  EXPECT_EQ(s.MechaDir, p + "mecha\\");
  EXPECT_EQ(s.ConnectionDir, p + "conn\\");
  EXPECT_EQ(s.MotionDir, p + "m\\");
  EXPECT_EQ(s.AtrFile, p + "toolset.atr");
  EXPECT_EQ(s.CatalogDir, "D:\\catalog\\");
  EXPECT_EQ(s.BGDir, "D:\\bg\\");
  EXPECT_EQ(s.AtrDir, p + "atr\\");
  EXPECT_EQ(s.TempDir, "D:\\tmp\\");
  // The macros take the finished folders, so those have to be read and made absolute before the
  // option is expanded. "$$" gives one dollar sign, the unknown "$q" loses its dollar, and the
  // single one at the end stays.
  EXPECT_EQ(s.RendOption, "-b D:\\bg\\ -p " + p + "parts\\ -x D:\\L2\\bin\\ $ q $");
  // A macro is one letter long: "$Bcat" is BGDir followed by "cat".
  EXPECT_EQ(s.RendCatalog, "D:\\bg\\cat");
  EXPECT_EQ(s.RendColor, "red");
  EXPECT_EQ(s.RendLight, platform::sjis("右下"));
  EXPECT_EQ(s.ColorChangeList, (Names{"A", "B", "C", "D"}));
  // The word is the same for both keys but the numbers differ: PC-RAZI goes from its default 2 to
  // 3, Direct3D from 0 to 1.
  EXPECT_EQ(s.PCRAZI, 3);
  EXPECT_EQ(s.Direct3D, 1);
  EXPECT_EQ(s.L1Dir, "D:\\KIRO\\VIREV1\\");

  EXPECT_EQ(s.RAZI.ExecDir, p + "razi\\");
  EXPECT_EQ(s.RAZI.BGDir, "D:\\rbg\\");
  EXPECT_EQ(s.RAZI.AGCDir, p + "agc\\");
  EXPECT_EQ(s.RAZI.AFMDir, p + "afm\\");
  EXPECT_EQ(s.RAZI.AtrFile, p + "r.atr");
  EXPECT_EQ(s.RAZI.ColFile, p + "r.col");
  EXPECT_EQ(s.RAZI.AtrDir, p + "ratr\\");
  EXPECT_EQ(s.D3D.ExecDir, p + "d3d\\");
  EXPECT_EQ(s.D3D.BGDir, p + "d3dbg\\");
  EXPECT_EQ(s.D3D.AtrFile, p + "d.atr");
  EXPECT_EQ(s.D3D.AtrDir, "D:\\d3datr\\");

  const WindowRect& mecha = s.windowRects[static_cast<std::size_t>(ToolWindow::kMechaEditor)];
  EXPECT_EQ((std::array<int, 5>{mecha.left, mecha.top, mecha.right, mecha.bottom, mecha.state}),
            (std::array<int, 5>{10, 20, 300, 400, 1}));
  // Four numbers are enough for a rectangle; the missing state stays -1.
  const WindowRect& motion = s.windowRects[static_cast<std::size_t>(ToolWindow::kMotionEditor)];
  EXPECT_EQ((std::array<int, 5>{motion.left, motion.top, motion.right, motion.bottom, motion.state}),
            (std::array<int, 5>{1, 2, 3, 4, -1}));
  // Three numbers are too few, and the whole rectangle keeps -1 instead of being filled in part.
  const WindowRect& shape = s.windowRects[static_cast<std::size_t>(ToolWindow::kShapeViewer)];
  EXPECT_EQ(shape.left, -1);
  EXPECT_EQ(shape.bottom, -1);
  // Signs are accepted on the numbers, and the sixth one is ignored.
  const WindowRect& chooser = s.windowRects[static_cast<std::size_t>(ToolWindow::kFileChooser)];
  EXPECT_EQ((std::array<int, 5>{chooser.left, chooser.top, chooser.right, chooser.bottom, chooser.state}),
            (std::array<int, 5>{-5, 6, 7, 8, 9}));

  // Menu2 lacks its fields and is dropped, so the entries close up: Menu3 is at index 1, and an
  // index does not give the key's number.
  ASSERT_EQ(s.partsMenu.size(), 2u);
  EXPECT_EQ(s.partsMenu[0].name, "Robots");
  EXPECT_EQ(s.partsMenu[0].comment, "the robot parts");
  // Menu files are resolved against CatalogDir, not against the program's folder.
  EXPECT_EQ(s.partsMenu[0].file, "D:\\catalog\\robo.cat");
  EXPECT_EQ(s.partsMenu[1].name, "Arms");

  // Textures resolve against the AtrDir values read before the table.
  ASSERT_EQ(s.textures.size(), 1u);
  EXPECT_EQ(s.textures[0].imageFile, p + "atr\\wood.bmp");
  EXPECT_EQ(s.textures[0].direct3DImageFile, "D:\\d3datr\\wood.bmp");
  EXPECT_EQ(s.textures[0].secondFile, p + "atr\\bump.bmp");
}

TEST_F(SettingsTest, FlagsAcceptOnlyTheirWords) {
  // The whole word has to match, in either case. "onward" shows that a matching start is not
  // enough, and "01" that the value is compared as text and not as a number.
  struct Case {
    const char* expert;
    bool on;
  } cases[] = {{"ON", true}, {"on", true}, {"true", true}, {"TRUE", true}, {"1", true},
               {"yes", false}, {"0", false}, {"", false}, {"onward", false}, {"01", false}};
  for (const Case& c : cases) {
    // EXISTS is not the accepted word "exist", so PC-RAZI keeps the value it has without a key.
    writeSettings(std::string("[KIRO-L2]\nExpert=") + c.expert + "\nPC-RAZI=EXISTS\nDirect3D=none\n");
    const ToolsetSettings s = LoadToolsetSettings();
    EXPECT_EQ(s.Expert, c.on) << c.expert;
    EXPECT_EQ(s.PCRAZI, 2);
    EXPECT_EQ(s.Direct3D, 0);
  }
}

TEST_F(SettingsTest, AttributeTablesSkipMalformedEntries) {
  // The count limits which numbers are looked up: with Colors=3, Color4 is never read. Color2 has
  // too few fields and is skipped, while the extra field of Color3 is ignored. Texture1 does not
  // exist, which does not stop Texture2 from being read, and a negative count reads nothing.
  writeSettings(
      "[Attribute]\n"
      "Colors=3\n"
      "Color1=Red,aka,1,0,0\n"
      "Color2=Broken,0,0\n"
      "Color3=Blue,ao,0,0,1,extra\n"
      "Color4=Beyond,count,0,0,0\n"
      "Textures=2\n"
      "texture2=Stone,ishi,stone.bmp,x.bmp,7\n"
      "Materials=-1\n"
      "Material1=Metal,kinzoku,0.1,0.2,0.3,0.4,0.5,0.6,0.7,metal.bmp,1,2,3,4\n");
  const ToolsetSettings s = LoadToolsetSettings();
  ASSERT_EQ(s.colors.size(), 2u);
  EXPECT_EQ(s.colors[0].name, "Red");
  EXPECT_EQ(s.colors[1].name, "Blue");
  EXPECT_EQ(s.colors[1].alias, "ao");
  ASSERT_EQ(s.textures.size(), 1u);
  EXPECT_EQ(s.textures[0].name, "Stone");
  // This entry has one number where a complete one has four. It is kept, but without its image
  // file.
  EXPECT_EQ(s.textures[0].imageFile, "");
  EXPECT_TRUE(s.materials.empty());
}

TEST_F(SettingsTest, AnAbsurdCountReadsOnlyTheEntriesThatExist) {
  // Trying every number up to such a count would take about two thousand million lookups, so the
  // work has to depend on the keys present. Color1000 is found across the gap, and Color01 is no
  // entry, because its number is not spelled the way the keys are.
  writeSettings(
      "[Attribute]\n"
      "Colors=2147483647\n"
      "Color1=Red,aka,1,0,0\n"
      "Color01=Padded,name,0,0,0\n"
      "Color1000=Far,toi,0,0,1\n"
      "Materials=0x7fffffff\n");
  const ToolsetSettings s = LoadToolsetSettings();
  ASSERT_EQ(s.colors.size(), 2u);
  EXPECT_EQ(s.colors[0].name, "Red");
  EXPECT_EQ(s.colors[1].name, "Far");
  EXPECT_TRUE(s.materials.empty());
}

TEST_F(SettingsTest, LongValuesAreCut) {
  std::string longName(400, 'x');
  writeSettings("[KIRO-L2]\nL1Dir=" + longName + "\nRendColor=" + longName + "\nMechaDir=" + longName + "\n");
  const ToolsetSettings s = LoadToolsetSettings();
  // L1Dir is kept as written, so all 259 bytes are the value's own. MechaDir is made into a folder
  // and gives up its last byte to the backslash.
  EXPECT_EQ(s.L1Dir, std::string(259, 'x'));
  EXPECT_EQ(s.RendColor, std::string(259, 'x'));
  EXPECT_EQ(s.MechaDir.size(), 259u);
  EXPECT_EQ(s.MechaDir.back(), '\\');
}

TEST_F(SettingsTest, MacrosAndTheColourChangeList) {
  // The folders are set by hand, since the expansion needs nothing but these three fields.
  ToolsetSettings settings;
  settings.BGDir = "B\\";
  settings.PartsDir = "P\\";
  settings.ExecDir = "X\\";
  std::string hyo = platform::sjis("表");
  // The second byte of this character is a backslash in Shift_JIS, so the text has to be walked by
  // characters. After a dollar sign the whole character is kept and only the dollar goes.
  struct Macro {
    std::string text;
    std::string expected;
  } macros[] = {
      {"$b$B$p$P$x$X", "B\\B\\P\\P\\X\\X\\"},
      {"$$", "$"},
      {"a$", "a$"},
      {"$z$1", "z1"},
      {"$" + hyo + "$b", hyo + "B\\"},
      {hyo + "$x", hyo + "X\\"},
  };
  for (const Macro& m : macros) EXPECT_EQ(ExpandDirMacros(m.text, settings), m.expected) << m.text;

  // Blanks around a comma belong to that one separator, so "A ,B" has two names. Two commas in a
  // row enclose an empty name, but a comma at the end adds none.
  struct List {
    const char* text;
    Names expected;
  } lists[] = {
      {"BodyM,BodyD", {"BodyM", "BodyD"}},
      {"A B\tC", {"A", "B", "C"}},
      {"A ,B , C", {"A", "B", "C"}},
      {"A,,B", {"A", "", "B"}},
      {"  A,", {"A"}},
      {"", {}},
  };
  for (const List& l : lists) EXPECT_EQ(SplitColorChangeList(l.text), l.expected) << l.text;
  std::string many;
  for (int i = 0; i < 300; ++i) many += "n" + std::to_string(i) + ",";
  Names names = SplitColorChangeList(many);
  // The list stops at 256 names; of n0 to n299 the last one kept is n255.
  ASSERT_EQ(names.size(), 256u);
  EXPECT_EQ(names.back(), "n255");
}

TEST_F(SettingsTest, SaveL1DirWritesOnlyItsKey) {
  std::string before = "; toolset\n[KIRO-L2]\nMechaDir=mecha\nL1Dir=old\n[Attribute]\nColors=0\n";
  writeSettings(before);
  ToolsetSettings settings = LoadToolsetSettings();
  settings.L1Dir = "D:\\VIREV1\\";
  ASSERT_TRUE(SaveL1Dir(settings));
  // Only the value is replaced: the comment, the other keys and the plain line feeds stay as they
  // were.
  EXPECT_EQ(settingsFile(),
            "; toolset\n[KIRO-L2]\nMechaDir=mecha\nL1Dir=D:\\VIREV1\\\n[Attribute]\nColors=0\n");

  writeSettings("[Attribute]\nColors=0\n");
  ASSERT_TRUE(SaveL1Dir(settings));
  // A missing section is added at the end, and the new lines end in CR LF even though the rest of
  // the file uses LF.
  EXPECT_EQ(settingsFile(), "[Attribute]\nColors=0\n[KIRO-L2]\r\nL1Dir=D:\\VIREV1\\\r\n");
}

TEST_F(SettingsTest, WritersForTheOtherProgramsReadBack) {
  // No settings file exists at this point, so the first writer has to create it.
  ToolsetSettings settings = LoadToolsetSettings();
  ASSERT_TRUE(SaveWindowRect(settings, ToolWindow::kShapeViewer, WindowRect{5, -6, 70, 80, 2}));
  ASSERT_TRUE(SaveRendOption(settings, "-x $x"));
  ASSERT_TRUE(SaveRendColor(settings, "blue"));
  ASSERT_TRUE(SaveRendLight(settings, "top"));
  // The value in memory is expanded, whereas the file below keeps "$x". A later change of ExecDir
  // therefore still reaches the option.
  EXPECT_EQ(settings.RendOption, "-x " + programDir_);
  // The sections stand in the order in which the calls first needed them.
  EXPECT_EQ(settingsFile(),
            "[ShapeViewer]\r\nSize=5 -6 70 80 2\r\n[KIRO-L2]\r\nRendOption=-x $x\r\nRendColor=blue\r\n"
            "RendLight=top\r\n");
  // Read into a fresh value: what comes back can only come from the file.
  const ToolsetSettings reread = LoadToolsetSettings();
  const WindowRect& shape = reread.windowRects[static_cast<std::size_t>(ToolWindow::kShapeViewer)];
  EXPECT_EQ((std::array<int, 5>{shape.left, shape.top, shape.right, shape.bottom, shape.state}),
            (std::array<int, 5>{5, -6, 70, 80, 2}));
  EXPECT_EQ(reread.RendColor, "blue");
  EXPECT_EQ(reread.RendLight, "top");
}

}  // namespace
