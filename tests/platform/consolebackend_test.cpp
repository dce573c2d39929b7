// The console protocol, driven through string streams: the main window's
// command loop, modal dialogs, message boxes, the open-file dialog and the
// modeless progress dialog, with UTF-8 on the console and Shift-JIS inside.
#include "platform/consolebackend.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/sjis.h"
#include "platform/translation.h"
#include "platform/uibackend.h"
#include "resources/resources.h"
#include "tests/support/platformstate.h"
#include "tests/support/scriptedui.h"

namespace {

using platform::kIdCancel;
using platform::kIdNo;
using platform::kIdOk;
using platform::kIdYes;

// Each test feeds typed lines as a string through console(), which builds a fresh ConsoleBackend
// and installs it as the UI backend. It then runs ordinary platform windows, dialogs or message
// boxes and compares their result and the exact text written. ConsoleApp puts a MainDialog into
// its frame window, and both record into one vector, so the order of button and application
// commands can be checked together. Tests that loop over a table of cases call TearDown and SetUp
// between cases, because the platform state is global.
class MainDialog : public platform::TDialog {
 public:
  explicit MainDialog(std::vector<int>& commands) : TDialog(nullptr, kMainDialogResource), commands_(commands) {}
  // The table is static and holds only member pointers, so one table serves every instance and the
  // object is passed at dispatch. Ids other than 101 and 102 go on to TDialog::Find.
  bool Find(int commandId) override {
    static const platform::ResponseTable<MainDialog> table{{101, &MainDialog::CmFirst}, {102, &MainDialog::CmSecond}};
    return table.dispatch(*this, commandId) || TDialog::Find(commandId);
  }
  void CmFirst() { commands_.push_back(101); }
  void CmSecond() { commands_.push_back(102); }

 private:
  // Borrowed from the creator, so the vector must stay alive as long as commands can still reach
  // this dialog.
  std::vector<int>& commands_;
};

class ConsoleApp : public platform::TApplication {
 public:
  ConsoleApp() : TApplication("Test App") {}
  // Takes only 2009, an id that MainDialog does not handle; the test reaches it by typing "#2009".
  // Returning false leaves any other id unhandled here.
  bool Find(int commandId) override {
    if (commandId != 2009) return false;
    commands.push_back(2009);
    return true;
  }
  // The dialog becomes the frame's client and gets this application's vector by reference, so 101,
  // 102 and 2009 are recorded in the order they arrive.
  void InitMainWindow() override {
    SetMainWindow(std::make_unique<platform::TFrameWindow>(nullptr, GetName(), std::make_unique<MainDialog>(commands),
                                                           true));
  }
  std::vector<int> commands;
};

class ConsoleBackendTest : public ::testing::Test {
 protected:
  // Resets before the test as well as after it, so state left by earlier code in the same process
  // cannot leak in. The dialogs are built from resource ids, so the resources must be installed
  // before a test creates one.
  void SetUp() override {
    resetPlatformState();
    platform::setProgramResources(&ladderResources());
  }
  void TearDown() override { resetPlatformState(); }
  // Installs a console that reads `input` (UTF-8).
  platform::ConsoleBackend& console(const std::string& input) {
    // Has to come before out_ is emptied, or the old backend's closing line feed would show up at
    // the start of the new output.
    backend_.reset();  // it ends the line of its last prompt
    // str() replaces the text but keeps the stream's state flags; without clear() an end of file
    // reached by the previous input would make the next read fail at once.
    in_.clear();
    in_.str(input);
    out_.str("");
    backend_ = std::make_unique<platform::ConsoleBackend>(in_, out_, [this]() { ++discards; });
    // The platform gets a plain pointer and the fixture keeps ownership, so the UI must not be
    // used once backend_ is gone.
    platform::setUiBackend(backend_.get());
    return *backend_;
  }
  std::string output() const { return out_.str(); }

  // Counts calls of the backend's discard callback. console() does not set it back to zero.
  int discards = 0;

 private:
  std::istringstream in_;
  std::ostringstream out_;
  // Declared after the streams so that it is destroyed before them: its destructor still writes to
  // out_.
  std::unique_ptr<platform::ConsoleBackend> backend_;
};

// Ends right after the prompt, without a line feed: typed input is not echoed into the output, so
// whatever is printed next follows "> " directly.
const std::string kButtons =
    "  1. KIRO-L1のメカをコンバートする\n"
    "  2. KIRO-L1のモーションをコンバートする\n"
    "  3. 終了\n"
    "> ";

TEST_F(ConsoleBackendTest, MainWindowListsButtonsAndTakesNumbersAndCommandIds) {
  // In turn: button 1 (101), a command by id, an empty line, a word, a number beyond the three
  // buttons, button 2 with a carriage return that must be ignored, and button 3, which ends the
  // run.
  console("1\n#2009\n\nnonsense\n9\n2\r\n3\n");
  ConsoleApp app;
  EXPECT_EQ(app.Run(), 0);
  EXPECT_EQ(app.commands, (std::vector<int>{101, 2009, 102}));
  std::string listing = "Test App\n" + kButtons;
  // A command lists the whole window again; an empty line only the buttons,
  // an unknown or out-of-range one the buttons' numbers first. The program's
  // last prompt gets its line feed.
  const std::string unknown = "1、2、3 のどれかで答えてください。\n" + kButtons;
  // The first three listings are the opening one and those after 101 and 2009; kButtons answers
  // the empty line, the two unknown blocks answer "nonsense" and "9", and the last listing follows
  // 102.
  EXPECT_EQ(output(), listing + listing + listing + kButtons + unknown + unknown + listing + "\n");
  EXPECT_FALSE(app.GetMainWindow()->IsCreated());
}

TEST_F(ConsoleBackendTest, EndOfInputClosesTheMainWindow) {
  // After command 101 the next read finds no more input; the window then closes and Run returns 0
  // rather than prompting again.
  console("1\n");
  ConsoleApp app;
  EXPECT_EQ(app.Run(), 0);
  EXPECT_EQ(app.commands, (std::vector<int>{101}));
  EXPECT_FALSE(app.GetMainWindow()->IsCreated());
}

TEST_F(ConsoleBackendTest, ModalDialogPrintsCaptionStaticsAndButtonsAndAnyLinePressesTheDefault) {
  // A line that names no button and input that ends at once both press OK. The output is the same
  // for both: at this point no line feed follows the prompt, even at end of input.
  for (const char* input : {"whatever\n", ""}) {
    console(input);
    platform::TDialog about(nullptr, kAboutDialogResource);
    EXPECT_EQ(about.Execute(), kIdOk) << "input " << input;
    EXPECT_EQ(output(),
              "ladder プログラムについて\n"
              "My Application\n"
              "Version\n"
              "\n"
              "\n"
              "  1. OK\n"
              "> ")
        << "input " << input;
  }
}

TEST_F(ConsoleBackendTest, MessageBoxChoicesAndAnswers) {
  struct Case {
    unsigned type;
    const char* input;
    int answer;
    const char* prompts;  // what follows the caption and text
  };
  // The first letter after any blanks decides, in either case, so "Yes please" is yes and "maybe"
  // is refused. Each refusal prints a hint and the prompt again. An empty or blank line answers
  // only a box whose sole button is OK. End of input takes Cancel if there is one, otherwise No,
  // otherwise OK, and ends the prompt's line.
  const Case cases[] = {
      {platform::kMbYesNoCancel, "n\n", kIdNo, "(Y)es / (N)o / (C)ancel > "},
      {platform::kMbYesNoCancel, "Yes please\n", kIdYes, "(Y)es / (N)o / (C)ancel > "},
      {platform::kMbYesNoCancel, "C\n", kIdCancel, "(Y)es / (N)o / (C)ancel > "},
      {platform::kMbYesNoCancel, "\nmaybe\n  y\n", kIdYes,
       "(Y)es / (N)o / (C)ancel > y、n、c のどれかで答えてください。\n(Y)es / (N)o / (C)ancel > y、n、c のどれかで答えてください。\n"
       "(Y)es / (N)o / (C)ancel > "},
      {platform::kMbYesNoCancel, "", kIdCancel, "(Y)es / (N)o / (C)ancel > \n"},
      {platform::kMbYesNoCancel, "\n", kIdCancel,
       "(Y)es / (N)o / (C)ancel > y、n、c のどれかで答えてください。\n(Y)es / (N)o / (C)ancel > \n"},
      {platform::kMbYesNo | platform::kMbIconExclamation, "", kIdNo, "(!) (Y)es / (N)o > \n"},
      {platform::kMbYesNo, "c\nN\n", kIdNo, "(Y)es / (N)o > y、n のどれかで答えてください。\n(Y)es / (N)o > "},
      {platform::kMbOk, "", kIdOk, "(O)K > \n"},
      {platform::kMbOk, "o\n", kIdOk, "(O)K > "},
      {platform::kMbOk, "\no\n", kIdOk, "(O)K > "},  // the empty line answers
      {platform::kMbOk, "x\n \n", kIdOk, "(O)K > o、空行 のどれかで答えてください。\n(O)K > "},
      {platform::kMbOkCancel, "", kIdCancel, "(O)K / (C)ancel > \n"},
      {platform::kMbOkCancel, "\no\n", kIdOk, "(O)K / (C)ancel > o、c のどれかで答えてください。\n(O)K / (C)ancel > "},
      {platform::kMbAbortRetryIgnore, "i\n", platform::kIdIgnore, "(A)bort / (R)etry / (I)gnore > "},
  };
  for (const Case& c : cases) {
    console(c.input);
    // The text goes in as Shift-JIS and is expected back as UTF-8, so this also covers the
    // conversion on output.
    EXPECT_EQ(platform::messageBox(nullptr, platform::sjis("メカ x はすでに存在します。"), "Caption", c.type), c.answer)
        << "input '" << c.input << "'";
    EXPECT_EQ(output(), std::string("[Caption]\nメカ x はすでに存在します。\n") + c.prompts) << "input '" << c.input << "'";
    TearDown();
    SetUp();
  }
}

// The hints follow the run's language; the prompt markers scripts read do not.
TEST_F(ConsoleBackendTest, HintsAreInTheRunsLanguageAndThePromptsAreNot) {
  // Stays in force across the TearDown and SetUp below, since the second box's hint is expected in
  // English too.
  platform::ScopedLanguage english(platform::Language::kEnglish);
  console("maybe\nn\n");
  EXPECT_EQ(platform::messageBox(nullptr, "Overwrite?", "Caption", platform::kMbYesNoCancel), kIdNo);
  EXPECT_EQ(output(), "[Caption]\nOverwrite?\n(Y)es / (N)o / (C)ancel > Answer y, n or c.\n(Y)es / (N)o / (C)ancel > ");
  TearDown();
  SetUp();
  console("x\n\n");
  EXPECT_EQ(platform::messageBox(nullptr, "Done.", "Caption", platform::kMbOk), kIdOk);
  EXPECT_EQ(output(), "[Caption]\nDone.\n(O)K > Answer o or an empty line.\n(O)K > ");
}

TEST_F(ConsoleBackendTest, MessageBoxKeepsTheLineFeedsOfItsText) {
  console("o\n");
  // Without a type argument the box has only OK. The text already ends in a line feed, so none is
  // added before the prompt, whereas "Done." above gets one.
  platform::messageBox(nullptr, "\n\aout of memory\n\n", "Ladder");
  EXPECT_EQ(output(), "[Ladder]\n\n\aout of memory\n\n(O)K > ");
}

class ConsoleOpenFileTest : public ConsoleBackendTest {
 protected:
  // The files differ on purpose: two extensions in different case that both match the filter, one
  // that does not match, a hidden one and one in a subfolder.
  void SetUp() override {
    ConsoleBackendTest::SetUp();
    temp.write("a.FSC", "a");
    temp.write("B.fsc", "b");
    temp.write("c.txt", "c");
    temp.write(".hidden.FSC", "h");
    temp.write("sub\\d.FSC", "d");
    data.Flags = platform::kOfnFileMustExist | platform::kOfnHideReadOnly;
    data.Filter = platform::sjis("KIRO-L1 メカ(*.FSC)|*.FSC|");
    data.InitialDir = temp.path();
    data.DefExt = "FSC";
    data.Title = platform::sjis("コンバートするメカデザインファイルを指定してください");
  }
  // The dialog object lives only for this call; the chosen name comes back through data.FileName,
  // which stays set for a later run.
  int run(const std::string& input) {
    console(input);
    return platform::TFileOpenDialog(nullptr, data).Execute();
  }
  // Folders are shown as host paths.
  std::string listing(const std::string& folder) const {
    return "コンバートするメカデザインファイルを指定してください\nKIRO-L1 メカ(*.FSC)\n" + platform::toHostPath(folder) + "\n";
  }
  // Folders come first, then files in byte order, so "B" precedes "a". c.txt fails the filter and
  // the hidden file is left out.
  std::string topListing() const { return listing(temp.path()) + "  1. sub/\n  2. B.fsc\n  3. a.FSC\n"; }

  TemporaryFolder temp;
  platform::TOpenSaveDialog::TData data;
};

TEST_F(ConsoleOpenFileTest, ListsSubfoldersAndMatchingFilesAndPicksByNumber) {
  EXPECT_EQ(run("3\n"), kIdOk);
  EXPECT_EQ(data.FileName, temp.file("a.FSC"));
  EXPECT_EQ(output(), topListing() + "File name > ");
}

TEST_F(ConsoleOpenFileTest, EntersFoldersAndGoesUp) {
  // Enters sub by number, goes up, enters it again by name, then picks its first file. Each change
  // of folder prints a new listing.
  EXPECT_EQ(run("1\n..\nsub\n1\n"), kIdOk);
  EXPECT_EQ(data.FileName, temp.file("sub\\d.FSC"));
  std::string sub = listing(temp.file("sub\\")) + "  1. d.FSC\n";
  EXPECT_EQ(output(), topListing() + "File name > " + sub + "File name > " + topListing() + "File name > " + sub +
                          "File name > ");
}

TEST_F(ConsoleOpenFileTest, TypedNamesAreRelativeOrAbsoluteWithEitherSlashAndGetTheDefaultExtension) {
  struct Case {
    std::string typed;
    std::string chosen;
  };
  // The filter limits only what is listed: c.txt is accepted when typed in full.
  const Case cases[] = {
      {"a", temp.file("a.FSC")},
      {"b.fsc", temp.file("b.fsc")},  // found ignoring case, returned as typed
      {"sub/d", temp.file("sub\\d.FSC")},
      {"sub\\d.FSC", temp.file("sub\\d.FSC")},
      {platform::toUtf8(temp.hostPath()) + "/sub/d.FSC", temp.file("sub\\d.FSC")},
      {platform::toUtf8(temp.path()) + "c.txt", temp.file("c.txt")},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(run(c.typed + "\n"), kIdOk) << c.typed;
    EXPECT_EQ(data.FileName, c.chosen) << c.typed;
    // SetUp writes the files again and restores the dialog data except FileName, so the last
    // choice remains as a preset. Every case here types a name, which overrides it.
    TearDown();
    SetUp();
  }
}

TEST_F(ConsoleOpenFileTest, MissingFileIsReportedWhenItMustExistAndAcceptedOtherwise) {
  // "robo" is completed to robo.FSC before the check, and the prompt returns without a new
  // listing. The empty line then cancels, as there is no preset.
  EXPECT_EQ(run("robo\n\n"), kIdCancel);
  EXPECT_EQ(output(), topListing() + "File name > File not found: robo.FSC\nFile name > ");
  EXPECT_TRUE(data.FileName.empty());

  data.Flags = platform::kOfnHideReadOnly;
  EXPECT_EQ(run("robo\n"), kIdOk);
  EXPECT_EQ(data.FileName, temp.file("robo.FSC"));
}

TEST_F(ConsoleOpenFileTest, AnEmptyLineTakesThePresetNameOrCancelsWithoutOneAndEndOfInputCancels) {
  // Does not match the *.FSC filter, so topListing() still holds.
  temp.write("VIREV1.INI", "v");
  struct Case {
    std::string preset;
    std::string input;
    int result;
    std::string chosen;
    std::string prompts;  // what follows the listing
  };
  const std::string presetPath = platform::toHostPath(temp.file("sub\\d.FSC"));
  // Cancelling leaves the preset in FileName unchanged. With MISSING.INI the empty line takes the
  // preset, the file is not found, and the end of input at the second prompt cancels.
  const Case cases[] = {
      {"VIREV1.INI", "", kIdCancel, "VIREV1.INI", "File name [VIREV1.INI] > \n"},
      {"VIREV1.INI", "\n", kIdOk, temp.file("VIREV1.INI"), "File name [VIREV1.INI] > "},
      {"VIREV1.INI", "  \n", kIdOk, temp.file("VIREV1.INI"), "File name [VIREV1.INI] > "},
      {"VIREV1.INI", "a\n", kIdOk, temp.file("a.FSC"), "File name [VIREV1.INI] > "},
      {"MISSING.INI", "\n", kIdCancel, "MISSING.INI",
       "File name [MISSING.INI] > File not found: MISSING.INI\nFile name [MISSING.INI] > \n"},
      // A preset path is shown as the host path and given back in program form.
      {temp.file("sub\\d.FSC"), "\n", kIdOk, temp.file("sub\\d.FSC"), "File name [" + presetPath + "] > "},
      {"", "\n", kIdCancel, "", "File name > "},
      {"", "", kIdCancel, "", "File name > \n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.preset + " / '" + c.input + "'");
    data.FileName = c.preset;
    EXPECT_EQ(run(c.input), c.result);
    EXPECT_EQ(data.FileName, c.chosen);
    EXPECT_EQ(output(), topListing() + c.prompts);
    TearDown();
    SetUp();
  }
}

TEST_F(ConsoleOpenFileTest, EntryNumbersItDoesNotHaveAreNamedAndUnreadableFolderFallsBackToTheCurrentOne) {
  // Only 1 to 3 exist. Numbers outside that range, even negative ones, are treated as entry
  // numbers and not as file names.
  EXPECT_EQ(run("7\n0\n-1\n2\n"), kIdOk);
  EXPECT_EQ(data.FileName, temp.file("B.fsc"));
  EXPECT_EQ(output(), topListing() + "File name > 7 番の項目はありません。\nFile name > 0 番の項目はありません。\n"
                                     "File name > -1 番の項目はありません。\nFile name > ");

  data.InitialDir = temp.file("missing\\");
  data.Filter.clear();
  run("");
  // Compares just the first two lines, title and folder, because the contents of the current
  // directory are not under the test's control. The inner find locates the end of the title, the
  // outer one the end of the folder line. With the filter cleared, no filter line stands between
  // them.
  EXPECT_EQ(output().substr(0, output().find('\n', output().find('\n') + 1) + 1),
            "コンバートするメカデザインファイルを指定してください\n" + platform::toHostPath(platform::currentDirectory()) + "\n");
}

TEST_F(ConsoleOpenFileTest, JapaneseNamesAreTypedInUtf8AndReturnedInShiftJis) {
  temp.write(platform::sjis("データ.FSC"), "x");
  EXPECT_EQ(run("データ\n"), kIdOk);
  EXPECT_EQ(data.FileName, temp.file(platform::sjis("データ.FSC")));
  // Fourth because its first Shift-JIS byte is above the ASCII letters that start the other names.
  EXPECT_NE(output().find("  4. データ.FSC\n"), std::string::npos) << output();
}

TEST_F(ConsoleBackendTest, ModelessDialogPrintsItsCaptionAndEachTextWithItsLabel) {
  console("");
  platform::TDialog progress(nullptr, kProgressDialogResource);
  platform::TStatic status(&progress, 257);
  platform::TStatic source(&progress, 258);
  platform::TStatic target(&progress, 259);
  ASSERT_TRUE(progress.Create());
  // Lines appear in the order the texts are set, so the target precedes the source. A text set
  // while the dialog is hidden is not printed, and showing it again prints the caption alone.
  status.SetText(platform::sjis("メカファイルのコンバート中"));
  target.SetText("robots\\a.L2P");
  source.SetText("robots\\a.FSC");
  progress.Show(platform::kSwHide);
  source.SetText("hidden");
  progress.Show(platform::kSwShow);
  EXPECT_EQ(output(),
            "KIRO-L1→KIRO-L2 データコンバータ\n"
            "メカファイルのコンバート中\n"
            "コピー先: robots\\a.L2P\n"
            "コピー元: robots\\a.FSC\n"
            "KIRO-L1→KIRO-L2 データコンバータ\n");
}

TEST_F(ConsoleBackendTest, FramesClientsAndModalSetupPrintNothingOfTheirOwn) {
  console("");
  std::vector<int> commands;
  // The client dialog has a caption and buttons, but they are not listed here because the
  // application's command loop is not running.
  platform::TFrameWindow frame(nullptr, "frame", std::make_unique<MainDialog>(commands), true);
  ASSERT_TRUE(frame.Create());
  frame.Show(platform::kSwShow);
  frame.MoveWindow(1, 2);
  frame.SetIcon(nullptr, kApplicationIconResource);
  frame.Show(platform::kSwHide);
  EXPECT_EQ(output(), "");
}

TEST_F(ConsoleBackendTest, WaitingPumpsDiscardTypedInputAndFindNothing) {
  platform::ConsoleBackend& backend = console("typed ahead\n");
  // Each pump calls the discard callback once, so two pumps give two discards, and the waiting
  // line does not count as the user being reached.
  EXPECT_FALSE(platform::pumpWaitingMessages(nullptr).userReached());
  EXPECT_FALSE(platform::pumpWaitingMessages(nullptr).userReached());
  EXPECT_EQ(discards, 2);
  EXPECT_FALSE(platform::bringProcessWindowToFront(1));
  EXPECT_EQ(backend.screenSize().width, 1024);
  EXPECT_EQ(backend.screenSize().height, 768);
  EXPECT_FALSE(platform::startupShowCommand().has_value());
  platform::beep();
  // The bell is the whole output, which also shows that the calls before it printed nothing.
  EXPECT_EQ(output(), "\a");
}

}  // namespace
