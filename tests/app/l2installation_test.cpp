// The L2 installation at start-up: the program's own folder when it holds
// rezir2.ini or was not installed; for the installed program the folder named,
// remembered or asked for, remembered in the user's configuration, and
// everything the program finds beside its folder found beside that one.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <optional>
#include <string>

#include "app/startup.h"
#include "config/l2installation.h"
#include "platform/files.h"
#include "tests/app/appfixture.h"

namespace {

using platform::UiEvent;

// The installed program is temp\bin\ladder, its marker temp\share\ladder\installed;
// the user's configuration is temp\config; the L2 installation temp\L2.
class L2InstallationTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    if (const char* old = std::getenv("XDG_CONFIG_HOME")) oldConfigHome_ = old;
    ::setenv("XDG_CONFIG_HOME", (temp.hostPath() + "/config").c_str(), 1);
    platform::setProgramPath(temp.file("bin\\ladder"));
    temp.write("bin\\.keep", "");
    temp.write("share\\ladder\\installed", "");
    writeSettings("");
    writeL1Installation("VIREV1");
  }
  void TearDown() override {
    if (oldConfigHome_) {
      ::setenv("XDG_CONFIG_HOME", oldConfigHome_->c_str(), 1);
    } else {
      ::unsetenv("XDG_CONFIG_HOME");
    }
    AppTest::TearDown();
  }

  void remember(const std::string& hostFolder) const {
    // Written by hand: a comment line the program itself never writes.
    temp.write("config\\ladder\\ladder.ini", "; the L2 folder\n[ladder]\nL2Dir=" + hostFolder + "\n");
  }
  std::string remembered() const { return temp.read("config\\ladder\\ladder.ini"); }
  std::string rememberedLine(const std::string& relativeFolder) const {
    return "[ladder]\nL2Dir=" + temp.hostPath() + "/" + relativeFolder + "\n";
  }
  // The program's own folder holds nothing but what the test put there.
  std::vector<std::string> binFolder() const {
    std::vector<std::string> names;
    for (const platform::DirectoryEntry& entry : platform::listDirectory(temp.file("bin"))) names.push_back(entry.name);
    return names;
  }

 private:
  std::optional<std::string> oldConfigHome_;
};

TEST_F(L2InstallationTest, TheFolderOfARunIsNamedRememberedOrBesideTheProgram) {
  enum class Remembered { kNone, kL2, kOther };
  struct Case {
    const char* description;
    bool installed;
    bool settingsBesideProgram;
    Remembered remembered;
    const char* named;            // relative to temp, or null
    const char* used;             // the L2 folder of the run, relative to temp
    const char* mechaDir;         // its MechaDir
    const char* rememberedAfter;  // rewritten to this folder; null: the file as it was
  };
  const Case cases[] = {
      {"remembered", true, false, Remembered::kL2, nullptr, "L2\\", "L2\\mecha\\", nullptr},
      {"named, none remembered", true, false, Remembered::kNone, "L2", "L2\\", "L2\\mecha\\", "L2"},
      {"named over the remembered", true, false, Remembered::kOther, "L2", "L2\\", "L2\\mecha\\", "L2"},
      {"named as remembered", true, false, Remembered::kL2, "L2\\", "L2\\", "L2\\mecha\\", nullptr},
      {"rezir2.ini beside the installed program", true, true, Remembered::kOther, nullptr, "bin\\", "bin\\", nullptr},
      {"a copied program without rezir2.ini", false, false, Remembered::kOther, nullptr, "bin\\", "bin\\", nullptr},
      {"a copied program named a folder", false, false, Remembered::kNone, "L2", "L2\\", "L2\\mecha\\", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.description);
    startFreshProcess();
    platform::setProgramPath(temp.file("bin\\ladder"));
    platform::deleteFile(temp.file("config\\ladder\\ladder.ini"));
    platform::deleteFile(temp.file("bin\\rezir2.ini"));
    platform::deleteFile(temp.file("share\\ladder\\installed"));
    temp.write("other\\rezir2.ini", "");
    if (c.installed) temp.write("share\\ladder\\installed", "");
    if (c.settingsBesideProgram) temp.write("bin\\rezir2.ini", "[KIRO-L2]\r\nL1Dir=" + temp.file("VIREV1\\") + "\r\n");
    if (c.remembered == Remembered::kL2) remember(temp.hostPath() + "/L2");
    if (c.remembered == Remembered::kOther) remember(temp.hostPath() + "/other");
    const std::string before = remembered();
    script.sendCommand(2);

    const std::optional<std::string> named =
        c.named != nullptr ? std::optional<std::string>(temp.file(c.named)) : std::nullopt;
    EXPECT_EQ(RunLadder(named), 0) << script.transcript();

    EXPECT_TRUE(script.openFileDialogs().empty()) << script.transcript();
    EXPECT_TRUE(script.messageBoxes().empty()) << script.transcript();
    ASSERT_TRUE(dialogRun());
    EXPECT_EQ(dialogRun()->settings.ProgramDir, temp.file(c.used));
    EXPECT_EQ(dialogRun()->settings.MechaDir, temp.file(c.mechaDir));
    // The L1 installation is found beside the L2 folder either way.
    EXPECT_EQ(dialogRun()->l1.L1MechaDir, temp.file("VIREV1\\mecha\\"));
    EXPECT_EQ(remembered(), c.rememberedAfter != nullptr ? rememberedLine(c.rememberedAfter) : before);
  }
}

TEST_F(L2InstallationTest, WithNoneRememberedTheUserPointsToRezir2IniAndItsFolderIsRememberedAndUsed) {
  temp.write("elsewhere\\notes.ini", "");
  // A file in a folder without rezir2.ini is refused with a word, then the right one is chosen.
  script.answerOpenFile(temp.file("elsewhere\\notes.ini"));
  script.answerMessageBox(platform::kIdOk);
  script.answerOpenFile(temp.file("L2\\rezir2.ini"));
  script.sendCommand(2);

  EXPECT_EQ(RunLadder(), 0);

  ASSERT_EQ(script.openFileDialogs().size(), 2u) << script.transcript();
  const UiEvent first = script.openFileDialogs()[0];
  EXPECT_EQ(first.owner, nullptr);
  EXPECT_EQ(first.openFile.FileName, "rezir2.ini");
  EXPECT_EQ(utf8(first.openFile.Title), "KIRO-L2のインストール先にある rezir2.ini を指定してください");
  EXPECT_EQ(utf8(first.openFile.Filter), "初期設定ファイル(*.INI)|*.INI|");
  ASSERT_EQ(script.messageBoxes().size(), 1u);
  EXPECT_EQ(utf8(script.messageBoxes()[0].text), temp.hostPath() + "/elsewhere/ に rezir2.ini がありません");
  EXPECT_EQ(script.openFileDialogs()[1].openFile.InitialDir, temp.file("elsewhere\\"));

  EXPECT_EQ(remembered(), rememberedLine("L2"));
  ASSERT_TRUE(dialogRun());
  EXPECT_EQ(dialogRun()->settings.ProgramDir, temp.file("L2\\"));
  // The first start stores L1Dir in the L2 folder's settings, nothing in the program's folder.
  EXPECT_NE(temp.read("L2\\rezir2.ini").find("L1Dir=" + temp.file("VIREV1\\") + "\r\n"), std::string::npos);
  EXPECT_EQ(binFolder(), std::vector<std::string>{".keep"});
}

TEST_F(L2InstallationTest, AStaleRememberedFolderIsAskedForAgainStartingThere) {
  temp.write("moved\\.keep", "");
  remember(temp.hostPath() + "/moved");
  script.answerOpenFile(temp.file("L2\\rezir2.ini"));
  script.sendCommand(2);

  EXPECT_EQ(RunLadder(), 0);

  ASSERT_EQ(script.openFileDialogs().size(), 1u) << script.transcript();
  EXPECT_EQ(script.openFileDialogs()[0].openFile.InitialDir, temp.file("moved\\"));
  EXPECT_EQ(remembered(), rememberedLine("L2"));
}

TEST_F(L2InstallationTest, CancellingTheL2QuestionEndsBeforeAnyWindowAndWritesNothing) {
  const std::string settingsBefore = temp.read("L2\\rezir2.ini");
  script.cancelOpenFile();

  EXPECT_EQ(RunLadder(), kExitStartupCancelled);

  EXPECT_EQ(script.openFileDialogs().size(), 1u);
  EXPECT_TRUE(events(UiEvent::Kind::WindowCreated).empty()) << script.transcript();
  EXPECT_TRUE(script.messageBoxes().empty()) << script.transcript();
  EXPECT_FALSE(platform::fileExists(temp.file("config"))) << "nothing is remembered";
  EXPECT_EQ(temp.read("L2\\rezir2.ini"), settingsBefore);
  EXPECT_EQ(binFolder(), std::vector<std::string>{".keep"});
}

TEST_F(L2InstallationTest, AFolderThatCannotBeRememberedIsUsedAndTheUserToldWhy) {
  // The configuration folder cannot be made: a file stands where it would be.
  temp.write("config", "a file");
  script.answerOpenFile(temp.file("L2\\rezir2.ini"));
  script.answerMessageBox(platform::kIdOk);
  script.sendCommand(2);

  EXPECT_EQ(RunLadder(), 0);

  ASSERT_EQ(script.messageBoxes().size(), 1u) << script.transcript();
  EXPECT_EQ(utf8(script.messageBoxes()[0].text).rfind("設定を保存できませんでした : ", 0), 0u);
  ASSERT_TRUE(dialogRun());
  EXPECT_EQ(dialogRun()->settings.ProgramDir, temp.file("L2\\"));
  EXPECT_EQ(temp.read("config"), "a file");
}

// What the installed program remembers of its L2 folder: only a start that
// got as far as the main window stores the folder named or pointed to; a
// start cancelled at the L1 question leaves ladder.ini as it was. Here the
// L2 settings name no L1 folder and none stands beside L2: the start asks for
// VIREV1.INI.
class StartupMemoryTest : public L2InstallationTest {
 protected:
  void SetUp() override {
    L2InstallationTest::SetUp();
    std::filesystem::remove_all(std::filesystem::path(temp.hostPath()) / "VIREV1");
    temp.write("other\\rezir2.ini", "");
  }

  std::string rememberedFile() const {
    return platform::fileExists(temp.file("config\\ladder\\ladder.ini")) ? temp.read("config\\ladder\\ladder.ini")
                                                                        : "(none)";
  }
};

TEST_F(StartupMemoryTest, TheL2FolderIsRememberedOnlyWhenTheStartSucceeds) {
  struct Case {
    const char* description;
    const char* rememberedBefore;  // relative to temp, or null for no file
    bool named;                    // --l2 temp\L2; else the user points to temp\L2\rezir2.ini
    bool l1Answered;               // the L1 question answered, else cancelled
    const char* rememberedAfter;   // relative to temp; null: the file as it was
  };
  const Case cases[] = {
      {"named over another, L1 cancelled", "other", true, false, nullptr},
      {"named, none remembered, L1 cancelled", nullptr, true, false, nullptr},
      {"pointed to, none remembered, L1 cancelled", nullptr, false, false, nullptr},
      {"named over another, L1 answered", "other", true, true, "L2"},
      {"pointed to, none remembered, L1 answered", nullptr, false, true, "L2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.description);
    startFreshProcess();
    platform::setProgramPath(temp.file("bin\\ladder"));
    platform::deleteFile(temp.file("config\\ladder\\ladder.ini"));
    platform::deleteFile(temp.file("L1\\VIREV1.INI"));
    writeSettings("");
    if (c.rememberedBefore != nullptr) {
      temp.write("config\\ladder\\ladder.ini", rememberedLine(c.rememberedBefore));
    }
    const std::string before = rememberedFile();
    if (!c.named) script.answerOpenFile(temp.file("L2\\rezir2.ini"));
    if (c.l1Answered) {
      writeL1Installation("L1");
      script.answerOpenFile(temp.file("L1\\VIREV1.INI"));
      script.sendCommand(2);
    } else {
      script.cancelOpenFile();
    }

    const std::optional<std::string> named = c.named ? std::optional<std::string>(temp.file("L2")) : std::nullopt;
    EXPECT_EQ(RunLadder(named), c.l1Answered ? 0 : kExitStartupCancelled) << script.transcript();

    EXPECT_TRUE(script.messageBoxes().empty()) << script.transcript();
    EXPECT_EQ(rememberedFile(), c.rememberedAfter != nullptr ? rememberedLine(c.rememberedAfter) : before);
    if (c.l1Answered) {
      ASSERT_TRUE(dialogRun());
      EXPECT_EQ(dialogRun()->settings.ProgramDir, temp.file("L2\\"));
    }
  }
}

// A folder that cannot be stored is still told, once, and only for a start
// that went on: after the L1 question, before the main window.
TEST_F(StartupMemoryTest, AFolderThatCannotBeRememberedIsToldAfterTheL1Question) {
  temp.write("config", "a file");
  writeL1Installation("L1");
  script.answerOpenFile(temp.file("L1\\VIREV1.INI"));
  script.answerMessageBox(platform::kIdOk);
  script.sendCommand(2);

  EXPECT_EQ(RunLadder(temp.file("L2")), 0);

  ASSERT_EQ(script.openFileDialogs().size(), 1u) << script.transcript();
  ASSERT_EQ(script.messageBoxes().size(), 1u) << script.transcript();
  EXPECT_EQ(utf8(script.messageBoxes()[0].text).rfind("設定を保存できませんでした : ", 0), 0u);
  const auto& all = script.events();
  const auto at = [&](platform::UiEvent::Kind kind) {
    for (std::size_t i = 0; i < all.size(); ++i) {
      if (all[i].kind == kind) return i;
    }
    return all.size();
  };
  EXPECT_LT(at(platform::UiEvent::Kind::OpenFileDialog), at(platform::UiEvent::Kind::MessageBox));
  EXPECT_LT(at(platform::UiEvent::Kind::MessageBox), at(platform::UiEvent::Kind::WindowCreated));
  EXPECT_EQ(temp.read("config"), "a file");
}

}  // namespace
