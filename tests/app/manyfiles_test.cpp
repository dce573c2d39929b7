// Several files converted from the main window at once, through the script
// backend: what is asked and told, in which order, what is written, and the
// box that sums the run up.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/ladderapp.h"
#include "app/manyfiles.h"
#include "tests/app/appfixture.h"

namespace {

using platform::UiEvent;

// Designs are copied unchanged, so plain words serve as their contents and tell the files apart
// afterwards. broken.frm has a motion's extension but no valid contents, so it fails; notes.txt is
// of neither kind, so it is skipped.
class ManyFilesTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    writeL1Installation("VIREV1");
    writeSettings("");
    temp.write("VIREV1\\mecha\\a.fsc", "design a");
    temp.write("VIREV1\\mecha\\b.fsc", "design b");
    temp.write("VIREV1\\mecha\\c.fsc", "design c");
    temp.write("VIREV1\\motion\\broken.frm", "no frame file");
    temp.write("notes.txt", "neither");
  }

  // The texts keep the order in which the boxes were shown, so an index stands for a place in the
  // run.
  std::vector<std::string> boxTexts() const {
    std::vector<std::string> texts;
    for (const UiEvent& box : script.messageBoxes()) texts.push_back(utf8(box.text));
    return texts;
  }
};

TEST_F(ManyFilesTest, DroppedFilesGoDesignsFirstWithTheDialogsPromptsAndOneBoxSumsThemUp) {
  temp.write("L2\\mecha\\b.L2P", "old b");
  startRun();
  // Answers are used up in the order queued. The question about b comes first although broken.frm
  // is dropped first, because designs are converted before motions.
  script.answerMessageBox(platform::kIdNo);  // b's overwrite question
  script.answerMessageBox(platform::kIdOk);  // the broken motion's failure
  script.answerMessageBox(platform::kIdOk);  // the summing-up box
  TDMain main(nullptr);
  main.FilesDropped({temp.file("VIREV1\\motion\\broken.frm"), temp.file("notes.txt"),
                     temp.file("VIREV1\\mecha\\a.fsc"), temp.file("VIREV1\\mecha\\b.fsc"),
                     temp.file("VIREV1\\mecha\\a.fsc")});

  // An answer left over would mean that an expected box did not appear.
  EXPECT_EQ(script.pendingAnswers(), 0u) << script.transcript();
  EXPECT_EQ(temp.read("L2\\mecha\\a.L2P"), "design a");
  EXPECT_EQ(temp.read("L2\\mecha\\b.L2P"), "old b");
  const std::vector<std::string> texts = boxTexts();
  ASSERT_EQ(texts.size(), 3u) << script.transcript();
  EXPECT_EQ(texts[0], "メカ " + temp.hostPath() + "/L2/mecha/b.L2P はすでに存在します。上書きしますか?");
  EXPECT_NE(texts[1].find("broken.frm"), std::string::npos) << texts[1];
  // Five paths were dropped, but a.fsc came twice and counts once: 1 converted, 2 skipped and 1
  // failed make 4.
  EXPECT_EQ(texts[2],
            "コンバート: 1 個\nスキップ: 2 個\n失敗: 1 個"
            "\n\nスキップしたファイル:\n  notes.txt\n  b.fsc"
            "\n\n失敗したファイル:\n  broken.frm");
  // The designs' lines, then the motion's, in the one progress dialog, each
  // with the number of its file.
  const std::vector<std::string> statuses = script.textsSet(257);
  ASSERT_FALSE(statuses.empty());
  // The total is 3, for a, b and broken.frm: neither notes.txt nor the repeated a.fsc is counted.
  EXPECT_EQ(utf8(statuses.front()), "メカファイルのコンバート中 (1/3)");
  EXPECT_EQ(utf8(statuses.back()), "モーションファイルのコンバート中 (3/3)");
  EXPECT_EQ(events(UiEvent::Kind::WindowCreated).size(), 1u) << script.transcript();
}

TEST_F(ManyFilesTest, CancelAtAnOverwriteQuestionStopsTheRestAndTheBoxSaysSo) {
  temp.write("L2\\mecha\\b.L2P", "old b");
  startRun();
  script.answerMessageBox(platform::kIdCancel);
  script.answerMessageBox(platform::kIdOk);
  // Called directly, without the main window, to get at the summary it returns.
  const ManyFilesSummary summary =
      ConvertManyFiles(*appState().conversion, {temp.file("VIREV1\\mecha\\a.fsc"), temp.file("VIREV1\\mecha\\b.fsc"),
                                                temp.file("VIREV1\\mecha\\c.fsc")});

  EXPECT_EQ(script.pendingAnswers(), 0u) << script.transcript();
  EXPECT_EQ(temp.read("L2\\mecha\\a.L2P"), "design a");
  EXPECT_EQ(temp.read("L2\\mecha\\b.L2P"), "old b");
  EXPECT_FALSE(platform::fileExists(temp.file("L2\\mecha\\c.L2P")));
  EXPECT_EQ(summary.converted, 1u);
  // The file at whose question Cancel was chosen counts as cancelled, as does c, which was not
  // begun. The finished a stays converted: 1 + 2 = 3 files.
  EXPECT_EQ(summary.cancelled, 2u);
  const std::vector<std::string> texts = boxTexts();
  ASSERT_EQ(texts.size(), 2u) << script.transcript();
  // The line for cancelled files is there only when there are some; the box in the test above has
  // none.
  EXPECT_EQ(texts[1], "コンバート: 1 個\nスキップ: 0 個\n失敗: 0 個\nキャンセル: 2 個");
}

TEST_F(ManyFilesTest, OneFileGetsNoBoxAndTheButtonsKindOverridesTheExtension) {
  temp.write("VIREV1\\mecha\\odd.dat", "odd design");
  startRun();
  // By its extension odd.dat would be neither kind; kDesigns makes it a design. No answer is
  // queued because no box is expected.
  const ManyFilesSummary summary =
      ConvertManyFiles(*appState().conversion, {temp.file("VIREV1\\mecha\\odd.dat")}, ManyFilesKind::kDesigns);
  EXPECT_EQ(summary.converted, 1u);
  EXPECT_EQ(temp.read("L2\\mecha\\odd.L2P"), "odd design");
  EXPECT_TRUE(script.messageBoxes().empty()) << script.transcript();
}

TEST_F(ManyFilesTest, TheBoxListsTenNamesOfAKindAndCountsTheOthers) {
  ManyFilesSummary summary;
  for (int i = 0; i < 12; ++i) {
    FileOutcome failed;
    failed.source = "C:\\L1\\F" + std::to_string(i) + ".FSC";
    failed.result = FileResult::kFailed;
    summary.files.push_back(failed);
  }
  // The text takes its counts from fields kept apart from the list, so this must agree with the
  // loop above.
  summary.failed = 12;
  const std::string text = utf8(ManyFilesSummaryText(summary));
  // F0 to F9 are the ten names listed, and 12 - 10 = 2 are only counted. Finding that line
  // straight after F9 shows the list ends there; the folder part of the path is dropped.
  EXPECT_NE(text.find("\n  F9.FSC\n  ほか 2 個"), std::string::npos) << text;
  EXPECT_EQ(text.find("F10.FSC"), std::string::npos) << text;
}

}  // namespace
