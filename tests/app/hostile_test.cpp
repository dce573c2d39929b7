// Hostile input through the motion conversion: a motion whose path is 300
// characters long (refused), a frame file of frames at the top of 32 bits, one
// whose range or whole body is too long to write, and mechas whose names would
// break the L2 file's lines, which the user is told of.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/mechaconversion.h"
#include "app/motionconversion.h"
#include "app/progress.h"
#include "config/l1installation.h"
#include "mecha/mechanic.h"
#include "mecha/modelmemory.h"
#include "mecha/parameter.h"
#include "platform/files.h"
#include "tests/app/appfixture.h"
#include "tests/support/framefiles.h"
#include "tests/support/sourcetree.h"

namespace {

class HostileConversionTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    writeSampleInstallations();
    startRun();
  }

  // Writes VIREV1\motion\relative with the given header range and objects.
  std::string frameFile(const std::string& relative, const std::string& range, const std::string& objects) const {
    temp.write("VIREV1\\motion\\" + relative, "/*\tKIRO-L1 Motion Editor\r\nVersion 1.10(:\r\nFrame: " + range +
                                                  "\r\n" + kCameraAndTarget + objects + ":)*/\r\n");
    return temp.file("VIREV1\\motion\\" + relative);
  }

  ConversionResult convert(const std::string& source) {
    OpenProgressDialog();
    const ConversionOutcome outcome = ConvertMotionFile(run(), MotionTargetPath(run(), source), source);
    CloseProgressDialog();
    return outcome.result;
  }

  std::vector<std::string> messageTexts() const {
    std::vector<std::string> texts;
    for (const platform::UiEvent& box : script.messageBoxes()) texts.push_back(utf8(box.text));
    return texts;
  }
};

TEST_F(HostileConversionTest, AMotionWhosePathIs300CharactersLongIsRefusedLikeAMecha) {
  // A mecha target of this length is refused; a motion's is too, by the same
  // rule, before anything is read, made or written.
  std::string relative;
  while (run().l1().L1MotionDir.size() + relative.size() < 300) relative += std::string(50, 'p') + "\\";
  temp.write("VIREV1\\motion\\" + relative + "SCENE.BMP", "deep thumbnail");
  const std::string source = frameFile(relative + "SCENE.FRM", "0 10",
                                       "Motion: 0\r\n\tMechanic: ROBO.FSC\r\n\tBezier:\r\n\t\t( 0 0 0 )\r\n");
  ASSERT_GT(source.size(), 300u);
  const std::string target = MotionTargetPath(run(), source);
  ASSERT_EQ(target, run().settings().MotionDir + relative + "SCENE.L2M");

  script.answerMessageBox(platform::kIdOk);
  EXPECT_EQ(convert(source), ConversionResult::kRefused);
  EXPECT_EQ(messageTexts(), std::vector<std::string>{"モーションファイルの保存に失敗しました : " +
                                                     utf8(platform::errorText(ENAMETOOLONG))});
  EXPECT_FALSE(platform::fileExists(run().settings().MotionDir + relative.substr(0, 51)));
  EXPECT_FALSE(platform::fileExists(temp.file("L2\\mecha\\ROBO.L2P")));
}

TEST_F(HostileConversionTest, FramesAtTheTopOf32BitsConvertAndARangeTooLongToWriteIsShown) {
  const std::string moving = "Motion: 0\r\n\tMechanic: ROBO.FSC\r\n\tBezier:\r\n\t\t( 0 0 0 ) ( 1 0 0 ) ( 2 0 0 ) ( 3 0 0 )\r\n";
  EXPECT_EQ(convert(frameFile("TOP.FRM", "2147483600 2147483647", moving)), ConversionResult::kWritten);
  EXPECT_TRUE(messageTexts().empty());
  EXPECT_NE(temp.read("L2\\motion\\TOP.L2M").find("#if ( 2147483600 <= fno && fno < 2147483648)"), std::string::npos);

  // The whole 32-bit range: the L2 file of an earlier conversion stays, and
  // the user is told why nothing was written.
  temp.write("L2\\motion\\WHOLE.L2M", "earlier motion");
  script.answerMessageBox(platform::kIdYes);  // overwrite?
  script.answerMessageBox(platform::kIdYes);  // the mecha's overwrite
  script.answerMessageBox(platform::kIdOk);
  EXPECT_EQ(convert(frameFile("WHOLE.FRM", "0 2147483647", moving)), ConversionResult::kFailed);
  ASSERT_EQ(messageTexts().size(), 3u);
  EXPECT_EQ(messageTexts()[2], "モーションファイルの保存に失敗しました : フレーム数 2147483648 が上限 1000000 を超えています");
  EXPECT_EQ(temp.read("L2\\motion\\WHOLE.L2M"), "earlier motion");
}

TEST_F(HostileConversionTest, AFrameFileAskingForMoreThanAFileCanHoldIsRefusedAndShown) {
  // Every range within the frame bound, but ten thousand tables of a million
  // rows (some 680 GB), or a dozen of them: nothing is written, and the user
  // sees why, as for a range too long.
  const std::string moving = "Motion: 0\r\n\tMechanic: NONE\r\n\tFrame: 0 999999\r\n\tBezier:\r\n"
                             "\t\t( 0 0 0 ) ( 100 0 0 ) ( 200 0 0 ) ( 300 0 0 )\r\n";
  struct Case {
    const char* name;
    const char* l2Name;
    int objects;
  } cases[] = {{"WIDE.FRM", "L2\\motion\\WIDE.L2M", 10000}, {"DOZEN.FRM", "L2\\motion\\DOZEN.L2M", 12}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string blocks;
    for (int i = 0; i < c.objects; ++i) blocks += moving;
    const std::string source = frameFile(c.name, "0 999999", blocks);
    temp.write(c.l2Name, "earlier motion");
    script.answerMessageBox(platform::kIdYes);  // overwrite?
    script.answerMessageBox(platform::kIdOk);
    const std::size_t shown = messageTexts().size();
    EXPECT_EQ(convert(source), ConversionResult::kFailed);
    ASSERT_EQ(messageTexts().size(), shown + 2);
    // The system's reason in the program's language, not the C library's English.
    EXPECT_EQ(messageTexts().back(), "モーションファイルの保存に失敗しました : ファイルが大きすぎます");
    EXPECT_EQ(temp.read(c.l2Name), "earlier motion");
  }
}

TEST_F(HostileConversionTest, AMechaWhoseNameWouldBreakTheL2FilesLinesIsRefusedAndShown) {
  // Files of these names, named in the frame file as they are (the quotes
  // keep the blanks in one token): nothing is copied or written.
  struct Case {
    std::string file;
    std::string shown;
  } cases[] = {
      {"'X\r\n#include EVIL\r\nY.FSC'", "'X<0D><0A>#include EVIL<0D><0A>Y.FSC'"},
      {"'TAB\tBED.FSC'", "'TAB<09>BED.FSC'"},
      {"A\"B\"C.FSC", "A\"B\"C.FSC"},
  };
  const std::string robo = temp.read("VIREV1\\mecha\\ROBO.FSC");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    std::filesystem::path host = std::filesystem::path(temp.hostPath()) / "VIREV1/mecha" / c.file;
    { std::ofstream(host, std::ios::binary) << robo; }
    const std::string source = frameFile("NAMED.FRM", "0 10", "Motion: 0\r\n\tMechanic: " + c.file +
                                                                  "\r\n\tBezier:\r\n\t\t( 0 0 0 )\r\n");
    script.answerMessageBox(platform::kIdOk);
    const std::size_t shown = messageTexts().size();
    EXPECT_EQ(convert(source), ConversionResult::kFailed);
    ASSERT_EQ(messageTexts().size(), shown + 1);
    EXPECT_EQ(messageTexts().back(), "メカ名 " + utf8(platform::displayPath(run().l1().L1MechaDir)) + c.shown +
                                         " は制御文字か \" を含むため、L2 のモーションファイルに書けません");
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(temp.hostPath()) / "L2/motion/NAMED.L2M"));
    const std::filesystem::path l2Mecha = std::filesystem::path(temp.hostPath()) / "L2/mecha";
    EXPECT_TRUE(!std::filesystem::exists(l2Mecha) || std::filesystem::is_empty(l2Mecha));
  }
}

TEST_F(HostileConversionTest, MechasPastTheMemoryBudgetAreShownAndNothingIsWritten) {
  std::string blocks;
  for (int i = 0; i < 4; ++i) blocks += "Motion: 0\r\n\tMechanic: ROBO.FSC\r\n\tBezier:\r\n\t\t( 0 0 0 )\r\n";
  const std::string source = frameFile("HEAVY.FRM", "0 10", blocks);
  run().models().memory.setLimit(20000);
  script.answerMessageBox(platform::kIdOk);
  EXPECT_EQ(convert(source), ConversionResult::kRefused);
  ASSERT_EQ(messageTexts().size(), 1u);
  EXPECT_EQ(messageTexts()[0], "モーションファイル " + utf8(platform::displayPath(source)) +
                                   " のメカは 1 GB を超えるメモリを使うため、読み込めませんでした");
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(temp.hostPath()) / "L2/motion/HEAVY.L2M"));
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(temp.hostPath()) / "L2/mecha"));

  // Within the budget the same file converts, and no such message is shown.
  run().models().memory.setLimit(kMaxModelBytes);
  run().models().mechas.clear();
  EXPECT_EQ(convert(source), ConversionResult::kWritten);
  EXPECT_EQ(messageTexts().size(), 1u);
  EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(temp.hostPath()) / "L2/motion/HEAVY.L2M"));
}

// A parameter key of a frame file long enough to stall a quadratic reader:
// refused once it passes the bound, with the bound in the message, and read
// as it always was up to it.
TEST_F(HostileConversionTest, AParameterKeyOfTooManyEntriesIsRefusedAndShown) {
  const auto scene = [this](const std::string& name, int entries) {
    std::string key = "\tParameter:\r\n\t\t0 ( 0 0";
    for (int i = 0; i < entries; ++i) key += " (";
    return frameFile(name, "0 10", "Motion: 0\r\n\tMechanic: ROBO.FSC\r\n\tBezier:\r\n\t\t( 0 0 0 )\r\n" + key +
                                       " )\r\n");
  };
  // Two "(" tokens make an entry.
  const std::string hostile = scene("LONGKEY.FRM", 2 * MechanicParameter::kMaxEntries + 2);
  script.answerMessageBox(platform::kIdOk);
  EXPECT_EQ(convert(hostile), ConversionResult::kRefused);
  EXPECT_EQ(messageTexts(), std::vector<std::string>{"モーションファイル " + utf8(platform::displayPath(hostile)) +
                                                     " のパラメータのキーに 100000 個を超える要素があり、どのメカよりも"
                                                     "多いため、読み込めませんでした"});
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(temp.hostPath()) / "L2/motion/LONGKEY.L2M"));

  EXPECT_EQ(convert(scene("FULLKEY.FRM", 2 * MechanicParameter::kMaxEntries)), ConversionResult::kWritten);
  EXPECT_EQ(messageTexts().size(), 1u);
}

}  // namespace
