// The mecha conversion: L1-to-L2 path mapping, target folders, the copy with
// its overwrite prompt and failure message, and the command as the user sees
// it from the main window.
#include "app/mechaconversion.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "app/ladderapp.h"
#include "app/motionconversion.h"
#include "app/progress.h"
#include "app/startup.h"
#include "resources/resources.h"
#include "tests/app/appfixture.h"

namespace {

using platform::UiEvent;

// The L1 mecha and motion folders both lie inside L1Dir, so a source in one of them starts with
// two known prefixes. The tests built on this fixture fix which of them wins. They compare strings
// and write no files, so the folders named here need not exist.
class MechaPathTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    settings.L1Dir = "C:\\KIRO\\L1\\";
    settings.MechaDir = "D:\\L2\\mecha\\";
    settings.MotionDir = "D:\\L2\\motion\\";
    l1.L1MechaDir = "C:\\KIRO\\L1\\MECHA\\";
    l1.L1MotionDir = "C:\\KIRO\\L1\\MOTION\\";
    // The mapping functions take their folders from the run, so a test that changes settings or l1
    // has to start another run, as the end of the next test does.
    startRun(settings, l1);
  }

  ToolsetSettings settings;
  L1Installation l1;
};

// The longer prefix decides. C:\KIRO\L1\MECHA\robots\a.FSC loses the L1 mecha folder and keeps
// robots\a, while C:\KIRO\L1\sample\b.fsc matches just L1Dir and keeps sample\b. Trying L1Dir
// first would turn the former into MECHA\robots\a.L2P. A source under neither folder keeps its
// file name alone, so E:\other\place\d.FSC becomes d.L2P.
TEST_F(MechaPathTest, TargetsKeepThePlaceUnderTheL1FoldersAndTakeTheL2Extension) {
  const std::string table = platform::sjis("表");  // its trail byte is a backslash
  struct Case {
    std::string source;
    std::string target;
  };
  // Prefixes match without regard to case, but what follows them keeps its own spelling:
  // Robots\A.fsc becomes Robots\A.L2P. A dot in a folder name is no extension, so v1.2\robo gets
  // .L2P appended, and a.b.FSC loses just its last part. In E:e.FSC the drive must go as well,
  // although no backslash separates it from the name.
  const Case cases[] = {
      {"C:\\KIRO\\L1\\MECHA\\robots\\a.FSC", "D:\\L2\\mecha\\robots\\a.L2P"},
      {"c:\\kiro\\l1\\mecha\\Robots\\A.fsc", "D:\\L2\\mecha\\Robots\\A.L2P"},
      {"C:\\KIRO\\L1\\sample\\b.fsc", "D:\\L2\\mecha\\sample\\b.L2P"},
      {"C:\\KIRO\\L1MECHA\\c.FSC", "D:\\L2\\mecha\\c.L2P"},  // the prefix includes the backslash
      {"E:\\other\\place\\d.FSC", "D:\\L2\\mecha\\d.L2P"},
      {"E:e.FSC", "D:\\L2\\mecha\\e.L2P"},
      {"f.FSC", "D:\\L2\\mecha\\f.L2P"},
      {"C:\\KIRO\\L1\\MECHA\\noext", "D:\\L2\\mecha\\noext.L2P"},
      {"C:\\KIRO\\L1\\MECHA\\v1.2\\robo", "D:\\L2\\mecha\\v1.2\\robo.L2P"},
      {"E:\\v1.2\\robo", "D:\\L2\\mecha\\robo.L2P"},
      {"C:\\KIRO\\L1\\MECHA\\a.b.FSC", "D:\\L2\\mecha\\a.b.L2P"},
      {"C:\\KIRO\\L1\\MECHA\\" + table + "\\" + table + ".FSC", "D:\\L2\\mecha\\" + table + "\\" + table + ".L2P"},
      {"E:\\x\\" + table + "1.FSC", "D:\\L2\\mecha\\" + table + "1.L2P"},
  };
  for (const Case& c : cases) EXPECT_EQ(MechaTargetPath(run(), c.source), c.target) << c.source;

  EXPECT_EQ(MotionTargetPath(run(), "C:\\KIRO\\L1\\MOTION\\walk\\scene.FRM"), "D:\\L2\\motion\\walk\\scene.L2M");
  // For a motion the prefixes are the L1 motion folder and L1Dir. The mecha folder is not one of
  // them, so this source matches L1Dir and MECHA stays in the target.
  EXPECT_EQ(MotionTargetPath(run(), "C:\\KIRO\\L1\\MECHA\\scene.frm"), "D:\\L2\\motion\\MECHA\\scene.L2M");
  EXPECT_EQ(MotionTargetPath(run(), "E:\\scene"), "D:\\L2\\motion\\scene.L2M");

  // Before the L1 installation is known no prefix matches.
  settings.L1Dir.clear();
  // An empty prefix is a prefix of any string. Were it taken as a match, the whole source path,
  // drive included, would end up behind the L2 folder; the expected target has the bare file name
  // instead.
  startRun(settings, {});
  EXPECT_EQ(MechaTargetPath(run(), "C:\\KIRO\\L1\\MECHA\\robots\\a.FSC"), "D:\\L2\\mecha\\a.L2P");
}

// A source can start with an L1 prefix and still lead out of it.
// C:\KIRO\L1\MECHA\..\..\..\outside\x.FSC is really C:\outside\x.FSC, which matches no prefix and
// so gives x.L2P. Matching the raw text first would carry the three parent steps over into the
// target and leave the L2 folder.
TEST_F(MechaPathTest, DotsAreCollapsedBeforeThePathIsMapped) {
  const std::string table = platform::sjis("表");  // its trail byte is a backslash
  struct Case {
    std::string source;
    std::string target;
  };
  // Slashes count as separators too: robots/../../sample/b.FSC behind the mecha folder climbs to
  // L1Dir, which then matches and leaves sample\b. Parent steps above a drive root are dropped, so
  // C:\..\..\KIRO\L1\MECHA\e.FSC still finds the mecha folder. In ..\..\d.FSC they cannot be
  // resolved, and the file name alone is used.
  const Case mechas[] = {
      {"C:\\KIRO\\L1\\MECHA\\..\\..\\..\\outside\\x.FSC", "D:\\L2\\mecha\\x.L2P"},
      {"C:\\KIRO\\L1\\MECHA\\robots\\..\\a.FSC", "D:\\L2\\mecha\\a.L2P"},
      {"C:\\KIRO\\L1\\MECHA\\.\\robots\\.\\a.FSC", "D:\\L2\\mecha\\robots\\a.L2P"},
      {"C:\\KIRO\\L1\\MECHA\\robots/../../sample/b.FSC", "D:\\L2\\mecha\\sample\\b.L2P"},
      {"C:\\KIRO\\L1\\MECHA\\" + table + "\\..\\c.FSC", "D:\\L2\\mecha\\c.L2P"},
      {"..\\..\\d.FSC", "D:\\L2\\mecha\\d.L2P"},
      {"C:\\..\\..\\KIRO\\L1\\MECHA\\e.FSC", "D:\\L2\\mecha\\e.L2P"},
  };
  for (const Case& c : mechas) EXPECT_EQ(MechaTargetPath(run(), c.source), c.target) << c.source;
  EXPECT_EQ(MotionTargetPath(run(), "C:\\KIRO\\L1\\MOTION\\..\\..\\..\\outside\\SCENE.FRM"),
            "D:\\L2\\motion\\SCENE.L2M");
}

// CollapseDots works on the text alone, so these cases need no fixture and no run.
TEST(CollapseDotsTest, DotComponentsGoAndTwoByteCharactersStayWhole) {
  const std::string table = platform::sjis("表");
  struct Case {
    std::string path;
    std::string collapsed;
  };
  // In a rooted path surplus parent steps vanish (\a\..\..\..\b gives \b), but a relative path has
  // to keep those it cannot resolve (a\..\..\b gives ..\b). C:a stays relative to its drive. A
  // final parent step leaves a folder with its backslash, \a\. A component of three dots is an
  // ordinary name, and so is the two-byte character followed by two dots: read byte by byte, its
  // trail byte would look like a separator with a parent step behind it.
  const Case cases[] = {
      {"C:\\a\\.\\b\\..\\c.FSC", "C:\\a\\c.FSC"},
      {"\\a\\..\\..\\..\\b", "\\b"},
      {"a\\..\\..\\b", "..\\b"},
      {"C:a/./b", "C:a\\b"},
      {"\\a\\\\b\\", "\\a\\b\\"},
      {"\\a\\b\\..", "\\a\\"},
      {"\\" + table + "\\" + table + "..\\x", "\\" + table + "\\" + table + "..\\x"},
      {"\\" + table + "\\..\\x", "\\x"},
      {"...\\x", "...\\x"},
  };
  for (const Case& c : cases) EXPECT_EQ(CollapseDots(c.path), c.collapsed) << c.path;
}

// The result is 0 for an acceptable target and otherwise the errno value of the refusal. The
// failed copies of CopyMechaTest further down expect the same values in the message shown to the
// user.
TEST(TargetRefusalTest, ATargetMustNameAFileInsideItsFolderAndFitAPath) {
  struct Case {
    std::string target;
    int refusal;
  };
  // The folder ends in a backslash, which keeps D:\L2\mechanic from passing as D:\L2\mecha. Dots
  // are resolved before the comparison, so sub\..\a.L2P is accepted and ..\a.L2P is not. The
  // folder itself is refused because no file name follows. The folder has 12 characters and .L2P
  // has 4, hence the 16: a name of 243 letters makes a path of 259, the longest accepted, and one
  // more letter gives ENAMETOOLONG.
  const Case cases[] = {
      {"D:\\L2\\mecha\\a.L2P", 0},
      {"d:\\l2\\MECHA\\sub\\a.L2P", 0},
      {"D:\\L2\\mecha\\sub\\..\\a.L2P", 0},
      {"D:\\L2\\mecha\\..\\a.L2P", EPERM},
      {"D:\\L2\\mecha\\..\\..\\..\\outside\\a.L2P", EPERM},
      {"D:\\L2\\mecha/../motion/a.L2P", EPERM},
      {"D:\\L2\\mechanic\\a.L2P", EPERM},
      {"D:\\L2\\mecha\\", EPERM},
      {"E:\\a.L2P", EPERM},
      {"D:\\L2\\mecha\\" + std::string(259 - 16, 'n') + ".L2P", 0},
      {"D:\\L2\\mecha\\" + std::string(260 - 16, 'n') + ".L2P", ENAMETOOLONG},
  };
  for (const Case& c : cases) EXPECT_EQ(TargetRefusal(c.target, "D:\\L2\\mecha\\"), c.refusal) << c.target;
}

// Just the last extension is replaced, so scene.frm.L2M becomes scene.frm.BMP. A dot in a folder
// name does not count: v1.2\robo has no extension and gets .BMP appended.
TEST(ThumbnailPathTest, ExtensionOfTheFileNameBecomesBmp) {
  EXPECT_EQ(ThumbnailPath("C:\\a\\ROBO.FSC"), "C:\\a\\ROBO.BMP");
  EXPECT_EQ(ThumbnailPath("C:\\a\\scene.frm.L2M"), "C:\\a\\scene.frm.BMP");
  EXPECT_EQ(ThumbnailPath("C:\\v1.2\\robo"), "C:\\v1.2\\robo.BMP");
  EXPECT_EQ(ThumbnailPath("robo"), "robo.BMP");
}

// Copies between an L1 installation and an L2 mecha folder in the temporary
// folder, with the progress dialog open as during a conversion.
class CopyMechaTest : public AppTest {
 protected:
  // The L2 folders are not made here, so a first copy has to create them itself. The dialog is
  // opened last and asserted because the tests expect it as the owner of the message boxes; a
  // fatal failure in SetUp keeps the test body from running.
  void SetUp() override {
    AppTest::SetUp();
    settings.L1Dir = temp.file("L1\\");
    settings.MechaDir = temp.file("L2\\mecha\\");
    l1.L1MechaDir = temp.file("L1\\mecha\\");
    startRun(settings, l1);
    temp.write("L1\\mecha\\robots\\a.FSC", "design a");
    temp.write("L1\\mecha\\robots\\a.BMP", "thumbnail a");
    ASSERT_TRUE(OpenProgressDialog());
  }

  // A new run whose settings have MotionDir too.
  void useMotionFolder() {
    // SetUp leaves MotionDir unset. The run has to be started again for the new value to reach the
    // motion conversion.
    settings.MotionDir = temp.file("L2\\motion\\");
    startRun(settings, l1);
  }

  std::string source() const { return temp.file("L1\\mecha\\robots\\a.FSC"); }
  std::string target() const { return temp.file("L2\\mecha\\robots\\a.L2P"); }

  // Control ids and texts are joined in the order in which they were set, so a comparison checks
  // the sequence of the updates as well as their wording.
  std::string progressLines() const {
    std::string lines;
    for (const UiEvent& event : events(UiEvent::Kind::TextSet)) {
      lines += std::to_string(event.controlId) + "=" + utf8(event.text) + "\n";
    }
    return lines;
  }

  ToolsetSettings settings;
  L1Installation l1;
};

TEST_F(CopyMechaTest, NewTargetIsCopiedWithItsThumbnailIntoFoldersCreatedForIt) {
  // The target comes before the source. Both are strings, so the compiler accepts them the other
  // way round.
  EXPECT_EQ(CopyMechaFile(run(), target(), source()).result, ConversionResult::kWritten);

  EXPECT_EQ(temp.read("L2\\mecha\\robots\\a.L2P"), "design a");
  EXPECT_EQ(temp.read("L2\\mecha\\robots\\a.BMP"), "thumbnail a");
  EXPECT_TRUE(script.messageBoxes().empty());
  // The paths are shown relative to the L2 mecha folder (259) and the L1 mecha folder (258), with
  // forward slashes. Control 259, the target, is set before 258.
  EXPECT_EQ(progressLines(), "257=メカファイルのコンバート中\n259=robots/a.L2P\n258=robots/a.FSC\n");
  EXPECT_EQ(temp.read("L1\\mecha\\robots\\a.FSC"), "design a") << "the L1 file stays as it was";
}

// No and Cancel both leave the old files alone but must remain different results: after No a
// motion conversion goes on with its other mechas, after Cancel it stops.
TEST_F(CopyMechaTest, OverwritePromptAnswersDecide) {
  struct Case {
    int answer;
    ConversionResult result;
    bool overwritten;
  };
  const Case cases[] = {
      {platform::kIdNo, ConversionResult::kKept, false},
      {platform::kIdCancel, ConversionResult::kCancelled, false},
      {platform::kIdYes, ConversionResult::kWritten, true},
  };
  for (const Case& c : cases) {
    // The reset drops the boxes recorded in the round before, without which the count of one below
    // would fail. The old files are written anew in each round so that it starts from the same
    // state whatever the last answer did.
    script.reset();
    temp.write("L2\\mecha\\robots\\a.L2P", "old design");
    temp.write("L2\\mecha\\robots\\a.BMP", "old thumbnail");
    script.answerMessageBox(c.answer);

    EXPECT_EQ(CopyMechaFile(run(), target(), source()).result, c.result) << c.answer;

    ASSERT_EQ(script.messageBoxes().size(), 1u);
    const UiEvent box = script.messageBoxes()[0];
    EXPECT_EQ(box.owner, appState().ProgressDialog.get());
    EXPECT_EQ(box.caption, kApplicationName);
    EXPECT_EQ(box.type, platform::kMbYesNoCancel);
    EXPECT_EQ(utf8(box.text), "メカ " + temp.hostPath() + "/L2/mecha/robots/a.L2P はすでに存在します。上書きしますか?");
    EXPECT_EQ(temp.read("L2\\mecha\\robots\\a.L2P"), c.overwritten ? "design a" : "old design") << c.answer;
    // The thumbnail has no prompt of its own. It follows the answer given for the design, so that
    // the two files stay a pair.
    EXPECT_EQ(temp.read("L2\\mecha\\robots\\a.BMP"), c.overwritten ? "thumbnail a" : "old thumbnail") << c.answer;
  }
}

// The thumbnail is optional: without one the result is still kWritten, no message appears and no
// empty BMP is left in the L2 folder.
TEST_F(CopyMechaTest, MissingThumbnailIsPassedOverSilently) {
  platform::deleteFile(temp.file("L1\\mecha\\robots\\a.BMP"));
  EXPECT_EQ(CopyMechaFile(run(), target(), source()).result, ConversionResult::kWritten);
  EXPECT_EQ(temp.read("L2\\mecha\\robots\\a.L2P"), "design a");
  EXPECT_FALSE(platform::fileExists(temp.file("L2\\mecha\\robots\\a.BMP")));
  EXPECT_TRUE(script.messageBoxes().empty());
}

// Two kinds of failure are told apart. kRefused means that the target was turned down before any
// copying, kFailed that the copy itself went wrong. Either way the user gets one failure box that
// names the target and ends with the system's error text.
TEST_F(CopyMechaTest, FailedCopyIsReportedAndLeavesTheOldTargetWhole) {
  const std::string longTarget = temp.file("L2\\mecha\\" + std::string(260, 'n') + ".L2P");
  struct Case {
    const char* name;
    std::string target;
    std::string source;
    int errorNumber;
    int overwriteAnswer;  // 0: no prompt
    ConversionResult result;
  };
  const Case cases[] = {
      {"unreadable source", target(), temp.file("L1\\mecha\\missing.FSC"), ENOENT, 0, ConversionResult::kFailed},
      {"write error", target(), source(), EIO, platform::kIdYes, ConversionResult::kFailed},
      // Outside the L2 mecha folder: refused before any prompt.
      {"the source itself", source(), source(), EPERM, 0, ConversionResult::kRefused},
      {"over-long target", longTarget, source(), ENAMETOOLONG, 0, ConversionResult::kRefused},
      {"outside the mecha folder", temp.file("L2\\mecha\\..\\..\\outside\\a.L2P"), source(), EPERM, 0,
       ConversionResult::kRefused},
      {"a file where its folder must be", temp.file("L2\\mecha\\robots\\a.FSC\\b.L2P"), source(), ENOTDIR, 0,
       ConversionResult::kRefused},
  };
  // This plain file stands where the last case needs a folder called a.FSC, so creating that
  // folder fails with ENOTDIR.
  temp.write("L2\\mecha\\robots\\a.FSC", "in the way");
  for (const Case& c : cases) {
    script.reset();
    // A target left by an earlier case would bring up an overwrite prompt that the next case does
    // not expect. The old design is put back just for the case that is to be prompted.
    platform::deleteFile(temp.file("L2\\mecha\\robots\\a.L2P"));
    if (c.overwriteAnswer != 0 && c.target == target()) temp.write("L2\\mecha\\robots\\a.L2P", "old design");
    if (c.overwriteAnswer != 0) script.answerMessageBox(c.overwriteAnswer);
    // Answers are used up in the order in which they are queued, so the one for the prompt has to
    // precede the OK for the failure box.
    script.answerMessageBox(platform::kIdOk);
    // Armed after the files of the case are in place and switched off right after the call, so
    // that the simulated error hits the copy and does not reach the following cases.
    if (c.errorNumber == EIO) platform::failWriteAt(1);

    EXPECT_EQ(CopyMechaFile(run(), c.target, c.source).result, c.result) << c.name;
    platform::failWriteAt(0);

    const auto boxes = script.messageBoxes();
    // An answered prompt adds a box before the failure message. The message is therefore the last
    // one in both situations, and the checks below look at that.
    ASSERT_EQ(boxes.size(), c.overwriteAnswer != 0 ? 2u : 1u) << c.name << "\n" << script.transcript();
    const UiEvent& box = boxes.back();
    EXPECT_EQ(box.owner, appState().ProgressDialog.get()) << c.name;
    EXPECT_EQ(box.caption, kApplicationName) << c.name;
    EXPECT_EQ(box.type, platform::kMbOk | platform::kMbIconExclamation) << c.name;
    const std::string expectedStart = "メカ " + platform::toHostPath(c.target) + " のコピーに失敗しました : ";
    EXPECT_EQ(utf8(box.text).substr(0, expectedStart.size()), expectedStart) << c.name;
    if (c.errorNumber > 0) {
      // The reason is compared as raw bytes at the end of the text, because both sides are still
      // in the encoding of the message box. The start was compared after conversion to UTF-8.
      EXPECT_EQ(box.text.substr(box.text.size() - platform::errorText(c.errorNumber).size()),
                platform::errorText(c.errorNumber))
          << c.name;
    }
  }
  EXPECT_EQ(temp.read("L1\\mecha\\robots\\a.FSC"), "design a") << "copying onto itself keeps the file";
  EXPECT_FALSE(platform::fileExists(longTarget));
  EXPECT_FALSE(platform::fileExists(temp.file("outside")));
}

TEST_F(CopyMechaTest, AFolderThatCannotBeMadeIsReportedWithTheErrorOfThatStep) {
  // Before, the user read "No such file or directory" from the copy that
  // came after the folder was not made.
  temp.write("L2\\mecha\\readonly\\.keep", "");
  // These files exist to create the two folders that are then mounted read-only. The folders
  // robots and walk below them are still missing, so the conversion has to make them and meets
  // EROFS.
  temp.write("L2\\motion\\readonly\\.keep", "");
  useMotionFolder();
  if (!mountReadOnly(temp.hostPath() + "/L2/mecha/readonly") ||
      !mountReadOnly(temp.hostPath() + "/L2/motion/readonly")) {
    // Mounting can be denied by the environment, in which case the test counts as skipped, not
    // failed. The macro also returns from the test body.
    GTEST_SKIP() << "no read-only file system can be mounted here";
  }
  script.answerMessageBox(platform::kIdOk);
  script.answerMessageBox(platform::kIdOk);
  EXPECT_EQ(CopyMechaFile(run(), temp.file("L2\\mecha\\readonly\\robots\\a.L2P"), source()).result,
            ConversionResult::kRefused);
  // No SCENE.FRM has been written at this place. That the message names the read-only file system
  // and not a missing file shows that the target folder is made before the source is read.
  EXPECT_EQ(
      ConvertMotionFile(run(), temp.file("L2\\motion\\readonly\\walk\\SCENE.L2M"), temp.file("L1\\SCENE.FRM")).result,
      ConversionResult::kRefused);
  // Unmounted before the assertions, since a failing ASSERT returns at once and would leave the
  // mounts behind in the temporary folder.
  unmountReadOnly(temp.hostPath() + "/L2/mecha/readonly");
  unmountReadOnly(temp.hostPath() + "/L2/motion/readonly");

  const auto boxes = script.messageBoxes();
  ASSERT_EQ(boxes.size(), 2u) << script.transcript();
  const std::string reason = utf8(platform::errorText(EROFS));
  EXPECT_EQ(utf8(boxes[0].text),
            "メカ " + utf8(platform::displayPath(temp.file("L2\\mecha\\readonly\\robots\\a.L2P"))) + " のコピーに失敗しました : " + reason);
  EXPECT_EQ(utf8(boxes[1].text), "モーションファイルの保存に失敗しました : " + reason);
}

// The target climbs from L2\motion to outside beside L2. The source holds no valid motion, so a
// message about saving, with EPERM, and not one about loading shows that the refusal comes before
// the file is read.
TEST_F(CopyMechaTest, AMotionTargetOutsideTheL2MotionFolderIsRefused) {
  useMotionFolder();
  temp.write("L1\\motion\\SCENE.FRM", "never read");
  script.answerMessageBox(platform::kIdOk);
  EXPECT_EQ(ConvertMotionFile(run(), temp.file("L2\\motion\\..\\..\\outside\\SCENE.L2M"),
                              temp.file("L1\\motion\\SCENE.FRM"))
                .result,
            ConversionResult::kRefused);
  ASSERT_EQ(script.messageBoxes().size(), 1u);
  EXPECT_EQ(utf8(script.messageBoxes()[0].text),
            "モーションファイルの保存に失敗しました : " + utf8(platform::errorText(EPERM)));
  EXPECT_FALSE(platform::fileExists(temp.file("outside")));
}

// The thumbnail is copied after the design has succeeded. If it went first or regardless of the
// result, the old design would end up beside the new picture.
TEST_F(CopyMechaTest, WriteErrorKeepsTheOldTargetAndItsThumbnail) {
  temp.write("L2\\mecha\\robots\\a.L2P", "old design");
  temp.write("L2\\mecha\\robots\\a.BMP", "old thumbnail");
  script.answerMessageBox(platform::kIdYes);
  script.answerMessageBox(platform::kIdOk);
  platform::failWriteAt(1);

  EXPECT_EQ(CopyMechaFile(run(), target(), source()).result, ConversionResult::kFailed);

  EXPECT_EQ(temp.read("L2\\mecha\\robots\\a.L2P"), "old design");
  EXPECT_EQ(temp.read("L2\\mecha\\robots\\a.BMP"), "old thumbnail");
}

// The return value tells whether the folder is there afterwards, not whether it was made: an
// existing a\b gives true. A trailing backslash is accepted. The two-byte name must become one
// folder at each level, not be split at its trail byte. A plain file in the way gives false.
TEST_F(AppTest, CreateDirectoriesMakesEveryLevelAndReportsWhetherTheFolderIsThere) {
  EXPECT_TRUE(CreateDirectories(temp.file("a\\b\\c\\")));
  EXPECT_TRUE(platform::isDirectory(temp.file("a\\b\\c")));
  EXPECT_TRUE(CreateDirectories(temp.file("a\\b")));
  const std::string table = platform::sjis("表");
  EXPECT_TRUE(CreateDirectories(temp.file(table + "\\" + table)));
  EXPECT_TRUE(platform::isDirectory(temp.file(table)));
  temp.write("file", "x");
  EXPECT_FALSE(CreateDirectories(temp.file("file\\sub")));
}

// The command from the main window, through the standard dialog (the L1
// chooser of the installation is no program).
class MechaCommandTest : public AppTest {
 protected:
  // The installation and the settings must be on disk before RunLadder, which runs the whole
  // program from start to end within one call.
  void SetUp() override {
    AppTest::SetUp();
    writeL1Installation("VIREV1");
    writeSettings("");
    temp.write("VIREV1\\mecha\\robo.fsc", "robo design");
    temp.write("VIREV1\\mecha\\robo.bmp", "robo thumbnail");
  }

  // Returns the first window created with this resource id and, if one is given, this caption, or
  // nullptr if there was none. The main window is looked up with id 0 and its caption. The program
  // has ended by then, so the tests use the pointer just to identify events and do not look into
  // the window.
  const platform::TWindow* window(int resourceId, std::string_view caption = {}) const {
    for (const UiEvent& event : events(UiEvent::Kind::WindowCreated)) {
      if (event.resourceId == resourceId && (caption.empty() || event.caption == caption)) return event.window;
    }
    return nullptr;
  }
};

TEST_F(MechaCommandTest, MainWindowHidesWhileTheProgressDialogShowsTheCopyAndComesBack) {
  // The whole session is queued before the program starts: the command, the answer to its file
  // dialog, then command 2, which ends the program so that RunLadder returns.
  script.sendCommand(kCmConvertMecha);
  script.answerOpenFile(temp.file("VIREV1\\mecha\\robo.fsc"));
  script.sendCommand(2);

  EXPECT_EQ(RunLadder(), 0);

  EXPECT_EQ(temp.read("L2\\mecha\\robo.L2P"), "robo design");
  EXPECT_EQ(temp.read("L2\\mecha\\robo.BMP"), "robo thumbnail");

  ASSERT_EQ(script.openFileDialogs().size(), 1u);
  const UiEvent dialog = script.openFileDialogs()[0];
  const platform::TWindow* frame = window(0, kApplicationName);
  EXPECT_EQ(dialog.owner, frame);
  EXPECT_EQ(dialog.openFile.Flags, 0x1204u);
  EXPECT_EQ(utf8(dialog.openFile.Filter), "KIRO-L1 メカ(*.FSC)|*.FSC|");
  EXPECT_EQ(dialog.openFile.InitialDir, temp.file("VIREV1\\mecha\\"));
  EXPECT_EQ(dialog.openFile.DefExt, "FSC");
  EXPECT_EQ(utf8(dialog.openFile.Title), "コンバートするメカデザインファイルを指定してください");

  // What the user saw, in order: the main window goes, the progress dialog
  // shows the copy, the dialog goes and the main window is back.
  const platform::TWindow* progress = window(kProgressDialogResource);
  ASSERT_NE(progress, nullptr);
  std::vector<std::string> seen;
  // Events of other windows are passed over, so that the list holds just the main window and the
  // progress dialog in the order of their events.
  for (const UiEvent& event : script.events()) {
    if (event.window == frame && event.kind == UiEvent::Kind::WindowHidden) seen.push_back("main hidden");
    if (event.window == frame && event.kind == UiEvent::Kind::WindowShown) seen.push_back("main shown");
    if (event.window == progress && event.kind == UiEvent::Kind::WindowShown) seen.push_back("progress shown");
    if (event.window == progress && event.kind == UiEvent::Kind::TextSet) seen.push_back(utf8(event.text));
    if (event.window == progress && event.kind == UiEvent::Kind::WindowDestroyed) seen.push_back("progress gone");
  }
  // The first "main shown" is the start of the program. At the end the main window comes back
  // before the progress dialog is destroyed, so there is no moment without a window of the program
  // on the screen.
  EXPECT_EQ(seen, (std::vector<std::string>{"main shown", "main hidden", "progress shown", "メカファイルのコンバート中",
                                            "robo.L2P", "robo.fsc", "main shown", "progress gone"}));
}

// The main window may be hidden only once a file has been chosen. The check covers all windows:
// not one was hidden, and no progress dialog was ever created.
TEST_F(MechaCommandTest, CancelledChoiceConvertsNothingAndNeverHidesTheMainWindow) {
  script.sendCommand(kCmConvertMecha);
  script.cancelOpenFile();
  script.sendCommand(2);

  EXPECT_EQ(RunLadder(), 0);

  EXPECT_EQ(window(kProgressDialogResource), nullptr);
  EXPECT_TRUE(events(UiEvent::Kind::WindowHidden).empty());
  EXPECT_FALSE(platform::fileExists(temp.file("L2\\mecha\\robo.L2P")));
}

// The existing L2 file brings up the prompt while the main window is hidden, which is why the
// progress dialog has to own it. Cancel leaves the conversion early but must still pass through
// the step that shows the main window again.
TEST_F(MechaCommandTest, OverwritePromptIsOwnedByTheProgressDialogAndCancelStillRestoresTheMainWindow) {
  temp.write("L2\\mecha\\robo.L2P", "old design");
  script.sendCommand(kCmConvertMecha);
  script.answerOpenFile(temp.file("VIREV1\\mecha\\robo.fsc"));
  script.answerMessageBox(platform::kIdCancel);
  script.sendCommand(2);

  EXPECT_EQ(RunLadder(), 0);

  ASSERT_EQ(script.messageBoxes().size(), 1u);
  EXPECT_EQ(script.messageBoxes()[0].owner, window(kProgressDialogResource));
  EXPECT_EQ(temp.read("L2\\mecha\\robo.L2P"), "old design");
  const platform::TWindow* frame = window(0, kApplicationName);
  // Reduced to showing and hiding, the history of the main window must be exactly start, hidden
  // for the conversion, shown again. A missing last entry would mean a program running without a
  // visible main window.
  std::vector<UiEvent::Kind> shownOrHidden;
  for (UiEvent::Kind kind : historyOf(frame)) {
    if (kind == UiEvent::Kind::WindowShown || kind == UiEvent::Kind::WindowHidden) shownOrHidden.push_back(kind);
  }
  EXPECT_EQ(shownOrHidden, (std::vector<UiEvent::Kind>{UiEvent::Kind::WindowShown, UiEvent::Kind::WindowHidden,
                                                       UiEvent::Kind::WindowShown}));
}

}  // namespace
