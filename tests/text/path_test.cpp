// Search paths: entry normalisation, the order of the lookup, substitutions,
// the missing-file question and the L2 chooser, and copies that keep their
// additions to themselves.
#include "text/path.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "config/settings.h"
#include "platform/files.h"
#include "platform/sjis.h"
#include "platform/ui.h"
#include "tests/support/scriptedui.h"

namespace {

// The application's side as a test plays it: a main window, the name, and a
// chooser that records its arguments and gives the scripted result.
class FakePathUserInterface : public PathUserInterface {
 public:
  // The texts are copied into strings of their own, so a case can compare them after the lookup
  // has returned, whatever became of the request.
  struct ChooserCall {
    platform::TWindow* owner;
    unsigned long flags;
    std::string filter, customFilter, initialDirectory, extension, prompt;
  };

  platform::TWindow* mainWindow() override { return main; }
  std::string applicationName() override { return "KIRO-L1 to L2 Converter"; }
  int chooseFileL2(const platform::ChooserRequest& request, std::string& chosen) override {
    // A missing extension or prompt is recorded as "", so the record cannot tell it from one that
    // was given but empty.
    calls.push_back({request.owner, request.flags, std::string(request.filter), std::string(request.customFilter),
                     std::string(request.initialDirectory), std::string(request.extension.value_or("")),
                     std::string(request.prompt.value_or(""))});
    // Only result 1 hands over the choice; with 2 or -1 the caller's string stays as it was, even
    // when a choice is set.
    if (result == 1) chosen = choice;
    return result;
  }
  // Called for a name that was not found. wouldAsk is what the lookup says about itself, the
  // returned mayAsk is the application's permission; a question needs both.
  bool missingFile(std::string_view name, bool wouldAsk) override {
    missing.push_back({std::string(name), wouldAsk});
    return mayAsk;
  }

  // The defaulted comparison lets a case check the whole list of misses with one EXPECT_EQ.
  struct Miss {
    std::string name;
    bool wouldAsk;
    bool operator==(const Miss&) const = default;
  };

  platform::TWindow* main = nullptr;
  int result = 2;
  std::string choice;
  std::vector<ChooserCall> calls;
  bool mayAsk = true;
  std::vector<Miss> missing;
};

// Runs each case with the temporary folder as current directory, so that bare names such as
// "ROBO.FSC" are looked for there and cannot hit files of the place the tests were started from.
class PathTest : public ScriptedUiFolderTest {
 protected:
  void SetUp() override {
    ScriptedUiFolderTest::SetUp();
    // The current directory belongs to the whole process, so it is kept here and put back in
    // TearDown. That happens before temp is destroyed, which would otherwise remove the folder the
    // process stands in.
    previousDirectory_ = std::filesystem::current_path();
    std::filesystem::current_path(temp.hostPath());
    ui.main = &mainWindow;
  }
  void TearDown() override {
    std::filesystem::current_path(previousDirectory_);
    ScriptedUiFolderTest::TearDown();
  }

  // Creates the folder on the host but returns it in program form with a closing backslash, the
  // form Path gives its entries, so the result can be compared with directories() or joined with a
  // file name directly.
  std::string dir(const std::string& name) {
    std::filesystem::create_directories(temp.hostPath() + "/" + name);
    return temp.file(name) + "\\";
  }

  // The expected question, byte for byte. Only the fixed Japanese parts go through sjis(); the
  // name is inserted as given, so callers pass it in the form in which it is shown.
  std::string questionFor(const std::string& name) {
    return std::string(platform::sjis("ファイル '")) + name +
           platform::sjis("' が見つかりません。\n別のファイルを指定しますか");
  }
  std::string titleFor(const std::string& baseName) {
    return std::string("'") + baseName + platform::sjis("' の替わりとなるファイルを指定してください");
  }

  platform::TWindow mainWindow{nullptr, "main"};
  FakePathUserInterface ui;

 private:
  std::filesystem::path previousDirectory_;
};

// None of these folders is created, so the entries follow from the spelling alone. A last part
// ending in a dot and three letters counts as a file name and is cut: MECHA.OLD goes, while OLD2
// with four characters and O-D with its hyphen stay folders.
TEST_F(PathTest, EntriesAreFullDirectoriesEndingInABackslash) {
  struct Case {
    const char* name;
    const char* entry;
  };
  const Case cases[] = {
      {"C:\\DATA\\MECHA", "C:\\DATA\\MECHA\\"},
      {"C:\\DATA\\MECHA\\", "C:\\DATA\\MECHA\\"},
      {"C:\\DATA\\MECHA\\ROBO.FSC", "C:\\DATA\\MECHA\\"},
      {"C:\\DATA\\MECHA.OLD", "C:\\DATA\\"},     // looks like a file name
      {"C:\\DATA\\MECHA.OLD2", "C:\\DATA\\MECHA.OLD2\\"},
      {"C:\\DATA\\MECHA.O-D", "C:\\DATA\\MECHA.O-D\\"},
      {"C:\\DATA\\..\\KIRO\\.\\MECHA", "C:\\KIRO\\MECHA\\"},
  };
  for (const Case& c : cases) {
    Path path;
    path.append(c.name);
    ASSERT_EQ(path.directories().size(), 1u);
    EXPECT_EQ(path.directories()[0], c.entry) << c.name;
  }

  // The list grows as A, then A B, then C A B once C is put in front with its file name cut, then
  // C A B A: an entry that is already there is added again, not moved or dropped.
  Path path;
  path.append("C:\\A");
  path.append("C:\\B");
  path.prepend("C:\\C\\FILE.SUF");
  path.append("C:\\A");
  EXPECT_EQ(path.directories(), (std::vector<std::string>{"C:\\C\\", "C:\\A\\", "C:\\B\\", "C:\\A\\"}));

  // Relative names are taken against the current directory.
  Path relative;
  // SetUp made the temporary folder current, hence the expected prefix. "sub" does not exist
  // there, and the entry is made all the same.
  relative.append("sub");
  EXPECT_EQ(relative.directories()[0], temp.path() + "sub\\");
}

// Most steps add a file that ranks higher than those already present, so each expected result
// changes although the lower-ranked files are still in place.
TEST_F(PathTest, LookupOrderBareNameThenEachDirectoryThenTheBaseName) {
  std::string first = dir("first");
  std::string second = dir("second");
  Path path;
  path.useQuestions(&ui);
  path.append(first);
  path.append(second);

  // The name itself, relative to the current directory, wins over the list.
  temp.write("ROBO.FSC", "x");
  temp.write("second/ROBO.FSC", "x");
  EXPECT_EQ(path.locateQuietly("ROBO.FSC"), temp.file("ROBO.FSC"));
  // With the bare name gone the list decides. first is still empty, so second answers, until first
  // gets a copy of its own and wins by its place in the list.
  std::filesystem::remove(temp.hostPath() + "/ROBO.FSC");
  EXPECT_EQ(path.locateQuietly("ROBO.FSC"), second + "ROBO.FSC");
  temp.write("first/ROBO.FSC", "x");
  EXPECT_EQ(path.locateQuietly("ROBO.FSC"), first + "ROBO.FSC");

  // SUB\ROBO.FSC under every directory comes before ROBO.FSC under any.
  EXPECT_EQ(path.locateQuietly("SUB\\ROBO.FSC"), first + "ROBO.FSC");
  // Up to here no SUB folder existed, so the lookup fell back to the base name and found
  // first\ROBO.FSC. One match for the full relative name, even in the later directory, now
  // outranks it.
  temp.write("second/SUB/ROBO.FSC", "x");
  EXPECT_EQ(path.locateQuietly("SUB\\ROBO.FSC"), second + "SUB\\ROBO.FSC");
  temp.write("SUB/ROBO.FSC", "x");
  EXPECT_EQ(path.locateQuietly("SUB\\ROBO.FSC"), temp.file("SUB\\ROBO.FSC"));

  // Without a backslash there is no base-name retry: C:ROBO.FSC is not ROBO.FSC.
  EXPECT_EQ(path.locateQuietly("C:ROBO.FSC"), std::nullopt);
  EXPECT_EQ(path.locateQuietly("MISSING.FSC"), std::nullopt);
  // The interface is registered, yet the misses above showed no question, because the lookups were
  // quiet ones.
  EXPECT_TRUE(script.events().empty());
}

// Follows one miss through all its stages: the question, the chooser, the recorded substitution
// and the added search folder, then the same name again, which needs none of them.
TEST_F(PathTest, YesAndAChosenFileAnswerTheNameFromThenOn) {
  ConversionSettings settings;
  settings.MechaDir = dir("mecha");
  // This folder is left out of the search list, so ROBO2.FSC can be reached only through the
  // chooser.
  std::string elsewhere = dir("new");
  temp.write("new/ROBO2.FSC", "x");
  Path path;
  path.useSettings(settings);
  path.useQuestions(&ui);
  path.append(dir("search"));
  platform::TWindow owner(nullptr, "owner");
  ui.result = 1;
  ui.choice = elsewhere + "ROBO2.FSC";
  // The answer has to be queued before locate runs, since a message box that finds none throws
  // ScriptError.
  script.answerMessageBox(platform::kIdYes);

  std::optional<std::string> found = path.locate(&owner, "ROBO.FSC", "mecha(*.fsc)|*.fsc|");
  ASSERT_EQ(found, elsewhere + "ROBO2.FSC");

  ASSERT_EQ(script.messageBoxes().size(), 1u);
  // Taken as a copy: messageBoxes() builds a new vector on each call, so a reference into it would
  // dangle after this statement.
  const platform::UiEvent box = script.messageBoxes()[0];
  EXPECT_EQ(box.owner, &owner);
  EXPECT_EQ(box.caption, "KIRO-L1 to L2 Converter");
  EXPECT_EQ(box.text, questionFor("ROBO.FSC"));
  EXPECT_EQ(box.type, platform::kMbYesNo | platform::kMbIconExclamation);

  ASSERT_EQ(ui.calls.size(), 1u);
  const FakePathUserInterface::ChooserCall& call = ui.calls[0];
  EXPECT_EQ(call.owner, &owner);
  EXPECT_EQ(call.flags, platform::kOfnFileMustExist | platform::kOfnHideReadOnly);
  EXPECT_EQ(call.filter, "mecha(*.fsc)|*.fsc|");
  EXPECT_EQ(call.customFilter, "");
  // The .FSC extension selects MechaDir, although the path has a search directory that could have
  // served as the starting folder.
  EXPECT_EQ(call.initialDirectory, settings.MechaDir);
  // The extension comes from the name with its capitals kept, not from the filter, which spells it
  // in lower case.
  EXPECT_EQ(call.extension, "FSC");
  EXPECT_EQ(call.prompt, titleFor("ROBO.FSC"));

  // The choice is remembered and its folder searched last; the same name in
  // another case is answered at once, without testing the file again.
  EXPECT_EQ(path.directories().back(), elsewhere);
  std::filesystem::remove(temp.hostPath() + "/new/ROBO2.FSC");
  EXPECT_EQ(path.locate(&owner, "robo.fsc", "mecha(*.fsc)|*.fsc|"), elsewhere + "ROBO2.FSC");
  EXPECT_EQ(path.locateQuietly("Robo.Fsc"), elsewhere + "ROBO2.FSC");
  // Still one question and one chooser call from the first lookup. A second question would also
  // have thrown, as no further answer is queued.
  EXPECT_EQ(script.messageBoxes().size(), 1u);
  EXPECT_EQ(ui.calls.size(), 1u);
}

TEST_F(PathTest, NoOrACancelledChooserFailsAndRecordsNothing) {
  temp.write("other.fsc", "x");
  Path path;
  path.useQuestions(&ui);
  path.append(dir("search"));

  // No ends the lookup before the chooser is reached, so the list of calls stays empty.
  script.answerMessageBox(platform::kIdNo);
  EXPECT_EQ(path.locate(nullptr, "ROBO.FSC", "f|*.fsc|"), std::nullopt);
  EXPECT_TRUE(ui.calls.empty());
  // Without an owner the main window owns the question.
  ASSERT_EQ(script.messageBoxes().size(), 1u);
  EXPECT_EQ(script.messageBoxes()[0].owner, &mainWindow);

  script.answerMessageBox(platform::kIdYes);
  ui.result = 2;
  EXPECT_EQ(path.locate(nullptr, "ROBO.FSC", "f|*.fsc|"), std::nullopt);
  EXPECT_EQ(ui.calls.size(), 1u);

  script.answerMessageBox(platform::kIdYes);
  ui.result = -1;  // a chooser that could not be used at all
  // The file exists, but the fake hands it over only for result 1, so it is the -1 that makes this
  // lookup fail.
  ui.choice = temp.file("other.fsc");
  EXPECT_EQ(path.locate(nullptr, "ROBO.FSC", "f|*.fsc|"), std::nullopt);

  // The one directory left is the search folder appended at the start; none of the three refusals
  // added a folder or a substitution.
  EXPECT_TRUE(path.substitutions().empty());
  EXPECT_EQ(path.directories().size(), 1u);
}

// Takes away one condition for asking at a time. No answer is queued, so an unexpected message box
// would throw as well as show up in the events.
TEST_F(PathTest, WithoutFilterWindowOrRegistrationNothingIsAsked) {
  Path path;
  path.useQuestions(&ui);
  EXPECT_EQ(path.locate(nullptr, "ROBO.FSC", std::nullopt), std::nullopt);
  EXPECT_EQ(path.locateQuietly("ROBO.FSC"), std::nullopt);

  // Now there is a filter, but neither an owner nor a main window that could own the question.
  ui.main = nullptr;
  EXPECT_EQ(path.locate(nullptr, "ROBO.FSC", "f|*.fsc|"), std::nullopt);

  // An owner and a filter are not enough either once the interface is unregistered.
  path.useQuestions(nullptr);
  platform::TWindow owner(nullptr, "owner");
  EXPECT_EQ(path.locate(&owner, "ROBO.FSC", "f|*.fsc|"), std::nullopt);

  EXPECT_TRUE(script.events().empty());
  EXPECT_TRUE(ui.calls.empty());
}

// The question shows the name as a host path; the chooser's title its base name.
TEST_F(PathTest, PromptNamesAndTheChoosersStartingFolder) {
  ConversionSettings settings;
  settings.MechaDir = "C:\\L2\\MECHA\\";
  settings.ConnectionDir = "C:\\L2\\CONNECT\\";
  settings.MotionDir = "C:\\L2\\MOTION\\";
  struct Case {
    const char* name;
    std::optional<std::string_view> defaultExtension;
    bool withSearchDirectory;
    const char* shown;
    const char* baseName;
    const char* extension;
    std::string initialDirectory;
  };
  const Case cases[] = {
      {"C:ROBO.FSC", std::nullopt, true, "ROBO.FSC", "ROBO.FSC", "FSC", settings.MechaDir},
      {"SUB\\arm.l2p", std::nullopt, true, "SUB/arm.l2p", "arm.l2p", "l2p", settings.MechaDir},
      {"joint.L2C", std::nullopt, true, "joint.L2C", "joint.L2C", "L2C", settings.ConnectionDir},
      {"walk.frm", std::nullopt, true, "walk.frm", "walk.frm", "frm", settings.MotionDir},
      {"X.L2M", std::nullopt, true, "X.L2M", "X.L2M", "L2M", settings.MotionDir},
      {"BODY.SUF", std::nullopt, true, "BODY.SUF", "BODY.SUF", "SUF", "C:\\FIRST\\"},
      {"BODY.SUF", std::nullopt, false, "BODY.SUF", "BODY.SUF", "SUF", ""},
      {"BODY", std::nullopt, false, "BODY", "BODY", "???", ""},
      {"BODY", std::string_view("fsc"), false, "BODY", "BODY", "fsc", settings.MechaDir},
      {"A.B.C\\D.E\\F", std::nullopt, true, "A.B.C/D.E/F", "F", "???", "C:\\FIRST\\"},
      {"\\L1\\\\MECHA\\ROBO.FSC", std::nullopt, true, "/L1/MECHA/ROBO.FSC", "ROBO.FSC", "FSC", settings.MechaDir},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Path path;
    path.useSettings(settings);
    path.useQuestions(&ui);
    if (c.withSearchDirectory) path.append("C:\\FIRST");
    ui.calls.clear();
    // Drops the events of the previous row, so that the first message box read below is the one
    // this row caused.
    script.reset();
    // Yes opens the chooser and result 2 cancels it: the request is recorded, but the lookup still
    // finds nothing.
    script.answerMessageBox(platform::kIdYes);
    ui.result = 2;
    EXPECT_EQ(path.locate(nullptr, c.name, "f|*.*|", c.defaultExtension), std::nullopt);
    ASSERT_EQ(ui.calls.size(), 1u);
    EXPECT_EQ(script.messageBoxes().at(0).text, questionFor(c.shown));
    EXPECT_EQ(ui.calls[0].prompt, titleFor(c.baseName));
    EXPECT_EQ(ui.calls[0].extension, c.extension);
    EXPECT_EQ(ui.calls[0].initialDirectory, c.initialDirectory);
  }
}

// A Path given settings of its own, and every copy of it, opens the chooser in
// their folders; a Path given none has no folders to open it in.
TEST_F(PathTest, ThePromptsStartingFolderComesFromTheSettingsThePathCarries) {
  ConversionSettings own;
  own.MechaDir = "D:\\OWN\\MECHA\\";
  own.ConnectionDir = "D:\\OWN\\CONNECT\\";
  Path top;
  top.useSettings(own);
  top.useQuestions(&ui);
  // The copy takes over the settings and the interface from top, so neither is set again on below.
  Path below(&top);
  // Gives the chooser a search directory to fall back on, so the expected folders show that the
  // settings come first.
  below.append("C:\\FIRST");
  struct Case {
    const char* name;
    std::string initialDirectory;
  } cases[] = {{"ROBO.FSC", own.MechaDir}, {"joint.L2C", own.ConnectionDir}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ui.calls.clear();
    script.reset();
    script.answerMessageBox(platform::kIdYes);
    ui.result = 2;
    EXPECT_EQ(below.locate(nullptr, c.name, "f|*.*|"), std::nullopt);
    ASSERT_EQ(ui.calls.size(), 1u);
    EXPECT_EQ(ui.calls[0].initialDirectory, c.initialDirectory);
  }
  EXPECT_EQ(below.settings().MechaDir, own.MechaDir);
  // A Path that was given no settings holds empty folder names, not those of some other Path.
  EXPECT_EQ(Path().settings().MechaDir, "");
}

TEST_F(PathTest, QuietLookupsNeverAskButUseRecordedSubstitutions) {
  Path path;
  path.useQuestions(&ui);
  path.setConv("ROBO.FSC", "C:\\OLD\\X.FSC");
  // Names compare without regard to case, so this replaces the target of the entry above. The
  // entry keeps its first spelling, which is why one substitution named ROBO.FSC remains.
  path.setConv("robo.fsc", "C:\\NEW\\Y.FSC");
  ASSERT_EQ(path.substitutions().size(), 1u);
  EXPECT_EQ(path.substitutions()[0].name, "ROBO.FSC");
  EXPECT_EQ(*path.findConv("Robo.FSC"), "C:\\NEW\\Y.FSC");
  EXPECT_EQ(path.findConv("ARM.FSC"), nullptr);

  // Nothing here creates Y.FSC: a recorded substitution is returned as it stands, without a look
  // at the disk.
  EXPECT_EQ(path.locateQuietly("ROBO.FSC"), "C:\\NEW\\Y.FSC");
  EXPECT_EQ(path.locateQuietly("ARM.FSC"), std::nullopt);
  EXPECT_TRUE(script.events().empty());
}

TEST_F(PathTest, CopiesKeepTheirAdditionsToThemselves) {
  Path top;
  top.useQuestions(&ui);
  top.append("C:\\TOP");
  top.setConv("A.FSC", "C:\\A.FSC");

  Path below(&top);
  below.append("C:\\BELOW");
  below.setConv("B.FSC", "C:\\B.FSC");
  // Replaces the inherited target in the copy; top must still answer C:\A.FSC below.
  below.setConv("A.FSC", "C:\\OTHER.FSC");
  EXPECT_EQ(below.directories(), (std::vector<std::string>{"C:\\TOP\\", "C:\\BELOW\\"}));
  EXPECT_EQ(*below.findConv("A.FSC"), "C:\\OTHER.FSC");

  EXPECT_EQ(top.directories(), std::vector<std::string>{"C:\\TOP\\"});
  EXPECT_EQ(*top.findConv("A.FSC"), "C:\\A.FSC");
  EXPECT_EQ(top.findConv("B.FSC"), nullptr);

  // A null pointer is allowed here and gives an empty path, just as when there is nothing to copy
  // from.
  Path none(nullptr);
  EXPECT_TRUE(none.directories().empty());
  EXPECT_TRUE(none.substitutions().empty());

  // A choice made in a copy stays in the copy.
  std::string chosen = temp.file("NEW.FSC");
  // The file lies in the current directory, but the name asked for is GONE.FSC, so the lookup
  // misses it until the chooser returns it.
  temp.write("NEW.FSC", "x");
  ui.result = 1;
  ui.choice = chosen;
  script.answerMessageBox(platform::kIdYes);
  // Uses the copy constructor, where below was made from a pointer; both have to keep the two
  // paths apart.
  Path copy(top);
  ASSERT_EQ(copy.locate(nullptr, "GONE.FSC", "f|*.fsc|"), chosen);
  EXPECT_EQ(top.findConv("GONE.FSC"), nullptr);
  EXPECT_EQ(top.directories().size(), 1u);
  // The folder of the chosen file was appended to the copy, while top still has its single entry.
  EXPECT_EQ(copy.directories().back(), temp.path());
}

}  // namespace

TEST_F(PathTest, EveryMissIsToldAndARunThatMayNotAskAnswersNo) {
  // write creates the search folder along with the file, and dir below accepts that it already
  // exists.
  temp.write("search\\found.fsc", "x");
  Path path;
  path.useQuestions(&ui);
  path.append(dir("search"));
  using Miss = FakePathUserInterface::Miss;

  struct Case {
    bool mayAsk;
    bool quiet;
    std::size_t questions;
  };
  // All four combinations of permission and kind of lookup; a question is due only when asking is
  // allowed and the lookup is not quiet.
  for (const Case& c : {Case{true, false, 1}, Case{false, false, 0}, Case{true, true, 0}, Case{false, true, 0}}) {
    SCOPED_TRACE(testing::Message() << "mayAsk " << c.mayAsk << " quiet " << c.quiet);
    ui.mayAsk = c.mayAsk;
    ui.missing.clear();
    // The events pile up over the rows, so each row counts only the message boxes added since this
    // point.
    const std::size_t before = script.messageBoxes().size();
    // Queued only where a question is due: an answer left over would fail the case in TearDown,
    // and a question without an answer would throw.
    if (c.questions == 1) script.answerMessageBox(platform::kIdNo);
    const auto found = c.quiet ? path.locateQuietly("GONE.SUF") : path.locate(nullptr, "GONE.FSC", "f|*.fsc|");
    EXPECT_EQ(found, std::nullopt);
    // The second field follows the kind of lookup alone: a refused run is still told true for a
    // lookup that would have asked.
    EXPECT_EQ(ui.missing, (std::vector<Miss>{{c.quiet ? "GONE.SUF" : "GONE.FSC", !c.quiet}}));
    EXPECT_EQ(script.messageBoxes().size() - before, c.questions);
    // A file that is there is no miss.
    EXPECT_TRUE(path.locate(nullptr, "found.fsc", "f|*.fsc|"));
    // The list was cleared at the start of the row, so the one entry is the GONE miss and the
    // successful lookup added none.
    EXPECT_EQ(ui.missing.size(), 1u);
  }
  // The only answer ever queued here is No, so neither the chooser nor a substitution can come of
  // it.
  EXPECT_TRUE(ui.calls.empty());
  EXPECT_TRUE(path.substitutions().empty());
}
