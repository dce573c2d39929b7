// Locating the L1 installation: the stored folder, the guess beside the
// program, and the question for VIREV1.INI as the user sees it.
#include "config/l1installation.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "config/settings.h"
#include "platform/files.h"
#include "platform/sjis.h"
#include "tests/support/scriptedui.h"

namespace {

// Each case writes a settings file and an L1 folder below a temporary root, scripts the user's
// answer where a question is expected, and calls locate(). It then compares four results: the
// returned flag, settings.L1Dir, the bytes of the settings file and the folders in installation.
// The files and the scripted answer have to be in place before locate(), because loading,
// searching and asking all happen inside that one call.
class L1InstallationTest : public ScriptedUiFolderTest {
 protected:
  void SetUp() override {
    ScriptedUiFolderTest::SetUp();
    // The settings file is found beside the program, and the guesses start from the parent of this
    // folder, which is temp.path().
    platform::setProgramPath(temp.file("L2\\ladder"));
  }

  void writeSettings(const std::string& bytes) { temp.write("L2\\rezir2.ini", bytes); }
  std::string settingsFile() { return temp.read("L2\\rezir2.ini"); }
  // Loads the settings and locates the installation, as start-up does.
  bool locate() {
    settings = LoadToolsetSettings();
    // The settings are changed by the call: a newly found folder is put in settings.L1Dir as well
    // as in the file.
    return LocateL1Installation(settings, installation);
  }

  ToolsetSettings settings;
  L1Installation installation;
};

TEST_F(L1InstallationTest, StoredFolderWithTheChooserNeedsNoQuestionAndNoWrite) {
  std::string stored = temp.path() + "KIRO1\\";
  std::string before = "[KIRO-L2]\nL1Dir=" + stored + "\n";
  writeSettings(before);
  // An empty file is enough, since only the chooser's presence counts. The lower-case name here
  // and PIK.EXE in other cases are both found.
  temp.write("KIRO1\\pik.exe", "");
  temp.write("KIRO1\\virev1.ini", "[kiro-l1]\nMechaDir=mechas\nMotionDir=D:\\motion\n");
  ASSERT_TRUE(locate());
  EXPECT_TRUE(script.openFileDialogs().empty());
  EXPECT_EQ(settingsFile(), before);
  EXPECT_EQ(settings.L1Dir, stored);
  // The relative "mechas" is joined to L1Dir, while the value with a drive only gains its final
  // backslash.
  EXPECT_EQ(installation.L1MechaDir, stored + "mechas\\");
  EXPECT_EQ(installation.L1MotionDir, "D:\\motion\\");
}

TEST_F(L1InstallationTest, FirstRunFindsTheVirev1FolderBesideTheProgramsFolder) {
  // There is no L1Dir key, which is what makes this a first run.
  std::string before = "[KIRO-L2]\r\nMechaDir=mecha\r\n";
  writeSettings(before);
  temp.write("VIREV1\\PIK.EXE", "");
  ASSERT_TRUE(locate());
  EXPECT_TRUE(script.openFileDialogs().empty());
  std::string located = temp.path() + "VIREV1\\";
  EXPECT_EQ(settings.L1Dir, located);
  EXPECT_EQ(settingsFile(), before + "L1Dir=" + located + "\r\n");
  // Without VIREV1.INI the folders are the defaults below L1Dir.
  EXPECT_EQ(installation.L1MechaDir, located + "mecha\\");
  EXPECT_EQ(installation.L1MotionDir, located + "motion\\");
}

TEST_F(L1InstallationTest, FirstRunWithoutAVirev1FolderLooksInTheParent) {
  writeSettings("");
  // The chooser lies directly in the parent of L2, so that folder itself becomes L1Dir.
  temp.write("PIK.EXE", "");
  ASSERT_TRUE(locate());
  EXPECT_TRUE(script.openFileDialogs().empty());
  EXPECT_EQ(settings.L1Dir, temp.path());
  EXPECT_EQ(settingsFile(), "[KIRO-L2]\r\nL1Dir=" + temp.path() + "\r\n");
}

TEST_F(L1InstallationTest, FolderWithoutTheChooserAsksForVirev1Ini) {
  std::string stored = temp.path() + "old\\";
  writeSettings("[KIRO-L2]\nL1Dir=" + stored + "\n");
  // The folder holds no chooser, yet the answer is accepted: the user's choice is not tested the
  // way a stored folder is.
  temp.write("new\\VIREV1.INI", "[KIRO-L1]\nMechaDir=\\abs\\mecha\n");
  script.answerOpenFile(temp.file("new\\VIREV1.INI"));
  ASSERT_TRUE(locate());

  std::vector<platform::UiEvent> dialogs = script.openFileDialogs();
  // This has to stop the case on failure, because dialogs[0] is read next.
  ASSERT_EQ(dialogs.size(), 1u) << script.transcript();
  const platform::UiEvent& dialog = dialogs[0];
  EXPECT_EQ(dialog.owner, nullptr);
  EXPECT_EQ(dialog.openFile.Flags, 0x0004u);
  EXPECT_EQ(dialog.openFile.Filter, platform::sjis("初期設定ファイル(*.INI)|*.INI|"));
  EXPECT_EQ(dialog.openFile.CustomFilter, "");
  // The dialog starts in the stored folder although this case never creates it.
  EXPECT_EQ(dialog.openFile.InitialDir, stored);
  EXPECT_EQ(dialog.openFile.DefExt, "");
  EXPECT_EQ(dialog.openFile.FileName, "VIREV1.INI");
  EXPECT_EQ(dialog.openFile.Title, platform::sjis("VIREV1のインストール先にある VIREV1.INI を指定してください"));

  std::string located = temp.path() + "new\\";
  EXPECT_EQ(settings.L1Dir, located);
  EXPECT_EQ(settingsFile(), "[KIRO-L2]\nL1Dir=" + located + "\n");
  // A leading backslash makes the value absolute, so it is not placed below the new folder.
  // MotionDir is missing and falls back to the default there.
  EXPECT_EQ(installation.L1MechaDir, "\\abs\\mecha\\");
  EXPECT_EQ(installation.L1MotionDir, located + "motion\\");
}

TEST_F(L1InstallationTest, FirstRunWithNothingToFindAsksInTheParentFolder) {
  // The chosen name need not exist; only its folder counts.
  script.answerOpenFile(temp.file("elsewhere\\missing.ini"));
  ASSERT_TRUE(locate());
  ASSERT_EQ(script.openFileDialogs().size(), 1u);
  EXPECT_EQ(script.openFileDialogs()[0].openFile.InitialDir, temp.path());
  EXPECT_EQ(settings.L1Dir, temp.path() + "elsewhere\\");
}

TEST_F(L1InstallationTest, CancellingTheQuestionStopsWithoutWriting) {
  std::string before = "[KIRO-L2]\nL1Dir=" + temp.path() + "old\\\n";
  writeSettings(before);
  script.cancelOpenFile();
  EXPECT_FALSE(locate());
  EXPECT_EQ(script.openFileDialogs().size(), 1u);
  EXPECT_EQ(settingsFile(), before);
  // A cancelled question returns false before any folder is filled in, so a caller must test the
  // result before using them.
  EXPECT_EQ(installation.L1MechaDir, "");
  EXPECT_EQ(installation.L1MotionDir, "");
}

TEST_F(L1InstallationTest, AChoiceDifferingOnlyInCaseIsNotSavedAgain) {
  std::string stored = temp.path() + "KIRO1\\";
  std::string before = "[KIRO-L2]\nL1Dir=" + stored + "\n";
  writeSettings(before);
  temp.write("KIRO1\\VIREV1.INI", "[KIRO-L1]\nMotionDir=mot\n");
  // The answer names the stored folder in another case. The comparison ignores case, so neither
  // the file nor the spelling in settings.L1Dir changes.
  script.answerOpenFile(temp.path() + "kiro1\\virev1.ini");
  ASSERT_TRUE(locate());
  EXPECT_EQ(settingsFile(), before);
  EXPECT_EQ(settings.L1Dir, stored);
  EXPECT_EQ(installation.L1MotionDir, stored + "mot\\");
}

TEST_F(L1InstallationTest, ARelativeStoredFolderIsSavedAsTheFolderItNames) {
  std::string cwd = platform::currentDirectory();
  // The relative value is resolved against the current folder, not the program's: KIRO1 lies in
  // the root, while the program is in L2.
  ASSERT_EQ(::chdir(temp.hostPath().c_str()), 0);
  writeSettings("[KIRO-L2]\nL1Dir=KIRO1\\\n");
  temp.write("KIRO1\\PIK.EXE", "");
  bool located = locate();
  // The current folder belongs to the whole process, so it is put back before the assertion on the
  // result can end the case.
  ASSERT_EQ(::chdir(platform::toHostPath(cwd).c_str()), 0);
  ASSERT_TRUE(located);
  EXPECT_TRUE(script.openFileDialogs().empty());
  EXPECT_EQ(settings.L1Dir, temp.path() + "KIRO1\\");
  EXPECT_EQ(settingsFile(), "[KIRO-L2]\nL1Dir=" + temp.path() + "KIRO1\\\n");
}

TEST_F(L1InstallationTest, L1FoldersFollowTheDirectoryRules) {
  const std::string l1Dir = "C:\\KIRO\\";
  EXPECT_EQ(MakeL1DirPath("mecha", l1Dir), "C:\\KIRO\\mecha\\");
  EXPECT_EQ(MakeL1DirPath("m", l1Dir), "C:\\KIRO\\m\\");
  EXPECT_EQ(MakeL1DirPath("D:\\l1\\mecha\\", l1Dir), "D:\\l1\\mecha\\");
  EXPECT_EQ(MakeL1DirPath("\\mecha", l1Dir), "\\mecha\\");
  // An empty value gives the base folder itself, without a second backslash.
  EXPECT_EQ(MakeL1DirPath("", l1Dir), "C:\\KIRO\\");
}

}  // namespace
