// The graphical backend's ways of taking several files, in this test program
// on an X server of its own (skipped where Xvfb is not installed): files
// selected together in FLTK's chooser, and files dropped onto a frame as a
// file manager drops them (the drop's paste synthesised through FLTK). The
// tests of this file are the only ones of the program that open the
// backend, which FLTK allows once per process.
#include <gtest/gtest.h>

#ifdef LADDER_HAVE_FLTK

#include <FL/Fl.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_File_Browser.H>
#include <FL/Fl_File_Input.H>
#include <FL/Fl_Window.H>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/fltkbackend.h"
#include "platform/fltkfiledialog.h"
#include "platform/sjis.h"
#include "resources/resources.h"
#include "tests/support/platformstate.h"
#include "tests/support/scriptedui.h"
#include "tests/support/fltkwindows.h"
#include "tests/support/xserver.h"

// The X libraries' caches are left out of the leak checker for every test of
// this program that opens a display (the files chosen and dropped here, the
// progress bar and the status line on the display); one definition serves
// the whole program.
extern "C" const char* __lsan_default_suppressions() { return kXLibraryLeaks; }

namespace {

using platform::FltkBackend;
using platform::sjis;

constexpr const char* kTitle = "コンバートするメカデザインファイルを指定してください";

// A step of the user's, tried from FLTK's loop until it finds its window.
class UserStep {
 public:
  explicit UserStep(std::function<bool()> step) : step_(std::move(step)) { Fl::add_timeout(kInterval, tick, this); }
  ~UserStep() { Fl::remove_timeout(tick, this); }
  UserStep(const UserStep&) = delete;
  UserStep& operator=(const UserStep&) = delete;
  bool done() const { return done_; }

 private:
  static constexpr double kInterval = 0.05;
  static constexpr int kMaximumTries = 200;
  static void tick(void* data) {
    auto* self = static_cast<UserStep*>(data);
    if (self->step_()) {
      self->done_ = true;
      return;
    }
    if (++self->tries_ > kMaximumTries) {
      ADD_FAILURE() << "the step never found what it waited for";
      while (Fl_Window* window = Fl::first_window()) window->hide();
      return;
    }
    Fl::repeat_timeout(kInterval, tick, data);
  }
  std::function<bool()> step_;
  bool done_ = false;
  int tries_ = 0;
};

// The client of a frame, noting the files dropped onto it.
class DropTarget : public platform::TDialog {
 public:
  explicit DropTarget(std::vector<std::vector<std::string>>& drops)
      : TDialog(nullptr, kMainDialogResource), drops_(drops) {}
  void FilesDropped(const std::vector<std::string>& files) override { drops_.push_back(files); }

 private:
  std::vector<std::vector<std::string>>& drops_;
};

class FltkFilesTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { display_.open(); }
  static void TearDownTestSuite() { display_.close(); }

  void SetUp() override {
    if (const std::string missing = display_.missing(); !missing.empty()) GTEST_SKIP() << missing;
    ASSERT_NE(display_.backend(), nullptr) << "the backend cannot open " << display_.name();
    resetPlatformState();
    platform::setProgramResources(&ladderResources());
    platform::setUiBackend(display_.backend());
  }
  void TearDown() override { resetPlatformState(); }

  static SuiteDisplay display_;
  TemporaryFolder temp;
};

SuiteDisplay FltkFilesTest::display_;

TEST_F(FltkFilesTest, SeveralFilesSelectedInFltksChooserComeBackInTheListsOrder) {
  // The tests' environment asks for FLTK's chooser (the fallback).
  ASSERT_STREQ(std::getenv(platform::kFileDialogVariable), "fltk");
  EXPECT_FALSE(platform::desktopFileDialogWanted());
  temp.write("ROBO.FSC", "robo");
  temp.write("arm.fsc", "arm");
  temp.write("body.fsc", "body");
  temp.write("vehicles\\car.fsc", "car");
  platform::TOpenSaveDialog::TData data;
  data.Flags = platform::kOfnFileMustExist | platform::kOfnHideReadOnly | platform::kOfnAllowMultiSelect;
  data.Filter = sjis("KIRO-L1 メカ(*.FSC)|*.FSC|");
  data.InitialDir = temp.path();
  data.DefExt = "FSC";
  data.Title = sjis(kTitle);
  std::vector<std::string> listed;
  UserStep user([&] {
    Fl_Window* chooser = shownWindowLabelled(kTitle);
    if (chooser == nullptr) return false;
    std::vector<Fl_File_Browser*> lists = widgetsIn<Fl_File_Browser>(*chooser);
    if (lists.empty() || lists.front()->size() == 0) return false;
    Fl_File_Browser& list = *lists.front();
    // The folder selected with them is no file of the choice.
    for (int line = 1; line <= list.size(); ++line) {
      const std::string name = list.text(line);
      listed.push_back(name);
      if (name == "arm.fsc" || name == "ROBO.FSC" || name == "vehicles/") list.select(line, 1);
    }
    for (Fl_Button* button : widgetsIn<Fl_Button>(*chooser)) {
      if (button->label() != nullptr && std::string(button->label()) == "OK") button->do_callback();
    }
    return true;
  });
  platform::TFileOpenDialog dialog(nullptr, data);
  EXPECT_EQ(dialog.Execute(), platform::kIdOk);
  EXPECT_TRUE(user.done());
  EXPECT_EQ(listed, (std::vector<std::string>{"../", "vehicles/", "ROBO.FSC", "arm.fsc", "body.fsc"}));
  EXPECT_EQ(data.FileNames, (std::vector<std::string>{temp.file("ROBO.FSC"), temp.file("arm.fsc")}));
  EXPECT_EQ(data.FileName, temp.file("ROBO.FSC"));
}

// A key as a user presses it in a window: its symbol and its text.
void pressKey(Fl_Window& window, int key, const char* text) {
  Fl::e_keysym = key;
  Fl::e_state = 0;
  Fl::e_text = const_cast<char*>(text);
  Fl::e_length = static_cast<int>(std::char_traits<char>::length(text));
  Fl::handle(FL_KEYBOARD, &window);
}

TEST_F(FltkFilesTest, AnAbsolutePathTypedKeyByKeyIntoFltksChooserNamesItsFile) {
  temp.write("start\\x.FSC", "x");
  temp.write("elsewhere\\deep\\ARM.FSC", "arm");
  platform::TOpenSaveDialog::TData data;
  // Without the existence checks a garbled name comes back rather than a box.
  data.Flags = platform::kOfnHideReadOnly;
  data.Filter = sjis("KIRO-L1 メカ(*.FSC)|*.FSC|");
  data.InitialDir = temp.file("start\\");
  data.DefExt = "FSC";
  data.Title = sjis(kTitle);
  const std::string typed = temp.hostPath() + "/elsewhere/deep/ARM.FSC";
  std::string fieldBeforeEnter;
  UserStep user([&] {
    Fl_Window* chooser = shownWindowLabelled(kTitle);
    if (chooser == nullptr) return false;
    std::vector<Fl_File_Input*> fields = widgetsIn<Fl_File_Input>(*chooser);
    if (fields.empty()) return false;
    Fl_File_Input& field = *fields.front();
    field.take_focus();
    // The field shows the start folder selected: the first key replaces it.
    field.position(0, field.size());
    for (char ch : typed) {
      const char text[2] = {ch, '\0'};
      pressKey(*chooser, static_cast<unsigned char>(ch), text);
    }
    fieldBeforeEnter = field.value() != nullptr ? field.value() : "";
    pressKey(*chooser, FL_Enter, "");
    // A name FLTK garbled into a folder's keeps the chooser open: it is then
    // closed, cancelled, rather than left waiting.
    if (chooser->shown()) chooser->hide();
    return true;
  });
  platform::TFileOpenDialog dialog(nullptr, data);
  EXPECT_EQ(dialog.Execute(), platform::kIdOk);
  EXPECT_TRUE(user.done());
  EXPECT_EQ(fieldBeforeEnter, typed);
  EXPECT_EQ(data.FileName, temp.file("elsewhere\\deep\\ARM.FSC"));
}

TEST_F(FltkFilesTest, FilesDroppedOntoAFrameReachItsClientOnceTheDropIsDone) {
  std::vector<std::vector<std::string>> drops;
  platform::TFrameWindow frame(nullptr, "KIRO-L1 to L2 Converter", std::make_unique<DropTarget>(drops), true);
  ASSERT_TRUE(frame.Create());
  frame.Show(platform::kSwShowNormal);
  Fl_Window* window = display_.backend()->windowOf(frame);
  ASSERT_NE(window, nullptr);

  // What FLTK does with a file manager's drop: enter, release, then the
  // paste of its text/uri-list.
  const auto drop = [&](std::string list) {
    EXPECT_EQ(window->handle(FL_DND_ENTER), 1);
    EXPECT_EQ(window->handle(FL_DND_DRAG), 1);
    EXPECT_EQ(window->handle(FL_DND_RELEASE), 1);
    Fl::e_text = list.data();
    Fl::e_length = static_cast<int>(list.size());
    EXPECT_EQ(window->handle(FL_PASTE), 1);
    Fl::e_text = nullptr;
    Fl::e_length = 0;
  };
  const std::string host = temp.hostPath();
  drop("file://" + host + "/L1/my%20mecha/ARM.FSC\r\nfile://" + host + "/L1/SCENE.FRM\r\nhttp://example.org/x\r\n");
  // Handed over from the event loop, not from inside the paste.
  EXPECT_TRUE(drops.empty());
  for (const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
       drops.empty() && std::chrono::steady_clock::now() < end;) {
    Fl::wait(0.05);
  }
  ASSERT_EQ(drops.size(), 1u);
  EXPECT_EQ(drops[0], (std::vector<std::string>{temp.file("L1\\my mecha\\ARM.FSC"), temp.file("L1\\SCENE.FRM")}));

  // A paste that no drop brought (the clipboard's) is no drop.
  std::string clipboard = "file://" + host + "/other.FSC\r\n";
  Fl::e_text = clipboard.data();
  Fl::e_length = static_cast<int>(clipboard.size());
  window->handle(FL_PASTE);
  Fl::e_text = nullptr;
  Fl::e_length = 0;
  for (int i = 0; i < 5; ++i) Fl::wait(0.02);
  EXPECT_EQ(drops.size(), 1u);
  frame.Destroy();
}

}  // namespace

#endif  // LADDER_HAVE_FLTK
