// The graphical backend on a display of its own: an Xvfb server started for
// the test program on a free display number (the tests are skipped where
// Xvfb is not installed). The main window and its buttons in the dialog
// font's units, message boxes and their keys, the progress dialog, the file
// chooser, the chooser wait, raising another process's window, and the built
// program opening its window and ending at the close button. Patterns of the
// file chooser are checked without a display.
#include <gtest/gtest.h>

#ifdef LADDER_HAVE_FLTK

#include <FL/Fl.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Choice.H>
#include <FL/Fl_File_Browser.H>
#include <FL/Fl_File_Input.H>
#include <FL/Fl_Window.H>
#include <FL/fl_draw.H>
#include <FL/filename.H>
#include <FL/x.H>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/filefilter.h"
#include "platform/fltkbackend.h"
#include "platform/fltkwidgets.h"
#include "platform/sjis.h"
#include "resources/resources.h"
#include "tests/support/platformstate.h"
#include "tests/support/scriptedui.h"
#include "tests/support/sourcetree.h"
#include "tests/support/fltkwindows.h"
#include "tests/support/xserver.h"

// The X libraries' caches are left out of the leak checker, here and in the
// program started below.
extern "C" const char* __lsan_default_suppressions() { return kXLibraryLeaks; }

namespace {

namespace fs = std::filesystem;
using platform::FltkBackend;
using platform::sjis;

// --- Looking at and driving FLTK's windows

// The window's WM_CLASS on the server: instance and class, as a taskbar reads them.
std::string windowClassOf(Fl_Window& window) {
  // The result joins instance and class with a dot, for example "Ladder.Ladder". A window without
  // the property gives "(none)", so that a failed comparison prints something readable instead of
  // an empty string.
  XClassHint hint{};
  if (XGetClassHint(fl_display, fl_xid(&window), &hint) == 0) return "(none)";
  std::string both = std::string(hint.res_name != nullptr ? hint.res_name : "") + "." +
                     (hint.res_class != nullptr ? hint.res_class : "");
  // Xlib hands both strings over to the caller, so they are released here once their contents are
  // copied.
  XFree(hint.res_name);
  XFree(hint.res_class);
  return both;
}

// Compares the whole label, mnemonic sign included, and gives the first match. A null result is
// what the steps below take as "not there yet". FLTK labels may be null, and comparing a
// std::string with a null pointer is undefined, hence the test before it.
Fl_Button* buttonLabelled(Fl_Group& group, const std::string& label) {
  for (Fl_Button* button : widgetsIn<Fl_Button>(group)) {
    if (button->label() != nullptr && label == button->label()) return button;
  }
  return nullptr;
}

// Fills in the event fields FLTK would normally take from an X event and hands the key straight to
// the window, without a round trip to the server. The modifiers are cleared so that nothing left
// by an earlier event changes the key's meaning. Enter and Escape are told by their key symbol, so
// their text can stay empty.
void pressKey(Fl_Window& window, int key, const char* text = "") {
  Fl::e_keysym = key;
  Fl::e_state = 0;
  Fl::e_text = const_cast<char*>(text);
  Fl::e_length = static_cast<int>(std::char_traits<char>::length(text));
  Fl::handle(FL_KEYBOARD, &window);
}

// Steps run one after the other from FLTK's loop, while the code under test
// waits for the user: a step that returns false is tried again a little
// later (its window is not there yet). A step that never succeeds fails the
// test after a while and ends every modal wait it can.
class UserSteps {
 public:
  // The timer keeps the address of this object, which is why copying is ruled out. Nothing runs at
  // construction: the first step comes with the first pass of FLTK's loop after the interval, so
  // the object is made before the call that blocks.
  explicit UserSteps(std::vector<std::function<bool()>> steps) : steps_(std::move(steps)) {
    Fl::add_timeout(kInterval, tick, this);
  }
  // A tick may still be pending when the scope ends. Left in place, it would call into a dead
  // object as soon as a later test ran the loop.
  ~UserSteps() { Fl::remove_timeout(tick, this); }
  UserSteps(const UserSteps&) = delete;
  UserSteps& operator=(const UserSteps&) = delete;
  // This is also true after a step was given up, because the failing branch of tick() moves next_
  // to the end. The failure itself is recorded there, not here.
  bool done() const { return next_ == steps_.size(); }

 private:
  static constexpr double kInterval = 0.05;
  // At 0.05 seconds a try, 200 tries give each step about ten seconds of loop time. The count
  // starts again at zero for the next step.
  static constexpr int kMaximumTries = 200;

  // Runs at most one step per tick, so the code under test can react in the loop before the next
  // step looks at the result. The timer is set again only after the step has returned; a step that
  // runs the loop itself, as keepScreenshot() does, is therefore not entered a second time.
  static void tick(void* data) {
    auto* self = static_cast<UserSteps*>(data);
    // The tick after the last step ends here without setting the timer again, which stops the
    // chain.
    if (self->done()) return;
    if (self->steps_[self->next_]()) {
      ++self->next_;
      self->tries_ = 0;
    } else if (++self->tries_ > kMaximumTries) {
      ADD_FAILURE() << "step " << self->next_ + 1 << " never found what it waited for";
      // Marking all steps as done keeps the rest from running against windows in an unexpected
      // state. Hiding the shown windows then releases the modal loops waiting on them, so the
      // blocked call returns and the test can report instead of hanging.
      self->next_ = self->steps_.size();
      while (Fl_Window* window = Fl::first_window()) window->hide();
      return;
    }
    Fl::repeat_timeout(kInterval, tick, data);
  }

  std::vector<std::function<bool()>> steps_;
  std::size_t next_ = 0;
  int tries_ = 0;
};

// --- Windows of the layer for the tests

class MainDialog : public platform::TDialog {
 public:
  // Only a reference to the vector is kept, so the caller's vector has to outlive the dialog.
  MainDialog(std::vector<int>& commands) : TDialog(nullptr, kMainDialogResource), commands_(commands) {}
  // Command 101 is caught first and noted by CmFirst(); a command the table does not know goes on
  // to the base class. A press of the button for 101 thus leaves exactly {101} in the caller's
  // vector, which shows that the command arrived, and how often.
  bool Find(int commandId) override {
    static const platform::ResponseTable<MainDialog> table{{101, &MainDialog::CmFirst}};
    return table.dispatch(*this, commandId) || TDialog::Find(commandId);
  }
  void CmFirst() { commands_.push_back(101); }

 private:
  std::vector<int>& commands_;
};

class TestApp : public platform::TApplication {
 public:
  explicit TestApp(std::vector<int>& commands) : TApplication("KIRO-L1 to L2 Converter"), commands_(commands) {}
  // Builds the frame around a MainDialog as its client and hands ownership to the application. The
  // position is set before the window exists, and the first test reads the same 262, 184 back from
  // the FLTK window.
  void InitMainWindow() override {
    auto frame = std::make_unique<platform::TFrameWindow>(nullptr, GetName(), std::make_unique<MainDialog>(commands_),
                                                          true);
    frame->MoveWindow(262, 184);
    frame->SetIcon(this, kApplicationIconResource);
    SetMainWindow(std::move(frame));
  }

 private:
  std::vector<int>& commands_;
};

// --- The fixture: one display and one backend for the test program

// FLTK keeps one display for the process: the server and the backend are
// started by the first test that needs them and stopped after the last test.
class GuiSession : public ::testing::Environment {
 public:
  // The static is initialised once, on the first call, so the environment is registered with
  // GoogleTest a single time. That happens while a test is already running, when the set-up of the
  // environments is past; for this reason the class overrides only TearDown() and the fixture
  // calls start() itself.
  static GuiSession& get() {
    static GuiSession* const session = [] {
      auto* created = new GuiSession;
      ::testing::AddGlobalTestEnvironment(created);  // owned by GoogleTest from here on
      return created;
    }();
    return *session;
  }

  // The flag is set before anything is tried, so a failed start is not repeated for each test.
  // What is left behind tells the fixture the reason: no server object means Xvfb was not found,
  // an empty display name that it did not come up, and a null backend that the display could not
  // be opened.
  void start() {
    if (started_) return;
    started_ = true;
    const std::string program = programOnPath("Xvfb");
    if (program.empty()) return;
    server_ = std::make_unique<XvfbServer>(program);
    if (!server_->display().empty()) backend_ = FltkBackend::open(server_->display().c_str());
  }
  // The reverse order of start(). The backend has to close its connection while the server still
  // runs, because Xlib treats a lost connection as fatal and ends the process.
  void TearDown() override {
    backend_.reset();
    server_.reset();
  }

  XvfbServer* server() const { return server_.get(); }
  FltkBackend* backend() const { return backend_.get(); }

 private:
  bool started_ = false;
  std::unique_ptr<XvfbServer> server_;
  std::unique_ptr<FltkBackend> backend_;
};

class FltkBackendTest : public ::testing::Test {
 protected:
  // The skips and the assertion return from this method, so the test body runs only with a working
  // backend. The reset comes before the resources and the backend are installed; done afterwards
  // it could wipe them out again.
  void SetUp() override {
    GuiSession& session = GuiSession::get();
    session.start();
    if (session.server() == nullptr) GTEST_SKIP() << "Xvfb is not installed";
    if (session.server()->display().empty()) GTEST_SKIP() << "Xvfb did not start";
    ASSERT_NE(session.backend(), nullptr) << "the backend cannot open " << session.server()->display();
    resetPlatformState();
    platform::setProgramResources(&ladderResources());
    platform::setUiBackend(session.backend());
  }
  // GoogleTest calls this after a skipped SetUp() too. The reset keeps the installed backend from
  // reaching later tests that do not use a display.
  void TearDown() override { resetPlatformState(); }

  // This and display() dereference without a check and hold only once SetUp() has passed its own.
  FltkBackend& backend() { return *GuiSession::get().backend(); }
  static const std::string& display() { return GuiSession::get().server()->display(); }
};

// The expected sizes are not written down but worked out from the dialog template and the measured
// units of its font, the way a dialog is laid out in dialog units. The test therefore checks the
// mapping and not one font's metrics; only the position, the label size and the texts are fixed
// values.
TEST_F(FltkBackendTest, MainWindowIsItsDialogInTheDialogFontsUnitsAndEndsWithItsExitButton) {
  EXPECT_EQ(backend().dialogFontFamily(), "IPAPGothic") << "fonts-ipafont-gothic is not installed";
  EXPECT_EQ(platform::screenSize().width, 1024);
  EXPECT_EQ(platform::screenSize().height, 768);

  std::vector<int> commands;
  TestApp application(commands);
  platform::TFrameWindow* frame = nullptr;
  // The steps run from the loop inside Run() and share frame: the first one sets it, and the two
  // after it rely on that. The first also waits until the window is shown, since its geometry is
  // compared with the template.
  UserSteps user({[&] {
                    frame = application.GetMainWindow();
                    Fl_Window* window = backend().windowOf(*frame);
                    if (window == nullptr || !window->shown()) return false;
                    auto* dialog = static_cast<platform::TDialog*>(frame->GetClientWindow());
                    const platform::DialogTemplate& source = *dialog->GetTemplate();
                    const platform::DialogBaseUnits units = backend().baseUnits(source.fontPointSize);
                    EXPECT_GT(units.averageWidth, 0);
                    EXPECT_GT(units.height, 0);
                    const platform::WindowRect size = platform::mapDialogRect(units, 0, 0, source.width, source.height);
                    EXPECT_EQ(std::string(window->label()), "KIRO-L1 to L2 Converter");
                    EXPECT_EQ(windowClassOf(*window), "Ladder.Ladder") << "the desktop entry's StartupWMClass";
                    EXPECT_EQ(window->x(), 262);
                    EXPECT_EQ(window->y(), 184);
                    EXPECT_EQ(window->w(), size.width);
                    EXPECT_EQ(window->h(), size.height);
                    // The same index is used for the template's entry and for the backend's
                    // widget, so this also checks that both keep the controls in the same order.
                    for (std::size_t i = 0; i < dialog->Controls().size(); ++i) {
                      const platform::ControlTemplate& item = dialog->Controls()[i].source;
                      const platform::WindowRect place = platform::mapDialogRect(units, item.x, item.y, item.width,
                                                                                 item.height);
                      Fl_Widget* widget = backend().controlOf(*dialog, i);
                      EXPECT_NE(widget, nullptr);
                      if (widget == nullptr) continue;
                      EXPECT_EQ(widget->x(), place.x);
                      EXPECT_EQ(widget->y(), place.y);
                      EXPECT_EQ(widget->w(), place.width);
                      EXPECT_EQ(widget->h(), place.height);
                      // At 96 dots per inch, 12 points are 12 * 96 / 72 = 16 pixels.
                      EXPECT_EQ(widget->labelsize(), 16);  // 12 points
                    }
                    return true;
                  },
                  [&] {
                    Fl_Button* convert = buttonLabelled(*backend().windowOf(*frame), "KIRO-L1のメカをコンバートする");
                    if (convert == nullptr) return false;
                    // Calls what FLTK calls after a click, without an X event. How real button
                    // events arrive is tested with sendPress() further down.
                    convert->do_callback();
                    return true;
                  },
                  [&] {
                    Fl_Button* exit = buttonLabelled(*backend().windowOf(*frame), "終了");
                    if (exit == nullptr) return false;
                    exit->do_callback();
                    return true;
                  }});
  // Blocks until the exit step has closed the window. Were a step to fail, UserSteps would hide
  // the windows so that the loop does not wait for good.
  EXPECT_EQ(application.Run(), 0);
  EXPECT_TRUE(user.done());
  EXPECT_EQ(commands, std::vector<int>{101});
  // The frame object still belongs to the application at this point; only its window is gone, and
  // the backend no longer knows one for it.
  EXPECT_FALSE(application.GetMainWindow()->IsCreated());
  EXPECT_EQ(backend().windowOf(*application.GetMainWindow()), nullptr);
}

TEST_F(FltkBackendTest, MessageBoxShowsCaptionTextAndSignAndAnswersTheKeysAsThePlatform) {
  using platform::kIdCancel;
  using platform::kIdOk;
  using platform::kIdYes;
  // The keys of a case are pressed one per step. In the Yes/No case the box has to survive Escape
  // for the second step to find it and press Enter, which takes the default Yes. With OK alone,
  // Escape answers OK because there is no Cancel to choose.
  const struct {
    unsigned type;
    std::vector<int> keys;
    std::vector<std::string> buttons;
    int expected;
  } cases[] = {
      {platform::kMbYesNoCancel | platform::kMbIconExclamation, {FL_Enter}, {"はい(&Y)", "いいえ(&N)", "キャンセル"}, kIdYes},
      {platform::kMbYesNoCancel, {FL_Escape}, {"はい(&Y)", "いいえ(&N)", "キャンセル"}, kIdCancel},
      {platform::kMbYesNo, {FL_Escape, FL_Enter}, {"はい(&Y)", "いいえ(&N)"}, kIdYes},  // no Cancel: Escape does nothing
      {platform::kMbOk | platform::kMbIconExclamation, {FL_Escape}, {"OK"}, kIdOk},
      {platform::kMbOkCancel, {FL_KP_Enter}, {"OK", "キャンセル"}, kIdOk},
  };
  const std::string caption = "KIRO-L1 to L2 Converter";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    std::vector<std::function<bool()>> steps;
    // The first step only looks and leaves the box open; the steps added after it press the keys.
    steps.push_back([&] {
      Fl_Window* box = shownWindowLabelled(caption);
      if (box == nullptr) return false;
      EXPECT_EQ(Fl::modal(), box);
      EXPECT_EQ(windowClassOf(*box), "Ladder.Ladder");
      std::vector<platform::StaticText*> texts = widgetsIn<platform::StaticText>(*box);
      EXPECT_EQ(texts.size(), 1u);
      if (!texts.empty()) {
        // The text is passed with "\r\n" and in the program's encoding, and has to arrive in the
        // widget as UTF-8 with a plain "\n".
        EXPECT_EQ(texts.front()->text(), "メカ ROBO.L2P はすでに存在します。\n上書きしますか?");
      }
      // The icon bits are masked out of the type, which carries the choice of buttons as well, so
      // the sign has to be present exactly when the type asks for it.
      EXPECT_EQ(!widgetsIn<platform::ExclamationSign>(*box).empty(),
                (c.type & platform::kMbIconMask) == platform::kMbIconExclamation);
      std::vector<std::string> labels;
      for (Fl_Button* button : widgetsIn<Fl_Button>(*box)) labels.emplace_back(button->label());
      EXPECT_EQ(labels, c.buttons);
      return true;
    });
    for (int key : c.keys) {
      // The key is captured by value because the loop variable is gone by the time the step runs.
      // The caption lives until the end of the test and can be a reference.
      steps.push_back([&caption, key] {
        Fl_Window* box = shownWindowLabelled(caption);
        if (box == nullptr) return false;
        pressKey(*box, key);
        return true;
      });
    }
    UserSteps user(std::move(steps));
    // The call runs its own loop until the box is answered, so the steps must already be waiting
    // on their timer.
    EXPECT_EQ(platform::messageBox(nullptr, sjis("メカ ROBO.L2P はすでに存在します。\r\n上書きしますか?"), caption, c.type),
              c.expected);
    EXPECT_TRUE(user.done());
    EXPECT_EQ(shownWindowLabelled(caption), nullptr);
  }
}

// No loop runs in this test. The program shows progress while it is busy, so creating the dialog
// and changing a line have to reach the screen by themselves.
TEST_F(FltkBackendTest, ProgressDialogShowsEachLineAtOnceAndCannotBeClosed) {
  platform::TDialog progress(nullptr, kProgressDialogResource);
  ASSERT_TRUE(progress.Create());
  Fl_Window* window = backend().windowOf(progress);
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(window->shown());
  EXPECT_EQ(std::string(window->label()), "KIRO-L1→KIRO-L2 データコンバータ");
  EXPECT_FALSE(window->modal());

  // Texts are set by control id but looked up here by position in the template: id 258 is the
  // control at index 2, and index 1 is the fixed label beside it.
  ASSERT_TRUE(progress.SetControlText(258, sjis("vehicles\\CAR.FSC")));
  auto* source = dynamic_cast<platform::StaticText*>(backend().controlOf(progress, 2));
  ASSERT_NE(source, nullptr);
  EXPECT_EQ(source->text(), "vehicles\\CAR.FSC");
  // FLTK clears a window's damage when it draws it. Zero right after the call means that the text
  // was drawn within SetControlText() and not left for a later pass of the loop.
  EXPECT_EQ(window->damage(), 0) << "the new line waits to be drawn";
  auto* label = dynamic_cast<platform::StaticText*>(backend().controlOf(progress, 1));
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->text(), "コピー元");

  // FLTK announces a request to close by calling the window's callback with FL_CLOSE as the
  // current event. Setting the event by hand imitates the close button, which the dialog has to
  // ignore; the program itself can still end it with Destroy() below.
  Fl::e_number = FL_CLOSE;
  window->do_callback();
  EXPECT_TRUE(progress.IsCreated());
  EXPECT_TRUE(window->shown());

  progress.Destroy();
  EXPECT_EQ(backend().windowOf(progress), nullptr);
}

class FltkFileDialogTest : public FltkBackendTest {
 protected:
  // A skip or failure in the base method returns only from that method, so it is asked for again
  // here before going on. The files mix upper and lower case, and note.txt is there to be filtered
  // out.
  void SetUp() override {
    FltkBackendTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    temp.write("ROBO.FSC", "robo");
    temp.write("arm.fsc", "arm");
    temp.write("note.txt", "note");
    temp.write("vehicles\\CAR.FSC", "car");
    data.Flags = platform::kOfnFileMustExist | platform::kOfnHideReadOnly;
    data.Filter = sjis("KIRO-L1 メカ(*.FSC)|*.FSC|");
    data.InitialDir = temp.path();
    data.DefExt = "FSC";
    data.Title = sjis("コンバートするメカデザインファイルを指定してください");
  }

  static constexpr const char* kTitle = "コンバートするメカデザインファイルを指定してください";

  // Types a name into the chooser's name field as a user does, and confirms.
  static std::function<bool()> typeAndConfirm(std::string name) {
    // The step takes its own copy of the name, as it runs long after this function has returned.
    // Until the chooser has both a name field and an OK button it reports false and is tried
    // again.
    return [name] {
      Fl_Window* chooser = shownWindowLabelled(kTitle);
      if (chooser == nullptr) return false;
      std::vector<Fl_File_Input*> fields = widgetsIn<Fl_File_Input>(*chooser);
      Fl_Button* ok = buttonLabelled(*chooser, "OK");
      if (fields.empty() || ok == nullptr) return false;
      // Setting the value does not call the field's callback, so this is done by hand, with the
      // cursor at the end as it stands after typing. OK comes last, once the chooser has been told
      // of the name.
      fields.front()->value(name.c_str());
      fields.front()->position(fields.front()->size());
      fields.front()->do_callback();
      ok->do_callback();
      return true;
    };
  }

  TemporaryFolder temp;
  // The dialogs made from this write the chosen name back into it, so the tests read FileName here
  // after Execute().
  platform::TOpenSaveDialog::TData data;
};

// The first step gathers what the chooser shows, the second picks the program's filter again and
// the third types a name. The lists are compared only after Execute() has returned.
TEST_F(FltkFileDialogTest, ListsTheFilesOfTheFilterIgnoringCaseAndAddsTheDefaultExtension) {
  std::vector<std::string> listed;
  std::vector<std::string> menu;
  std::vector<std::string> words;
  UserSteps user({[&] {
                    Fl_Window* chooser = shownWindowLabelled(kTitle);
                    if (chooser == nullptr) return false;
                    std::vector<Fl_File_Browser*> lists = widgetsIn<Fl_File_Browser>(*chooser);
                    // An empty list means that the folder has not been read yet, so the step
                    // waits.
                    if (lists.empty() || lists.front()->size() == 0) return false;
                    // Lines of an FLTK browser are counted from 1, not from 0.
                    for (int line = 1; line <= lists.front()->size(); ++line) listed.emplace_back(lists.front()->text(line));
                    for (Fl_Choice* choice : widgetsIn<Fl_Choice>(*chooser)) {
                      // The size of an FLTK menu includes its closing empty entry: three visible
                      // entries give a size of 4, hence the minus one.
                      for (int item = 0; item < choice->size() - 1; ++item) {
                        menu.emplace_back(choice->text(item) != nullptr ? choice->text(item) : "");
                      }
                      // Nothing of the shown entry is cut off.
                      fl_font(choice->textfont(), choice->textsize());
                      // The width is measured in the font set on the line before; without that, it
                      // would be the width in whatever font was used last. Twenty pixels of the
                      // control have to remain beside the text.
                      EXPECT_LT(fl_width(choice->text()), choice->w() - 20) << choice->text();
                    }
                    for (Fl_Button* button : widgetsIn<Fl_Button>(*chooser)) {
                      if (button->label() != nullptr && *button->label() != '\0') words.emplace_back(button->label());
                    }
                    return true;
                  },
                  // Choosing the program's entry keeps its case-insensitive list.
                  [&] {
                    Fl_Window* chooser = shownWindowLabelled(kTitle);
                    std::vector<Fl_Choice*> choices = widgetsIn<Fl_Choice>(*chooser);
                    if (choices.empty()) return false;
                    choices.front()->value(0);
                    choices.front()->do_callback();
                    std::vector<Fl_File_Browser*> lists = widgetsIn<Fl_File_Browser>(*chooser);
                    // The four lines are "../", "vehicles/", ROBO.FSC and arm.fsc. A list that
                    // minded case would lose arm.fsc, and one without the filter would gain
                    // note.txt.
                    EXPECT_EQ(lists.front()->size(), 4);
                    return true;
                  },
                  // The chooser completes a typed prefix of a name in its own
                  // case; "Arm" is none, and finds arm.fsc all the same.
                  typeAndConfirm("Arm")});
  platform::TFileOpenDialog dialog(nullptr, data);
  EXPECT_EQ(dialog.Execute(), platform::kIdOk);
  EXPECT_TRUE(user.done());
  // The name comes back as typed, with the default extension added: "Arm" becomes "Arm.FSC"
  // although the file on disk is arm.fsc. As the flags demand an existing file, this also shows
  // that the check ignores case.
  EXPECT_EQ(data.FileName, temp.file("Arm.FSC"));
  EXPECT_EQ(listed, (std::vector<std::string>{"../", "vehicles/", "ROBO.FSC", "arm.fsc"}));
  // The filter as the program gives it, then FLTK's own entries in Japanese.
  EXPECT_EQ(menu, (std::vector<std::string>{"KIRO-L1 メカ(*.FSC)", "すべてのファイル (*)", "フィルタを指定"}));
  for (const char* word : {"プレビュー", "隠しファイルを表示", "OK", "キャンセル"}) {
    EXPECT_NE(std::find(words.begin(), words.end(), word), words.end()) << word;
  }
}

// The first step names a file that does not exist, the second answers the report with Enter, and
// the third finds the chooser open again and cancels it. Execute() covers the whole exchange in
// one call.
TEST_F(FltkFileDialogTest, AMissingFileIsReportedAndTheChooserComesBackUntilCancelled) {
  std::string report;
  std::string nameAfterwards;
  UserSteps user({typeAndConfirm("nothing"),
                  [&] {
                    Fl_Window* box = shownWindowLabelled(kTitle);
                    // The report and the chooser bear the same title, so the title alone does not
                    // tell them apart. Only the message box holds a StaticText, and the step waits
                    // for that.
                    if (box == nullptr || widgetsIn<platform::StaticText>(*box).empty()) return false;
                    report = widgetsIn<platform::StaticText>(*box).front()->text();
                    pressKey(*box, FL_Enter);
                    return true;
                  },
                  [&] {
                    Fl_Window* chooser = shownWindowLabelled(kTitle);
                    Fl_Button* cancel = chooser != nullptr ? buttonLabelled(*chooser, "キャンセル") : nullptr;
                    if (cancel == nullptr) return false;
                    std::vector<Fl_File_Input*> fields = widgetsIn<Fl_File_Input>(*chooser);
                    if (!fields.empty() && fields.front()->value() != nullptr) nameAfterwards = fields.front()->value();
                    cancel->do_callback();
                    return true;
                  }});
  platform::TFileOpenDialog dialog(nullptr, data);
  EXPECT_EQ(dialog.Execute(), platform::kIdCancel);
  EXPECT_TRUE(user.done());
  // The report names the file looked for, default extension included, while the field keeps the
  // name without it.
  EXPECT_EQ(report, "ファイルが見つかりません: nothing.FSC");
  // The name as typed comes back in the field, with one slash before it.
  EXPECT_EQ(nameAfterwards, temp.hostPath() + "/nothing");
}

// A forward slash is accepted in the typed name and comes back as the program's backslash:
// "vehicles/car" turns into the full path of vehicles\car.FSC. The file on disk is CAR.FSC, so the
// subfolder is searched without regard to case too.
TEST_F(FltkFileDialogTest, ANameInASubfolderIsReturnedAsAFullProgramPath) {
  UserSteps user({typeAndConfirm("vehicles/car")});
  platform::TFileOpenDialog dialog(nullptr, data);
  EXPECT_EQ(dialog.Execute(), platform::kIdOk);
  EXPECT_EQ(data.FileName, temp.file("vehicles\\car.FSC"));
}

// X events to the program's own window, as a user's clicks and keys would
// arrive while a chooser runs.
void sendPress(Fl_Window& window, int x, int y) {
  // The events travel through the server and back into this program's own queue, so FLTK reads
  // them like real input, unlike pressKey(). The position is given relative to the window, and the
  // root position is derived from it by adding the window's own.
  XEvent event{};
  event.xbutton.type = ButtonPress;
  event.xbutton.display = fl_display;
  event.xbutton.window = fl_xid(&window);
  event.xbutton.root = RootWindow(fl_display, fl_screen);
  event.xbutton.x = x;
  event.xbutton.y = y;
  event.xbutton.x_root = window.x() + x;
  event.xbutton.y_root = window.y() + y;
  event.xbutton.button = Button1;
  event.xbutton.same_screen = True;
  XSendEvent(fl_display, event.xbutton.window, False, ButtonPressMask, &event);
  event.xbutton.type = ButtonRelease;
  // X reports the state just before an event, so at the release the first button still counts as
  // held down.
  event.xbutton.state = Button1Mask;
  XSendEvent(fl_display, event.xbutton.window, False, ButtonReleaseMask, &event);
  // Waits until the server has handled both requests. False keeps the events already queued, among
  // them the ones just sent.
  XSync(fl_display, False);
}

// The same click is sent twice. During the wait it may only be counted and must not reach the
// button; afterwards it has to press the button, which proves that the filter was in force only
// for the wait.
TEST_F(FltkBackendTest, ChooserWaitCountsClicksAndDropsInput) {
  std::vector<int> commands;
  MainDialog dialog(commands);
  platform::TFrameWindow frame(nullptr, "KIRO-L1 to L2 Converter",
                               std::unique_ptr<platform::TWindow>(new MainDialog(commands)), true);
  ASSERT_TRUE(frame.Create());
  frame.Show(platform::kSwShowNormal);
  Fl_Window* window = backend().windowOf(frame);
  ASSERT_NE(window, nullptr);
  // Runs the loop until the window is visible and drawn, for up to 200 waits of 0.01 seconds, so
  // that events for its first appearance are out of the way before the clicks are counted.
  for (int i = 0; i < 200 && (!window->visible() || window->damage() != 0); ++i) Fl::wait(0.01);
  auto* client = static_cast<platform::TDialog*>(frame.GetClientWindow());
  Fl_Widget* convert = backend().controlOf(*client, 0);
  ASSERT_NE(convert, nullptr);

  sendPress(*window, convert->x() + convert->w() / 2, convert->y() + convert->h() / 2);
  platform::WaitingMessages seen;
  // The click may take a moment to arrive, so the queue is pumped again until one is seen, for
  // about a second at most. The press and its release together have to count as one click.
  for (int i = 0; i < 100 && seen.clicks == 0; ++i) {
    platform::WaitingMessages pumped = platform::pumpWaitingMessages(&frame);
    seen.clicks += pumped.clicks;
    seen.activated = seen.activated || pumped.activated;
    if (seen.clicks == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(seen.clicks, 1);
  EXPECT_TRUE(seen.userReached());
  EXPECT_TRUE(commands.empty()) << "the click reached the button";
  // The waiting loop puts its own dispatch function in FLTK's place to catch the input. Null means
  // that FLTK handles events itself again.
  EXPECT_EQ(Fl::event_dispatch(), nullptr) << "the waiting loop left its filter behind";

  // Outside the wait the same click presses the button.
  sendPress(*window, convert->x() + convert->w() / 2, convert->y() + convert->h() / 2);
  for (int i = 0; i < 100 && commands.empty(); ++i) Fl::wait(0.01);
  EXPECT_EQ(commands, std::vector<int>{101});
  frame.Destroy();
}

// XQueryTree lists the root's children from bottom to top, so the last entry is the window in
// front. The list belongs to Xlib and is copied before it is released.
std::vector<Window> stackingOrder() {
  Window root = 0;
  Window parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  XQueryTree(fl_display, RootWindow(fl_display, fl_screen), &root, &parent, &children, &count);
  std::vector<Window> order(children, children + count);
  if (children != nullptr) XFree(children);
  return order;
}

TEST_F(FltkBackendTest, BringsTheTopLevelWindowOfAProcessToTheFront) {
  const long chooserProcess = 424242;  // no such process needs to run: the property names it
  Display* display = fl_display;
  Window root = RootWindow(display, fl_screen);
  Window chooser = XCreateSimpleWindow(display, root, 10, 10, 100, 100, 0, 0, 0);
  Window other = XCreateSimpleWindow(display, root, 20, 20, 100, 100, 0, 0, 0);
  Atom pid = XInternAtom(display, "_NET_WM_PID", False);
  // Xlib expects items of format 32 as an array of long, even where a long has 64 bits. This is
  // why the process number is declared as long.
  XChangeProperty(display, chooser, pid, XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&chooserProcess), 1);
  XMapWindow(display, chooser);
  // The other window is mapped on top, and the assertion below makes sure of it; otherwise the
  // chooser might already be in front and the call would prove nothing.
  XMapRaised(display, other);
  XSync(display, False);
  ASSERT_EQ(stackingOrder().back(), other);

  EXPECT_TRUE(platform::bringProcessWindowToFront(chooserProcess));
  XSync(display, False);
  EXPECT_EQ(stackingOrder().back(), chooser);
  // No window carries the next number, so the call has to report that it found none.
  EXPECT_FALSE(platform::bringProcessWindowToFront(chooserProcess + 1));

  XDestroyWindow(display, chooser);
  XDestroyWindow(display, other);
  XSync(display, False);
}

// --- The built program on the display

fs::path builtProgram() {
  // The link leads to the running test program, and the built program is expected in the same
  // folder. The form with an error code does not throw, so callers simply test whether the
  // resulting path exists.
  std::error_code error;
  return fs::read_symlink("/proc/self/exe", error).parent_path() / "ladder";
}

// The first top-level window (or a window manager's client of one) named so.
Window windowNamed(const std::string& name) {
  // Looks only at the direct children of the root and reads their WM_NAME. The result 0 is never a
  // valid window, so callers use it for "not found".
  for (Window window : stackingOrder()) {
    char* title = nullptr;
    if (XFetchName(fl_display, window, &title) != 0 && title != nullptr) {
      const bool found = name == title;
      XFree(title);
      if (found) return window;
    }
  }
  return 0;
}

// The built program run on the test's display from a copy of the sample
// installation, with what it prints kept.
class RunningProgram {
 public:
  // Everything the child needs is prepared before the fork: a copy of the samples, a link to the
  // program inside its L2 folder, and the suppressions in a file, as the function at the top of
  // this program has no effect in another process. The child then changes into that folder,
  // redirects its streams, sets the environment and becomes the program.
  explicit RunningProgram(const std::string& display) {
    root_ = temp_.hostPath();
    fs::copy(sourceTree() / "examples", root_, fs::copy_options::recursive);
    fs::create_symlink(builtProgram(), root_ / "L2/ladder");
    output_ = root_ / "output.txt";
    const fs::path suppressions = root_ / "lsan.supp";
    std::ofstream(suppressions) << kXLibraryLeaks;
    pid_ = ::fork();
    // Reading from /dev/null gives an end of file at once, so a console prompt cannot hang the
    // test. If the program cannot be started, the child leaves with 127, as a shell would report
    // it, and through _exit(), which skips the exit handlers it inherited from the test program.
    if (pid_ == 0) {
      ::chdir((root_ / "L2").c_str());
      int null = ::open("/dev/null", O_RDONLY);
      int out = ::open(output_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      ::dup2(null, STDIN_FILENO);
      ::dup2(out, STDOUT_FILENO);
      ::dup2(out, STDERR_FILENO);
      ::setenv("DISPLAY", display.c_str(), 1);
      ::unsetenv("WAYLAND_DISPLAY");
      ::setenv("LSAN_OPTIONS", ("suppressions=" + suppressions.string()).c_str(), 1);
      ::execl("./ladder", "ladder", static_cast<char*>(nullptr));
      ::_exit(127);
    }
  }
  ~RunningProgram() {
    // Both conditions matter. A process id of -1 would make kill() address every process it may
    // signal, and the number of a process already waited for could belong to another one by now.
    // The wait after the kill leaves no zombie behind.
    if (pid_ > 0 && !ended_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  RunningProgram(const RunningProgram&) = delete;
  RunningProgram& operator=(const RunningProgram&) = delete;

  // A failed fork leaves -1 behind, which no later call should be given.
  bool started() const { return pid_ > 0; }

  // The program's main window once it is on the display, 0 when it does not come.
  Window mainWindow() const {
    Window main = 0;
    // Asks up to 1000 times with 10 milliseconds between, about ten seconds, since the program
    // needs time to start and map its window.
    for (int i = 0; i < 1000 && main == 0; ++i) {
      main = windowNamed("KIRO-L1 to L2 Converter");
      if (main == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return main;
  }

  // The wait status once the program has ended within ten seconds; nothing
  // (and the program killed) when it did not.
  std::optional<int> ended() {
    int status = 0;
    pid_t done = 0;
    for (int i = 0; i < 1000 && done == 0; ++i) {
      // With WNOHANG, waitpid() returns 0 while the program is still running. Once it returns the
      // process id, the status has been collected and cannot be asked for again, so ended_ is set
      // to keep the destructor away from that id. After a timeout ended_ stays false, and the
      // destructor does the killing.
      done = ::waitpid(pid_, &status, WNOHANG);
      if (done == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (done == 0) return std::nullopt;
    ended_ = true;
    return status;
  }

  // Reads the file afresh at each call. Standard output and error share one descriptor, so both
  // appear in the order in which they were written.
  std::string printed() const {
    std::ifstream in(output_);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }

 private:
  // Declared first so that the folder is there before the paths are set, and removed last, after
  // the destructor's body has stopped a program that might still be using it.
  TemporaryFolder temp_;
  fs::path root_;
  fs::path output_;
  pid_t pid_ = -1;
  bool ended_ = false;
};

TEST_F(FltkBackendTest, TheProgramOpensItsWindowOnTheDisplayAndEndsAtItsCloseButton) {
  if (!fs::exists(builtProgram())) GTEST_SKIP() << "the program is not built: " << builtProgram();
  RunningProgram program(display());
  ASSERT_TRUE(program.started());

  const Window main = program.mainWindow();
  EXPECT_NE(main, 0u) << "no main window on the display";
  if (main != 0) {
    // Without a window manager nobody turns a click on a close button into a message, so the test
    // sends the WM_DELETE_WINDOW message itself. With an empty event mask, X delivers it to the
    // client that created the window.
    XEvent close{};
    close.xclient.type = ClientMessage;
    close.xclient.window = main;
    close.xclient.message_type = XInternAtom(fl_display, "WM_PROTOCOLS", False);
    close.xclient.format = 32;
    close.xclient.data.l[0] = static_cast<long>(XInternAtom(fl_display, "WM_DELETE_WINDOW", False));
    close.xclient.data.l[1] = CurrentTime;
    XSendEvent(fl_display, main, False, NoEventMask, &close);
    XSync(fl_display, False);
  }
  // Asked for even when no window was found, so the status and the printed text still help to
  // explain the failure.
  const std::optional<int> status = program.ended();
  if (!status) {
    ADD_FAILURE() << "the program did not end at its close button";
  } else {
    EXPECT_TRUE(WIFEXITED(*status));
    EXPECT_EQ(WEXITSTATUS(*status), 0);
  }
  // The "> " is the prompt of the program's console. Finding it would mean that the program had
  // fallen back to the console instead of opening its window.
  EXPECT_EQ(program.printed().find("> "), std::string::npos) << "the console ran instead:\n" << program.printed();
}

TEST_F(FltkBackendTest, AMainWindowDestroyedFromOutsideClosesTheProgramWithoutAnXError) {
  // With no window manager to ask, another client (xdotool windowclose, a
  // desktop's kill) destroys the window outright; drawings already due for it
  // then fail. The program ends as at its close button.
  if (!fs::exists(builtProgram())) GTEST_SKIP() << "the program is not built: " << builtProgram();
  // The tool is optional: where it is missing, the third case destroys the window through Xlib
  // like the first.
  const std::string xdotool = programOnPath("xdotool");
  struct Case {
    const char* name;
    std::function<void(Window)> destroy;
  };
  const Case cases[] = {
      {"XDestroyWindow",
       [](Window main) {
         // X lets one client destroy another's window. The sync makes sure that the request has
         // been carried out before the test begins to wait for the program's end.
         XDestroyWindow(fl_display, main);
         XSync(fl_display, False);
       }},
      {"destroyed while it is being drawn",
       [](Window main) {
         // Exposures asked for right before the window goes.
         XClearArea(fl_display, main, 0, 0, 0, 0, True);
         // The call before this one clears the whole window, zero sizes meaning up to its edges,
         // and asks for an exposure. As the destruction follows at once, the program gets a
         // request to draw a window that no longer exists.
         XDestroyWindow(fl_display, main);
         XSync(fl_display, False);
       }},
      {"xdotool windowclose",
       [&xdotool](Window main) {
         if (xdotool.empty()) {
           XDestroyWindow(fl_display, main);
         } else {
           // The tool is a process of its own and finds the server through DISPLAY, which is set
           // around the command. The window is passed as a decimal number.
           const std::string command = xdotool + " windowclose " + std::to_string(main);
           ::setenv("DISPLAY", display().c_str(), 1);
           EXPECT_EQ(std::system(command.c_str()), 0);
           ::setenv("DISPLAY", "", 1);
         }
         XSync(fl_display, False);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets a fresh program and folder. When an assertion leaves the loop early, the
    // destructor still ends the process.
    RunningProgram program(display());
    ASSERT_TRUE(program.started());
    const Window main = program.mainWindow();
    ASSERT_NE(main, 0u) << "no main window on the display";
    c.destroy(main);
    const std::optional<int> status = program.ended();
    ASSERT_TRUE(status.has_value()) << "the program went on without its window\n" << program.printed();
    EXPECT_TRUE(WIFEXITED(*status)) << program.printed();
    EXPECT_EQ(WEXITSTATUS(*status), 0) << program.printed();
    // Xlib's error report names the failed request, such as X_GetWindowAttributes, and the error,
    // such as BadWindow. Neither may appear in the output, even if the exit status is 0.
    EXPECT_EQ(program.printed().find("X_"), std::string::npos) << program.printed();
    EXPECT_EQ(program.printed().find("Bad"), std::string::npos) << program.printed();
  }
}

TEST_F(FltkBackendTest, DrawingWithAGraphicsContextAskedForAGoneWindowEndsNothing) {
  // A window destroyed from outside before its first drawing: the graphics
  // context asked for it is never made, and each use of it fails as well.
  // Xlib's own handler would end this test program.
  Window gone = XCreateSimpleWindow(fl_display, RootWindow(fl_display, fl_screen), 0, 0, 10, 10, 0, 0, 0);
  // XCreateGC returns a context on the client's side without waiting for an answer, so the calls
  // below all go out and fail only at the server. The errors come back at the two syncs, that is,
  // while this test is still running to notice them.
  XDestroyWindow(fl_display, gone);
  GC context = XCreateGC(fl_display, gone, 0, nullptr);
  XSetForeground(fl_display, context, 1);
  XFillRectangle(fl_display, gone, context, 0, 0, 5, 5);
  XSync(fl_display, False);
  XFreeGC(fl_display, context);
  XSync(fl_display, False);
  // The display still serves this program.
  XWindowAttributes root;
  // This request needs a reply, so success shows that the connection itself survived the errors.
  EXPECT_NE(XGetWindowAttributes(fl_display, RootWindow(fl_display, fl_screen), &root), 0);
}

TEST_F(FltkBackendTest, AMessageBoxDestroyedFromOutsideAnswersAsItsEscapeKey) {
  // The box's own loop would wait for an answer that can never come.
  Fl::add_timeout(0.3, [](void*) {
    // Runs from the box's own loop, after the delay has given it time to appear. The box is found
    // as the modal window, and it is destroyed through X directly so that FLTK is not told
    // beforehand, as if another client had done it.
    for (Fl_Window* window = Fl::first_window(); window != nullptr; window = Fl::next_window(window)) {
      if (window->modal() && fl_xid(window) != 0) {
        XDestroyWindow(fl_display, fl_xid(window));
        XFlush(fl_display);
        return;
      }
    }
  });
  // Yes/No/Cancel is used because it has a Cancel, which is what the Escape key answers there.
  const int answer = backend().messageBox(nullptr, "gone", "caption", platform::kMbYesNoCancel);
  EXPECT_EQ(answer, platform::kIdCancel);
}

// --- The desktop's font resolution

// Sets the screen's X resources as xrdb does (null: none), for the windows made
// from here on; put back as they were at the end of the scope.
class DesktopResources {
 public:
  // Remembers the present property before replacing it. before_ stays empty when there was none,
  // and this differs from an empty string: the destructor then deletes the property instead of
  // writing one of no length.
  explicit DesktopResources(const char* resources) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(fl_display, root(), XA_RESOURCE_MANAGER, 0, 0x100000, False, XA_STRING, &type, &format,
                           &count, &remaining, &data) == Success && data != nullptr) {
      if (type == XA_STRING) before_ = std::string(reinterpret_cast<const char*>(data), count);
      XFree(data);
    }
    set(resources != nullptr ? std::optional<std::string>(resources) : std::nullopt);
  }
  ~DesktopResources() { set(before_); }
  DesktopResources(const DesktopResources&) = delete;
  DesktopResources& operator=(const DesktopResources&) = delete;

 private:
  // X keeps this property on the root window of screen 0 whatever the default screen is, so the
  // number is fixed here.
  static Window root() { return RootWindow(fl_display, 0); }
  static void set(const std::optional<std::string>& resources) {
    if (resources) {
      XChangeProperty(fl_display, root(), XA_RESOURCE_MANAGER, XA_STRING, 8, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(resources->data()), static_cast<int>(resources->size()));
    } else {
      XDeleteProperty(fl_display, root(), XA_RESOURCE_MANAGER);
    }
    // The property has to be in place at the server before the next window is made, as the
    // resolution may be read over another connection.
    XSync(fl_display, False);
  }
  std::optional<std::string> before_;
};

// Every label of the window's buttons and static texts fits its control as
// drawn in its own font: nothing is cut off.
void expectNothingCut(Fl_Window& window, const std::string& name) {
  for (Fl_Widget* widget : widgetsIn<Fl_Widget>(window)) {
    std::string text;
    if (auto* button = dynamic_cast<Fl_Button*>(widget)) {
      text = button->label() != nullptr ? button->label() : "";
    } else if (auto* staticText = dynamic_cast<platform::StaticText*>(widget)) {
      text = staticText->text();
    } else {
      continue;
    }
    if (text.empty()) continue;
    // fl_measure() uses the current font, so the widget's own is set first.
    fl_font(widget->labelfont(), widget->labelsize());
    // The width goes in as the limit at which text is wrapped and comes out as the width really
    // needed. A text that wraps shows up as too high, and a word that cannot be broken as too
    // wide.
    int width = widget->w();
    int height = 0;
    // Buttons draw "&" as it is here and their text on one line.
    fl_measure(text.c_str(), width, height, dynamic_cast<Fl_Button*>(widget) == nullptr ? 1 : 0);
    EXPECT_LE(width, widget->w()) << name << ": " << text;
    EXPECT_LE(height, widget->h()) << name << ": " << text;
  }
}

// The window's WM_NAME decoded by its type, in UTF-8.
std::string legacyNameOf(Fl_Window& window) {
  XTextProperty value{};
  if (XGetWMName(fl_display, fl_xid(&window), &value) == 0) return "(none)";
  std::string name;
  char** list = nullptr;
  int count = 0;
  // A positive result is the number of characters that could not be converted, not an error;
  // failures are negative, hence the comparison with Success. Only the first text of the list is
  // of interest.
  if (Xutf8TextPropertyToTextList(fl_display, &value, &list, &count) >= Success && count > 0) name = list[0];
  if (list != nullptr) XFreeStringList(list);
  XFree(value.value);
  return name;
}

// A picture of the window for a person to look at, kept in the build folder
// (nothing compares it); where ImageMagick's import is installed.
void keepScreenshot(Fl_Window& window, const std::string& fileName) {
  const std::string import = programOnPath("import");
  if (import.empty()) return;
  // The picture is taken by another process, so the window must really be drawn at the server
  // first: the loop runs for up to about a second, and the flush and the sync push out what is
  // left. When called from a step, this runs FLTK's loop inside the step.
  for (int i = 0; i < 100 && (!window.visible() || window.damage() != 0); ++i) Fl::wait(0.01);
  Fl::flush();
  XSync(fl_display, False);
  std::error_code error;
  const fs::path folder = fs::read_symlink("/proc/self/exe", error).parent_path();
  const std::string command = import + " -display " + std::string(DisplayString(fl_display)) + " -window " +
                              std::to_string(fl_xid(&window)) + " '" + (folder / fileName).string() + "'";
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
}

TEST_F(FltkBackendTest, AtTheDesktopsResolutionFontsAndSpacingGrowAndNothingIsCut) {
  struct Case {
    const char* resources;  // the screen's X resources; null: none
    int mainFontSize;       // 12 points
    int messageButtonHeight;
    const char* suffix;     // of the screenshots
  };
  // The second case is 1.5 times the first: 12 points are 12 * 144 / 72 = 24 pixels instead of 16,
  // and a button of 26 pixels becomes 39.
  const Case cases[] = {
      {nullptr, 16, 26, "96dpi"},
      {"Xft.antialias:\t1\nXft.dpi:\t144\n", 24, 39, "144dpi"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.suffix);
    // Has to come before the windows of this pass, which take their sizes when they are made. At
    // the end of the pass the old resources are put back, so the cases do not influence each
    // other.
    DesktopResources desktop(c.resources);
    std::vector<int> commands;
    platform::TFrameWindow frame(nullptr, "KIRO-L1 to L2 Converter",
                                 std::unique_ptr<platform::TWindow>(new MainDialog(commands)), true);
    ASSERT_TRUE(frame.Create());
    frame.Show(platform::kSwShowNormal);
    Fl_Window* main = backend().windowOf(frame);
    ASSERT_NE(main, nullptr);
    auto* client = static_cast<platform::TDialog*>(frame.GetClientWindow());
    const platform::DialogTemplate& source = *client->GetTemplate();
    const platform::WindowRect size =
        platform::mapDialogRect(backend().baseUnits(source.fontPointSize), 0, 0, source.width, source.height);
    EXPECT_EQ(main->w(), size.width);
    EXPECT_EQ(main->h(), size.height);
    EXPECT_EQ(backend().controlOf(*client, 0)->labelsize(), c.mainFontSize);
    expectNothingCut(*main, "the main window");
    keepScreenshot(*main, std::string("gui-main-") + c.suffix + ".png");

    platform::TDialog about(nullptr, kAboutDialogResource);
    ASSERT_TRUE(about.Create());
    // The texts are filled in before measuring, because the check looks at what the controls hold
    // at that moment.
    about.SetControlText(22004, "KIRO-L1 to L2 Converter");
    about.SetControlText(22001, "ladder Version 1.5.819");
    about.SetControlText(22002, "Copyright (C) the ladder developers");
    Fl_Window* aboutWindow = backend().windowOf(about);
    ASSERT_NE(aboutWindow, nullptr);
    // The about box is shown by hand here, while the progress dialog below is already on the
    // screen after Create().
    aboutWindow->show();
    expectNothingCut(*aboutWindow, "the about box");
    keepScreenshot(*aboutWindow, std::string("gui-about-") + c.suffix + ".png");
    about.Destroy();

    platform::TDialog progress(nullptr, kProgressDialogResource);
    ASSERT_TRUE(progress.Create());
    progress.SetControlText(258, sjis("vehicles\\CAR.FSC"));
    Fl_Window* progressWindow = backend().windowOf(progress);
    ASSERT_NE(progressWindow, nullptr);
    expectNothingCut(*progressWindow, "the progress dialog");
    keepScreenshot(*progressWindow, std::string("gui-progress-") + c.suffix + ".png");
    progress.Destroy();

    // The caption goes beyond ASCII on purpose: only then does reading WM_NAME by its declared
    // type show whether it was written correctly.
    const std::string caption = "KIRO-L1→KIRO-L2 データコンバータ";
    UserSteps user({[&] {
      Fl_Window* box = shownWindowLabelled(caption);
      if (box == nullptr) return false;
      for (Fl_Button* button : widgetsIn<Fl_Button>(*box)) EXPECT_EQ(button->h(), c.messageButtonHeight);
      EXPECT_EQ(legacyNameOf(*box), caption) << "WM_NAME read as ICCCM says";
      expectNothingCut(*box, "the message box");
      keepScreenshot(*box, std::string("gui-messagebox-") + c.suffix + ".png");
      // Closes the box by its Cancel, since the message is of the Yes/No/Cancel kind; otherwise
      // messageBox() below would not return.
      pressKey(*box, FL_Escape);
      return true;
    }});
    platform::messageBox(nullptr, sjis("メカ ROBO.L2P はすでに存在します。\r\n上書きしますか?"), sjis(caption.c_str()),
                         platform::kMbYesNoCancel | platform::kMbIconExclamation);
    EXPECT_TRUE(user.done());

    // FLTK's chooser keeps its own layout; its texts follow FLTK's normal size.
    const std::string title = "KIRO-L1のモーションファイルを指定してください";
    UserSteps chooserSteps({[&] {
      Fl_Window* chooser = shownWindowLabelled(title);
      Fl_Button* cancel = chooser != nullptr ? buttonLabelled(*chooser, "キャンセル") : nullptr;
      if (cancel == nullptr) return false;
      expectNothingCut(*chooser, "the file chooser");
      keepScreenshot(*chooser, std::string("gui-filedialog-") + c.suffix + ".png");
      cancel->do_callback();
      return true;
    }});
    platform::TOpenSaveDialog::TData data;
    data.Filter = sjis("KIRO-L1 モーション(*.FRM)|*.FRM|");
    data.Title = sjis(title.c_str());
    platform::TFileOpenDialog chooser(nullptr, data);
    EXPECT_EQ(chooser.Execute(), platform::kIdCancel);
    EXPECT_TRUE(chooserSteps.done());
    frame.Destroy();
  }
}

// The sizes of a window's icons (_NET_WM_ICON: width, height, then the pixels
// as ARGB, for each size) and the pixel at the middle of each.
std::vector<std::pair<int, unsigned long>> iconsOf(Fl_Window& window) {
  std::vector<std::pair<int, unsigned long>> icons;
  Atom type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long remaining = 0;
  unsigned char* data = nullptr;
  const Atom property = XInternAtom(fl_display, "_NET_WM_ICON", False);
  // Asks for up to 1 << 20 items of 32 bits, so all the icon sizes can be read in one go.
  if (XGetWindowProperty(fl_display, fl_xid(&window), property, 0, 1 << 20, False, XA_CARDINAL, &type, &format, &count,
                         &remaining, &data) != Success || data == nullptr) {
    return icons;
  }
  // Xlib returns items of format 32 as an array of long, so each takes 8 bytes where a long has 64
  // bits. The pixel is cut down to its lower 32 bits for the same reason.
  const auto* values = reinterpret_cast<const unsigned long*>(data);
  for (unsigned long at = 0; at + 2 <= count;) {
    const unsigned long width = values[at];
    const unsigned long height = values[at + 1];
    // A record that would reach past the data ends the walk; the icons found before it are kept.
    if (width == 0 || at + 2 + width * height > count) break;
    // For an icon of 16 by 16 at the start, the middle is item 2 + 8 * 16 + 8 = 138, and the next
    // record begins at 2 + 256 = 258.
    icons.emplace_back(static_cast<int>(width), values[at + 2 + (height / 2) * width + width / 2] & 0xFFFFFFFFul);
    at += 2 + width * height;
  }
  XFree(data);
  return icons;
}

// The sizes of the icons whose middle is the desktop icon's blue ground
// (#2D5F8A, opaque) between two rungs, give or take the smoothing of a rung
// near it at the smallest size.
std::vector<int> blueIconSizes(const std::vector<std::pair<int, unsigned long>>& icons) {
  std::vector<int> sizes;
  for (const auto& [size, argb] : icons) {
    // Each colour channel may differ by up to 32 steps: the red 0x2D, which is 45, accepts 13 to
    // 77. The opacity in the next line has no such margin.
    const auto near = [&](int shift, int value) { return std::abs(static_cast<int>((argb >> shift) & 0xFF) - value) <= 0x20; };
    if ((argb >> 24) == 0xFF && near(16, 0x2D) && near(8, 0x5F) && near(0, 0x8A)) sizes.push_back(size);
  }
  return sizes;
}

TEST_F(FltkBackendTest, EveryWindowCarriesTheDesktopsIconAtEachSize) {
  // The order counts as well, since the sizes are compared in the order in which the property
  // lists them.
  const std::vector<int> expected = {16, 32, 48, 64, 128};
  const std::string caption = "KIRO-L1 to L2 Converter";
  std::vector<int> boxIcons;
  // The box is looked at before there is a main window, so its icons cannot come from one. The
  // result is kept for after the call, and Enter closes the box.
  UserSteps user({[&] {
    Fl_Window* box = shownWindowLabelled(caption);
    if (box == nullptr) return false;
    boxIcons = blueIconSizes(iconsOf(*box));
    pressKey(*box, FL_Enter);
    return true;
  }});
  platform::messageBox(nullptr, sjis("アイコン"), caption, platform::kMbOk);
  EXPECT_TRUE(user.done());
  EXPECT_EQ(boxIcons, expected) << "the message box";

  std::vector<int> commands;
  TestApp application(commands);
  // A second set of steps for the second loop: the first one has finished by now and no longer
  // sets its timer.
  UserSteps main({[&] {
    Fl_Window* window = backend().windowOf(*application.GetMainWindow());
    if (window == nullptr || !window->shown()) return false;
    EXPECT_EQ(blueIconSizes(iconsOf(*window)), expected) << "the main window";
    Fl_Button* exit = buttonLabelled(*window, "終了");
    if (exit == nullptr) return false;
    exit->do_callback();
    return true;
  }});
  EXPECT_EQ(application.Run(), 0);
  EXPECT_TRUE(main.done());
}

}  // namespace

#endif  // LADDER_HAVE_FLTK

namespace {

#ifdef LADDER_HAVE_FLTK
// The chooser's patterns as its file list applies them; no display needed.
TEST(FltkPatternTest, ChooserPatternsMatchNamesRegardlessOfCase) {
  // The less obvious rows: a pattern has to cover the whole name, so "robo.fsc.bak" fails;
  // brackets stand for themselves, so "a[1].txt" does not match "a1.txt" as a character set would;
  // and "*.*" takes names without a dot, as on Windows.
  const struct {
    std::vector<std::string> patterns;
    std::string name;
    bool expected;
  } cases[] = {
      {{"*.FSC"}, "ROBO.FSC", true},   {{"*.FSC"}, "robo.fsc", true},  {{"*.FSC"}, "Arm.Fsc", true},
      {{"*.FSC"}, "robo.fsd", false},  {{"*.FSC"}, "robofsc", false},  {{"*.FSC"}, "robo.fsc.bak", false},
      {{"*.FRM", "*.L2M"}, "walk.l2m", true}, {{"*.FRM", "*.L2M"}, "walk.frm", true},
      {{"*.FRM", "*.L2M"}, "walk.l2p", false}, {{"a[1].txt"}, "A[1].TXT", true}, {{"a[1].txt"}, "a1.txt", false},
      {{"*.*"}, "README", true},       {{"ロボ*.fsc"}, "ロボット.FSC", true},
  };
  for (const auto& c : cases) {
    // Several patterns are joined into the one string that FLTK's matcher takes, so "walk.l2m" is
    // found although it fits only the second of the two.
    const std::string pattern = platform::chooserPattern(c.patterns);
    EXPECT_EQ(fl_filename_match(c.name.c_str(), pattern.c_str()) != 0, c.expected) << pattern << " " << c.name;
  }
}
#else
// Keeps the test's name in builds without FLTK, where it is reported as skipped instead of
// silently missing.
TEST(FltkPatternTest, ChooserPatternsMatchNamesRegardlessOfCase) { GTEST_SKIP() << "built without FLTK"; }
#endif

}  // namespace
