// What the installed program remembers of its L2 folder: only a start that
// got as far as the main window stores the folder named or pointed to; a
// start cancelled at the L1 question leaves ladder.ini as it was.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <optional>
#include <string>

#include "app/startup.h"
#include "platform/files.h"
#include "tests/app/appfixture.h"

namespace {

// The installed program is temp\bin\ladder, its marker temp\share\ladder\installed;
// the user's configuration is temp\config; the L2 installation temp\L2, whose
// settings name no L1 folder, with no L1 installation beside it: the start
// asks for VIREV1.INI.
class StartupMemoryTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    if (const char* old = std::getenv("XDG_CONFIG_HOME")) oldConfigHome_ = old;
    ::setenv("XDG_CONFIG_HOME", (temp.hostPath() + "/config").c_str(), 1);
    platform::setProgramPath(temp.file("bin\\ladder"));
    temp.write("bin\\.keep", "");
    temp.write("share\\ladder\\installed", "");
    writeSettings("");
    temp.write("other\\rezir2.ini", "");
  }
  void TearDown() override {
    if (oldConfigHome_) {
      ::setenv("XDG_CONFIG_HOME", oldConfigHome_->c_str(), 1);
    } else {
      ::unsetenv("XDG_CONFIG_HOME");
    }
    AppTest::TearDown();
  }

  std::string rememberedFile() const {
    return platform::fileExists(temp.file("config\\ladder\\ladder.ini")) ? temp.read("config\\ladder\\ladder.ini")
                                                                        : "(none)";
  }
  std::string rememberedLine(const std::string& relativeFolder) const {
    return "[ladder]\nL2Dir=" + temp.hostPath() + "/" + relativeFolder + "\n";
  }

 private:
  std::optional<std::string> oldConfigHome_;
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
