// The motion conversion as the user sees it: the choice, the overwrite prompts
// of the motion and its mechas, one copy per mecha file, the motion pointed at
// the L2 copies, the thumbnail, and the failures that are shown.
#include "app/motionconversion.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "app/ladderapp.h"
#include "app/mechaconversion.h"
#include "app/progress.h"
#include "app/startup.h"
#include "mecha/mechanic.h"
#include "motionfile/motionwriter.h"
#include "resources/resources.h"
#include "tests/app/appfixture.h"
#include "tests/support/framefiles.h"
#include "tests/support/sourcetree.h"

namespace {

using platform::UiEvent;

// A still object showing mecha.
std::string object(std::string_view mecha) {
  // The name goes in exactly as given, so a test chooses its case, its subfolder or a full path.
  // NONE stands for an object without a mecha.
  return "Motion: 0\r\n\tMechanic: " + std::string(mecha) + "\r\n\tBezier:\r\n\t\t( 0 0 0 )\r\n";
}

// Counts occurrences that do not overlap, since the search goes on behind each match. part must
// not be empty, or the position would not advance and the loop would not end.
size_t occurrences(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
  return count;
}

// The program in temp\L2, the L1 installation in temp\VIREV1 with the sample
// mechas.
class MotionConversionTest : public AppTest {
 protected:
  // The thumbnail belongs to the default name SCENE.FRM. A frame file written under another name
  // has none unless the test adds it.
  void SetUp() override {
    AppTest::SetUp();
    writeSampleInstallations();
    temp.write("VIREV1\\motion\\SCENE.BMP", "scene thumbnail");
  }

  // Writes VIREV1\motion\name with the objects after camera and target; its program path.
  std::string frameFile(std::string_view objects, std::string_view name = "SCENE.FRM",
                        std::string_view range = "0 10") const {
    // name may contain a subfolder, as in act1\OPENING.FRM. range is the first and the last frame;
    // tests pass a pair such as "5 4" to get a file that the conversion turns down.
    std::string relative = "VIREV1\\motion\\" + std::string(name);
    temp.write(relative, "/*\tKIRO-L1 Motion Editor\r\nVersion 1.10(:\r\nFrame: " + std::string(range) + "\r\n" +
                             kCameraAndTarget + std::string(objects) + ":)*/\r\n");
    return temp.file(relative);
  }

  // Runs the program: button 102, the file chosen, the answers given, then button 2.
  void runConversion(const std::string& source, std::initializer_list<int> answers) {
    // The script has to be complete before RunLadder, and the answers must stand in the order in
    // which the boxes will appear: mecha prompts follow the order of the mechas in the motion.
    script.sendCommand(kCmConvertMotion);
    script.answerOpenFile(source);
    for (int answer : answers) script.answerMessageBox(answer);
    script.sendCommand(2);
    EXPECT_EQ(RunLadder(), 0);
  }

  // ConvertMotionFile in the run of startRun() between the opening and
  // closing of the progress dialog.
  ConversionOutcome convert(const std::string& source) {
    // Unlike runConversion this gives the test the outcome itself. It needs a startRun() before
    // it, and it closes the dialog again so that it can be called several times in one test.
    OpenProgressDialog();
    ConversionOutcome outcome = ConvertMotionFile(run(), MotionTargetPath(run(), source), source);
    CloseProgressDialog();
    return outcome;
  }

  // Every file below folder (relative to temp) with its bytes.
  std::map<std::string, std::string> filesBelow(std::string_view folder) const {
    std::map<std::string, std::string> files;
    // The folder must exist, because the iterator throws for a missing one.
    std::filesystem::path base = platform::toHostPath(temp.file(folder));
    for (const auto& entry : std::filesystem::recursive_directory_iterator(base)) {
      if (!entry.is_regular_file()) continue;
      std::string relative = entry.path().lexically_relative(temp.hostPath()).string();
      // The keys are turned back into program paths with backslashes, the form in which temp.read
      // is given its names here.
      for (char& ch : relative) {
        if (ch == '/') ch = '\\';
      }
      files[relative] = temp.read(relative);
    }
    return files;
  }

  std::vector<std::string> messageTexts() const {
    std::vector<std::string> texts;
    for (const UiEvent& box : script.messageBoxes()) texts.push_back(utf8(box.text));
    return texts;
  }

  const platform::TWindow* progressDialog() const {
    for (const UiEvent& event : events(UiEvent::Kind::WindowCreated)) {
      if (event.resourceId == kProgressDialogResource) return event.window;
    }
    return nullptr;
  }
};

// Five objects name two mecha files. ROBO.FSC and robo.fsc differ just in case and count as one,
// and NONE has no file at all. Each file is copied once, while each object must be pointed at its
// copy.
TEST_F(MotionConversionTest, OneCopyPerMechaFileAndTheMotionRefersToTheL2Copies) {
  std::string source = frameFile(object("ROBO.FSC") + object("NONE") + object("robo.fsc") + object("vehicles\\CAR.FSC") +
                                 object("ROBO.FSC"));
  temp.write("L2\\mecha\\ROBO.L2P", "old robo");
  // Taken after the frame file is written and compared at the end with names and bytes: the
  // conversion may not change, add or remove anything in the L1 installation.
  const auto l1Before = filesBelow("VIREV1");
  // One answer is enough. ROBO.L2P is the one target that exists already; CAR.L2P and the motion
  // are new and bring up no prompt.
  runConversion(source, {platform::kIdYes});

  // The choice of the frame file.
  ASSERT_EQ(script.openFileDialogs().size(), 1u);
  const UiEvent choice = script.openFileDialogs()[0];
  EXPECT_EQ(choice.openFile.Flags, 0x1204u);
  EXPECT_EQ(utf8(choice.openFile.Filter), "KIRO-L1 モーション(*.FRM)|*.FRM|");
  EXPECT_EQ(choice.openFile.InitialDir, temp.file("VIREV1\\motion\\"));
  EXPECT_EQ(choice.openFile.DefExt, "FRM");
  EXPECT_EQ(utf8(choice.openFile.Title), "コンバートするモーションファイルを指定してください");

  // One prompt, for the one L2 mecha that existed, owned by the progress dialog.
  ASSERT_EQ(messageTexts(), std::vector<std::string>{"メカ " + temp.hostPath() +
                                                      "/L2/mecha/ROBO.L2P はすでに存在します。上書きしますか?"});
  EXPECT_EQ(script.messageBoxes()[0].owner, progressDialog());

  EXPECT_EQ(temp.read("L2\\mecha\\ROBO.L2P"), temp.read("VIREV1\\mecha\\ROBO.FSC"));
  EXPECT_EQ(temp.read("L2\\mecha\\vehicles\\CAR.L2P"), temp.read("VIREV1\\mecha\\vehicles\\CAR.FSC"));
  EXPECT_EQ(temp.read("L2\\mecha\\ROBO.BMP"), temp.read("VIREV1\\mecha\\ROBO.BMP"));
  EXPECT_EQ(temp.read("L2\\motion\\SCENE.BMP"), "scene thumbnail");

  std::string motion = temp.read("L2\\motion\\SCENE.L2M");
  // Three is the sum of two objects with ROBO.FSC and one with robo.fsc, all written with the
  // spelling of the common target. The include line further down belongs to the file and not to
  // the object, so it occurs once.
  EXPECT_EQ(occurrences(motion, "\tMechanic: ROBO.L2P\r\n"), 3u) << motion;
  EXPECT_EQ(occurrences(motion, "\tMechanic: vehicles\\CAR.L2P\r\n"), 1u);
  EXPECT_EQ(occurrences(motion, "\tMechanic: NONE\r\n"), 1u);
  EXPECT_EQ(occurrences(motion, "#include \"ROBO.L2P\"\r\n"), 1u);
  EXPECT_EQ(occurrences(motion, ".FSC"), 0u);

  // The progress lines: the motion, then each mecha copied, in list order,
  // then the motion again while its file is written.
  std::vector<std::string> lines;
  for (const UiEvent& event : events(UiEvent::Kind::TextSet)) {
    if (event.window == progressDialog()) lines.push_back(utf8(event.text));
  }
  // Each step sets a heading, the target and the source. With the motion, two mechas and the
  // motion again that makes twelve lines; a second copy of ROBO would add three more.
  EXPECT_EQ(lines, (std::vector<std::string>{"モーションファイルのコンバート中", "SCENE.L2M", "SCENE.FRM",
                                             "メカファイルのコンバート中", "ROBO.L2P", "ROBO.FSC",
                                             "メカファイルのコンバート中", "vehicles/CAR.L2P", "vehicles/CAR.FSC",
                                             "モーションファイルのコンバート中", "SCENE.L2M", "SCENE.FRM"}));
  EXPECT_EQ(filesBelow("VIREV1"), l1Before);
}

// The arm outside matches no L1 prefix and is mapped by its file name alone, so both sources lead
// to L2\mecha\ARM.L2P. The first one in the motion is copied and the second must not replace it.
TEST_F(MotionConversionTest, TwoMechaFilesWithOneL2TargetAreCopiedOnceAndBothReferToIt) {
  // An arm outside the installation has the same L2 target as the installation's own.
  std::filesystem::create_directories(std::filesystem::path(temp.hostPath()) / "outside");
  // The added comment makes the two arms differ in their bytes, so the check of ARM.L2P can tell
  // which of them was copied.
  temp.write("outside\\ARM.FSC", temp.read("VIREV1\\mecha\\ARM.FSC") + "/* another arm */\r\n");
  temp.write("outside\\ARM.SUF", temp.read("VIREV1\\mecha\\ARM.SUF"));
  std::string source = frameFile(object("ARM.FSC") + object(temp.file("outside\\ARM.FSC")));
  // No answers are queued. The ARM.L2P that exists when the second arm comes up was made by this
  // same conversion, and the user is not asked about it.
  runConversion(source, {});

  EXPECT_TRUE(script.messageBoxes().empty()) << script.transcript();
  EXPECT_EQ(temp.read("L2\\mecha\\ARM.L2P"), temp.read("VIREV1\\mecha\\ARM.FSC"));
  std::string motion = temp.read("L2\\motion\\SCENE.L2M");
  EXPECT_EQ(occurrences(motion, "\tMechanic: ARM.L2P\r\n"), 2u) << motion;
  EXPECT_EQ(occurrences(motion, "outside"), 0u);
}

TEST_F(MotionConversionTest, NoAtAMechaPromptKeepsTheL2FileAndTheMotionStillRefersToIt) {
  temp.write("L2\\mecha\\vehicles\\CAR.L2P", "kept car");
  // One answer serves both objects, because CAR.FSC and car.fsc are the same file. No means that
  // the L2 file is kept as it is, not that the mecha is left out, so the conversion continues and
  // both objects refer to CAR.L2P.
  runConversion(frameFile(object("vehicles\\CAR.FSC") + object("vehicles\\car.fsc")), {platform::kIdNo});
  EXPECT_EQ(script.messageBoxes().size(), 1u);
  EXPECT_EQ(temp.read("L2\\mecha\\vehicles\\CAR.L2P"), "kept car");
  EXPECT_EQ(occurrences(temp.read("L2\\motion\\SCENE.L2M"), "\tMechanic: vehicles\\CAR.L2P\r\n"), 2u);
}

// Each prompt is followed by its copy before the next one is shown. Yes for ROBO has therefore
// taken effect when CAR is cancelled, and it is not undone. ARM is not asked about any more. The
// motion is written after its mechas, so a cancel leaves neither the motion nor its thumbnail.
TEST_F(MotionConversionTest, CancelAtTheSecondOfThreeMechaPromptsKeepsTheFirstCopyAndWritesNoMotion) {
  temp.write("L2\\mecha\\ROBO.L2P", "old robo");
  temp.write("L2\\mecha\\vehicles\\CAR.L2P", "old car");
  temp.write("L2\\mecha\\ARM.L2P", "old arm");
  runConversion(frameFile(object("ROBO.FSC") + object("vehicles\\CAR.FSC") + object("ARM.FSC")),
                {platform::kIdYes, platform::kIdCancel});

  EXPECT_EQ(script.messageBoxes().size(), 2u);
  EXPECT_EQ(temp.read("L2\\mecha\\ROBO.L2P"), temp.read("VIREV1\\mecha\\ROBO.FSC"));
  EXPECT_EQ(temp.read("L2\\mecha\\vehicles\\CAR.L2P"), "old car");
  EXPECT_EQ(temp.read("L2\\mecha\\ARM.L2P"), "old arm");
  EXPECT_FALSE(platform::fileExists(temp.file("L2\\motion\\SCENE.L2M")));
  EXPECT_FALSE(platform::fileExists(temp.file("L2\\motion\\SCENE.BMP")));
  // The progress dialog is gone again.
  bool closed = false;
  // The dialog has to be destroyed on the cancelled path too, not just after a finished
  // conversion.
  for (const UiEvent& event : events(UiEvent::Kind::WindowDestroyed)) closed = closed || event.window == progressDialog();
  EXPECT_TRUE(closed) << script.transcript();
}

TEST_F(MotionConversionTest, AFrameFileThatCannotBeUsedIsReportedAndNothingIsWritten) {
  // The first frame, 5, lies behind the last, 4, which makes the file unusable.
  std::string source = frameFile("", "BROKEN.FRM", "5 4");
  runConversion(source, {platform::kIdOk});
  ASSERT_EQ(script.messageBoxes().size(), 1u);
  const UiEvent box = script.messageBoxes()[0];
  EXPECT_EQ(utf8(box.text), "モーションファイル " + temp.hostPath() + "/VIREV1/motion/BROKEN.FRM を読み込めませんでした");
  EXPECT_EQ(box.caption, kApplicationName);
  EXPECT_EQ(box.type, platform::kMbOk | platform::kMbIconExclamation);
  EXPECT_EQ(box.owner, progressDialog());
  EXPECT_FALSE(platform::fileExists(temp.file("L2\\motion\\BROKEN.L2M")));
  EXPECT_FALSE(platform::fileExists(temp.file("L2\\motion\\BROKEN.BMP")));
}

TEST_F(MotionConversionTest, AFailedWriteKeepsTheOldL2MotionAndShowsWhy) {
  startRun();
  std::string source = frameFile(object("NONE"));
  temp.write("L2\\motion\\SCENE.L2M", "old motion");
  script.answerMessageBox(platform::kIdYes);
  script.answerMessageBox(platform::kIdOk);
  // Failing at the third write lets the first two succeed, so the error comes in the middle of the
  // output. The object without a mecha keeps mecha copies out of this conversion.
  platform::failWriteAt(3);
  const ConversionOutcome outcome = convert(source);
  EXPECT_EQ(outcome.result, ConversionResult::kFailed);
  platform::failWriteAt(0);

  ASSERT_EQ(script.messageBoxes().size(), 2u);
  const UiEvent box = script.messageBoxes()[1];
  EXPECT_EQ(box.text, std::string(platform::sjis("モーションファイルの保存に失敗しました : ")) + platform::errorText(EIO));
  // The outcome carries the same text that the user saw, in the encoding of the box.
  EXPECT_EQ(box.text, outcome.reason);
  EXPECT_EQ(box.caption, kApplicationName);
  EXPECT_EQ(box.type, platform::kMbOk | platform::kMbIconExclamation);
  EXPECT_EQ(temp.read("L2\\motion\\SCENE.L2M"), "old motion");
  EXPECT_FALSE(platform::fileExists(temp.file("L2\\motion\\SCENE.BMP")));
  // The old motion must be the one file in the folder: a partly written new one may not stay
  // behind under another name.
  EXPECT_EQ(filesBelow("L2\\motion").size(), 1u);
}

// Yes comes last because it replaces the old motion, which is written just once before the loop.
// No and Cancel must leave the state as they found it, or the next round would not start with a
// prompt.
TEST_F(MotionConversionTest, TheMotionsOverwritePromptDecides) {
  startRun();
  std::string source = frameFile(object("ROBO.FSC"));
  temp.write("L2\\motion\\SCENE.L2M", "old motion");
  struct Case {
    int answer;
    ConversionResult result;
    bool written;
  } cases[] = {{platform::kIdCancel, ConversionResult::kCancelled, false},
               {platform::kIdNo, ConversionResult::kKept, false},
               {platform::kIdYes, ConversionResult::kWritten, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    script.reset();
    script.answerMessageBox(c.answer);
    EXPECT_EQ(convert(source).result, c.result);
    ASSERT_EQ(script.messageBoxes().size(), 1u);
    const UiEvent box = script.messageBoxes()[0];
    EXPECT_EQ(utf8(box.text), "モーション " + temp.hostPath() + "/L2/motion/SCENE.L2M はすでに存在します。上書きしますか?");
    EXPECT_EQ(box.type, platform::kMbYesNoCancel);
    EXPECT_EQ(box.caption, kApplicationName);
    // Nothing is read, copied or written before the answer is Yes.
    EXPECT_EQ(run().models().mechas.size(), c.written ? 2u : 0u);
    EXPECT_EQ(platform::fileExists(temp.file("L2\\mecha\\ROBO.L2P")), c.written);
    EXPECT_EQ(temp.read("L2\\motion\\SCENE.L2M") == "old motion", !c.written);
  }
}

// Each conversion has its own file name, so no motion target exists beforehand and the queued
// answers go to the box meant: the OK to the message about the negative first frame, the Cancel to
// the prompt for ROBO.L2P. That Cancel at a mecha becomes the result of the whole motion.
TEST_F(MotionConversionTest, ResultsOfTheDriver) {
  startRun();
  EXPECT_EQ(convert(frameFile(object("NONE"), "A.FRM")).result, ConversionResult::kWritten);
  EXPECT_TRUE(platform::fileExists(temp.file("L2\\motion\\A.L2M")));
  EXPECT_FALSE(platform::fileExists(temp.file("L2\\motion\\A.BMP")));  // no thumbnail: no complaint
  script.answerMessageBox(platform::kIdOk);
  EXPECT_EQ(convert(frameFile("", "B.FRM", "-1 3")).result, ConversionResult::kRefused);
  temp.write("L2\\mecha\\ROBO.L2P", "old robo");
  script.answerMessageBox(platform::kIdCancel);
  EXPECT_EQ(convert(frameFile(object("ROBO.FSC"), "C.FRM")).result, ConversionResult::kCancelled);
  EXPECT_FALSE(platform::fileExists(temp.file("L2\\motion\\C.L2M")));
}

// The place below the L1 motion folder is kept, so act1 has to be created under L2\motion. The
// thumbnail goes to the same subfolder beside the motion.
TEST_F(MotionConversionTest, AMotionInASubfolderGoesToTheSameSubfolderOfTheL2MotionFolder) {
  std::string source = frameFile(object("NONE"), "act1\\OPENING.FRM");
  temp.write("VIREV1\\motion\\act1\\OPENING.BMP", "opening thumbnail");
  runConversion(source, {});
  EXPECT_TRUE(platform::fileExists(temp.file("L2\\motion\\act1\\OPENING.L2M")));
  EXPECT_EQ(temp.read("L2\\motion\\act1\\OPENING.BMP"), "opening thumbnail");
}

}  // namespace
