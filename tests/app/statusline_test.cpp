// The main window's status line after a conversion: what was written (the L2
// file and its size), kept or could not be written, with no box of its own;
// and the console's copy of it just before the menu.
#include "app/statusline.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "app/ladderapp.h"
#include "app/startup.h"
#include "platform/consolebackend.h"
#include "platform/uibackend.h"
#include "resources/resources.h"
#include "tests/app/appfixture.h"
#include "tests/support/framefiles.h"
#include "tests/support/sourcetree.h"

namespace {

using platform::UiEvent;

class StatusLineTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    writeSampleInstallations();
  }

  std::string motionSource(std::string_view body) const {
    temp.write("VIREV1\\motion\\SCENE.FRM", std::string(body));
    return temp.file("VIREV1\\motion\\SCENE.FRM");
  }

  // The texts the main window's status line was given, in order.
  std::vector<std::string> statusTexts() const {
    std::vector<std::string> texts;
    for (const UiEvent& event : events(UiEvent::Kind::TextSet)) {
      if (event.controlId == kMainStatusLineId) texts.push_back(utf8(event.text));
    }
    return texts;
  }

  // The tips the status line was given, in order.
  std::vector<std::string> statusTips() const {
    std::vector<std::string> tips;
    for (const UiEvent& event : events(UiEvent::Kind::TipSet)) {
      if (event.controlId == kMainStatusLineId) tips.push_back(utf8(event.text));
    }
    return tips;
  }

  std::uintmax_t sizeOf(std::string_view relative) const {
    return std::filesystem::file_size(std::filesystem::path(temp.hostPath()) / std::string(relative));
  }
};

const std::string kStillMotion = "/*\tKIRO-L1 Motion Editor\r\nVersion 1.10(:\r\nFrame: 0 10\r\n" +
                                 std::string(kCameraAndTarget) +
                                 "Motion: 0\r\n\tMechanic: ROBO.FSC\r\n\tBezier:\r\n\t\t( 0 0 0 )\r\n:)*/\r\n";

TEST_F(StatusLineTest, TheLineTellsWhatTheMotionConversionWroteKeptOrCouldNotWrite) {
  const struct {
    const char* name;
    std::string frameFile;
    const char* existing;  // the L2 motion there before, or null
    std::vector<int> answers;
    const char* expected;  // %s: the size of the written file
    std::size_t boxes;     // message boxes the conversion showed
    const char* tip;       // the line's tip: the preview it offers, or none
  } cases[] = {
      {"written", kStillMotion, nullptr, {}, "モーション SCENE.L2M を書き込みました (%s バイト)", 0,
       "ダブルクリックでモーションをプレビューします"},
      {"kept at No", kStillMotion, "old motion", {platform::kIdNo}, "モーション SCENE.L2M はそのままです", 1, ""},
      {"cancelled", kStillMotion, "old motion", {platform::kIdCancel}, "モーション SCENE.L2M のコンバートを中止しました", 1,
       ""},
      {"unreadable", "not a frame file", nullptr, {platform::kIdOk}, "モーション SCENE.L2M を書き込めませんでした", 1, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    script.reset();
    std::filesystem::remove(std::filesystem::path(temp.hostPath()) / "L2/motion/SCENE.L2M");
    if (c.existing != nullptr) temp.write("L2\\motion\\SCENE.L2M", c.existing);
    const std::string source = motionSource(c.frameFile);
    script.sendCommand(kCmConvertMotion);
    script.answerOpenFile(source);
    for (int answer : c.answers) script.answerMessageBox(answer);
    script.sendCommand(2);
    EXPECT_EQ(RunLadder(), 0);

    std::string expected = c.expected;
    if (const std::size_t at = expected.find("%s"); at != std::string::npos)
      expected.replace(at, 2, std::to_string(sizeOf("L2/motion/SCENE.L2M")));
    EXPECT_EQ(statusTexts(), std::vector<std::string>{expected});
    EXPECT_EQ(statusTips(), std::vector<std::string>{c.tip});
    // The line is the only word of a conversion that went well: no box.
    EXPECT_EQ(script.messageBoxes().size(), c.boxes);
    if (c.existing != nullptr) {
      EXPECT_EQ(temp.read("L2\\motion\\SCENE.L2M"), c.existing);
    }
  }
}

TEST_F(StatusLineTest, AMechaWrittenIsToldWithItsSizeAndAFailedOneAsNotWritten) {
  script.sendCommand(kCmConvertMecha);
  script.answerOpenFile(temp.file("VIREV1\\mecha\\vehicles\\CAR.FSC"));
  // A folder where the L2 file would go: the copy fails.
  std::filesystem::create_directories(std::filesystem::path(temp.hostPath()) / "L2/mecha/ROBO.L2P");
  script.sendCommand(kCmConvertMecha);
  script.answerOpenFile(temp.file("VIREV1\\mecha\\ROBO.FSC"));
  script.answerMessageBox(platform::kIdYes);  // replace what is there
  script.answerMessageBox(platform::kIdOk);   // the failure
  script.sendCommand(2);
  EXPECT_EQ(RunLadder(), 0);

  const std::string written = "メカ vehicles/CAR.L2P を書き込みました (" +
                              std::to_string(sizeOf("L2/mecha/vehicles/CAR.L2P")) + " バイト)";
  EXPECT_EQ(statusTexts(), (std::vector<std::string>{written, "メカ ROBO.L2P を書き込めませんでした"}));
  // A mecha has no preview to offer.
  EXPECT_EQ(statusTips(), (std::vector<std::string>{"", ""}));
}

TEST_F(StatusLineTest, TheConsolePrintsTheLineJustBeforeTheMenu) {
  const std::string source = motionSource(kStillMotion);
  std::istringstream input("2\n" + platform::toHostPath(source) + "\n3\n");
  std::ostringstream output;
  platform::ConsoleBackend console(input, output);
  platform::setUiBackend(&console);
  const int status = RunLadder();
  platform::setUiBackend(&script);
  EXPECT_EQ(status, 0);

  const std::string line = "モーション SCENE.L2M を書き込みました (" +
                           std::to_string(sizeOf("L2/motion/SCENE.L2M")) + " バイト)\n";
  const std::string printed = output.str();
  // Before the first conversion the menu stands alone; after it the line
  // comes first, then the caption and the buttons.
  const std::size_t first = printed.find("KIRO-L1 to L2 Converter\n");
  ASSERT_NE(first, std::string::npos) << printed;
  EXPECT_EQ(printed.find(line), printed.rfind(line)) << printed;
  const std::size_t told = printed.find(line);
  ASSERT_NE(told, std::string::npos) << printed;
  EXPECT_LT(first, told);
  EXPECT_EQ(printed.compare(told + line.size(), 24, "KIRO-L1 to L2 Converter\n"), 0) << printed;
}

}  // namespace
