// A motion past the writer's frame bound: refused before anything is written,
// with the frames it asks for and the bound, in the dialog's failure box and
// in the batch (a dry run foretells it).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/batchconversion.h"
#include "app/mechaconversion.h"
#include "app/motionconversion.h"
#include "app/progress.h"
#include "config/l1installation.h"
#include "config/settings.h"
#include "motionfile/motionwriter.h"
#include "platform/files.h"
#include "platform/sjis.h"
#include "tests/app/appfixture.h"
#include "tests/support/generatedscene.h"
#include "tests/support/sourcetree.h"

namespace {

// The text of the refusal of a motion of `frames` frames.
std::string refusalOf(long long frames) {
  return "モーションファイルの保存に失敗しました : フレーム数 " + std::to_string(frames) + " が上限 " +
         std::to_string(kMaxWrittenFrames) + " を超えています";
}

class FrameBoundTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    writeSampleInstallations();
    // Two objects over one frame more than the bound; an earlier L2 file.
    temp.write("VIREV1\\motion\\LONG.FRM", generatedscene::frameFile(2, static_cast<int>(kMaxWrittenFrames) + 1));
    temp.write("L2\\motion\\LONG.L2M", "earlier motion");
    startRun();
  }

  std::string source() const { return temp.file("VIREV1\\motion\\LONG.FRM"); }
};

TEST_F(FrameBoundTest, TheDialogsFailureBoxNamesTheFramesAndTheBound) {
  script.answerMessageBox(platform::kIdYes);  // overwrite?
  script.answerMessageBox(platform::kIdOk);
  OpenProgressDialog();
  const ConversionOutcome outcome = ConvertMotionFile(run(), MotionTargetPath(run(), source()), source());
  CloseProgressDialog();
  EXPECT_EQ(outcome.result, ConversionResult::kFailed);
  EXPECT_EQ(outcome.frames, kMaxWrittenFrames + 1);
  const std::vector<platform::UiEvent> boxes = script.messageBoxes();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(utf8(boxes[1].text), refusalOf(kMaxWrittenFrames + 1));
  EXPECT_EQ(temp.read("L2\\motion\\LONG.L2M"), "earlier motion");
}

TEST_F(FrameBoundTest, TheBatchFailsTheMotionWithItsCodeAndTheDryRunSaysSoFirst) {
  for (bool dryRun : {true, false}) {
    SCOPED_TRACE(dryRun ? "dry run" : "conversion");
    BatchOptions options;
    options.overwrite = OverwritePolicy::kAlways;
    options.dryRun = dryRun;
    const BatchSummary summary = RunBatchConversion(run().settings(), run().l1(), {source()}, options, {});
    ASSERT_EQ(summary.files.size(), 1u);
    const FileOutcome& file = summary.files[0];
    EXPECT_EQ(file.result, FileResult::kFailed);
    EXPECT_EQ(file.code, "too-many-frames");
    ASSERT_EQ(file.reasons.size(), 1u);
    EXPECT_EQ(utf8(file.reasons[0]), refusalOf(kMaxWrittenFrames + 1));
    EXPECT_EQ(temp.read("L2\\motion\\LONG.L2M"), "earlier motion");
    EXPECT_TRUE(script.messageBoxes().empty()) << "the batch asks and shows nothing";
  }
}

}  // namespace
