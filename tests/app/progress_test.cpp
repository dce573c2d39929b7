// The progress dialog: the main window hidden while it is open, one dialog
// at a time, the owner of prompts, and its three lines.
#include "app/progress.h"

#include <gtest/gtest.h>

#include "app/ladderapp.h"
#include "resources/resources.h"
#include "tests/app/appfixture.h"

namespace {

using platform::UiEvent;

class ProgressTest : public AppTest {
 protected:
  // The application with its main window on the screen, as while it runs.
  void startMainWindow() {
    application->InitMainWindow();
    ASSERT_TRUE(application->GetMainWindow()->Create());
    application->GetMainWindow()->Show(platform::kSwShowNormal);
  }

  void TearDown() override {
    // The shell lets go of the progress dialog and the published windows
    // before the application that owns them goes, and both go while the
    // script backend records; the rest of the reset follows in AppTest.
    resetAppState();
    application.reset();
    AppTest::TearDown();
  }

  int progressDialogsCreated() const {
    int count = 0;
    for (const UiEvent& event : events(UiEvent::Kind::WindowCreated)) count += event.resourceId == kProgressDialogResource;
    return count;
  }

  std::unique_ptr<ladderApp> application = std::make_unique<ladderApp>();
};

TEST_F(ProgressTest, OpeningHidesTheMainWindowAndMakesTheDialogTheOwnerUntilItCloses) {
  startMainWindow();
  platform::TWindow* frame = MainFrameWindow();
  ASSERT_EQ(frame, application->GetMainWindow());
  EXPECT_EQ(DialogOwner(), nullptr) << "no owner before the first conversion";

  ASSERT_TRUE(OpenProgressDialog());
  EXPECT_FALSE(frame->IsVisible());
  ASSERT_NE(appState().ProgressDialog, nullptr);
  EXPECT_TRUE(appState().ProgressDialog->IsVisible());
  EXPECT_EQ(DialogOwner(), appState().ProgressDialog.get());

  EXPECT_FALSE(OpenProgressDialog()) << "one progress dialog at a time";
  EXPECT_EQ(progressDialogsCreated(), 1);

  CloseProgressDialog();
  EXPECT_TRUE(frame->IsVisible());
  EXPECT_EQ(appState().ProgressDialog, nullptr);
  EXPECT_EQ(DialogOwner(), frame);
  EXPECT_EQ(events(UiEvent::Kind::WindowDestroyed).size(), 1u);
  EXPECT_EQ(events(UiEvent::Kind::WindowDestroyed)[0].resourceId, kProgressDialogResource);

  // Closing again only shows the main window.
  CloseProgressDialog();
  EXPECT_EQ(events(UiEvent::Kind::WindowDestroyed).size(), 1u);
}

TEST_F(ProgressTest, LinesAreSetOnlyWhileTheDialogIsOpen) {
  SetProgressLine(kStatusLineId, "before");
  ASSERT_TRUE(OpenProgressDialog());
  SetProgressLine(kStatusLineId, "status");
  SetProgressLine(kSourceLineId, "source");
  SetProgressLine(kTargetLineId, "target");
  SetProgressLine(4711, "nowhere");
  CloseProgressDialog();
  SetProgressLine(kStatusLineId, "after");

  std::vector<std::string> texts;
  for (const UiEvent& event : events(UiEvent::Kind::TextSet)) {
    EXPECT_EQ(event.resourceId, kProgressDialogResource);
    texts.push_back(std::to_string(event.controlId) + "=" + event.text);
  }
  EXPECT_EQ(texts, (std::vector<std::string>{"257=status", "258=source", "259=target"}));
}

}  // namespace
