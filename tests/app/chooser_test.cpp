// The external chooser exchange with real chooser processes: small shell
// scripts written under the names PIK.EXE and REZIR2.EXE that check the
// request and answer as a chooser would; the fallback dialog; the quoting of
// command lines; and the wait.
#include "app/chooser.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "tests/app/appfixture.h"

namespace {

using platform::UiEvent;

// With kOfnHideReadOnly alone a request goes straight to the dialog, as the last case of
// UnacceptedExtensionOrFlagsGoStraightToTheDialogWithoutLaunching expects, so kOfnFileMustExist is
// the bit that lets these requests reach a chooser.
constexpr unsigned long kOpenFlags = platform::kOfnFileMustExist | platform::kOfnHideReadOnly;  // 0x1004

// What a chooser script does once it has checked the request.
enum class Answer { Path, Empty, None };

// A test writes a chooser script below the temporary folder, calls the functions under test, and
// then reads args.txt and request.txt, which the script leaves beside itself. Script and caller
// run as separate processes, so these files and the exchange files in TempDir are all that passes
// between them.
class ChooserTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    useFolders("L1\\", "L2\\bin\\", "L2\\temp\\");
  }

  // The dialog's run with L1Dir, ExecDir and TempDir below the temporary folder.
  void useFolders(std::string_view l1Dir, std::string_view execDir, std::string_view tempDir) {
    // Folder names must end in a backslash, because file names are appended with no separator:
    // "L2\temp\" gives "L2\temp\.keep". A test may call this again for other folders, as
    // SpacesInTheFoldersQuoteTheCommandLine does.
    ToolsetSettings settings;
    settings.L1Dir = temp.file(l1Dir);
    settings.ExecDir = temp.file(execDir);
    settings.TempDir = temp.file(tempDir);
    // This file stays in TempDir for the whole test, which is why
    // TheExchangeLeavesNothingInTheTemporaryFolder lists .keep among the files it expects.
    temp.write(std::string(tempDir) + ".keep", "");
    startRun(std::move(settings), {});
  }

  // Read from the run's settings at each call, so the path follows a second useFolders.
  std::string requestPath() const { return run().settings().TempDir + kChooserRequestFile; }
  std::string answerPath() const { return run().settings().TempDir + kChooserAnswerFile; }

  // A chooser program: it records its arguments and the request beside
  // itself, checks that the request has six lines in text mode and that the
  // option comes first, and then answers. sleepSeconds delays the answer.
  void writeChooser(const std::string& program, Answer answer, std::string_view path = {}, int sleepSeconds = 0,
                    bool executable = true) const {
    // Each failed check ends the script with its own status: 3 for the arguments, 4 for a request
    // that cannot be copied, 5 for the line count, 6 for the carriage returns. No answer is
    // written then, so the caller sees an unusable chooser. The arguments are recorded before the
    // first check and so survive a failure. The sixth request line names the answer file, and tr
    // turns its backslashes into slashes for the host.
    std::string script =
        "#!/bin/sh\n"
        "here=$(dirname \"$0\")\n"
        "printf '%s\\n' \"$@\" > \"$here/args.txt\"\n"
        "[ \"$#\" -eq 2 ] && [ \"$1\" = \"-vf\" ] || exit 3\n"
        "request=$(printf '%s' \"$2\" | tr '\\\\' '/')\n"
        "cp \"$request\" \"$here/request.txt\" || exit 4\n"
        "[ \"$(wc -l < \"$request\")\" -eq 6 ] || exit 5\n"
        "[ \"$(tr -cd '\\r' < \"$request\" | wc -c)\" -eq 6 ] || exit 6\n"
        "answer=$(sed -n 6p \"$request\" | tr -d '\\r' | tr '\\\\' '/')\n";
    // The delay comes after the request is checked and copied but before the answer, so the
    // process is still running while the caller waits.
    if (sleepSeconds > 0) script += "sleep " + std::to_string(sleepSeconds) + "\n";
    // The answer appears whole: written aside, then renamed into place.
    switch (answer) {
      // The path is an argument of %s inside single quotes, so neither the shell nor printf
      // interprets its backslashes. It must not contain a single quote itself.
      case Answer::Path: script += "printf '%s\\r\\n' '" + std::string(path) + "' > \"$answer.new\"\n"; break;
      case Answer::Empty: script += "printf '\\r\\n' > \"$answer.new\"\n"; break;
      case Answer::None: script += "exit 0\n"; break;
    }
    // Not reached for Answer::None, whose script has already left with status 0. The rename
    // matters to a wait that watches for the answer file: it cannot find a half-written one.
    script += "mv \"$answer.new\" \"$answer\"\n";
    temp.write(program, script);
    // The permissions are replaced, not added to. Without the execute bit the file exists but
    // cannot be started, which is the case that executable = false stands for.
    std::filesystem::permissions(platform::toHostPath(temp.file(program)),
                                 executable ? std::filesystem::perms::owner_all : std::filesystem::perms::owner_read |
                                                                                      std::filesystem::perms::owner_write);
  }

  // The request the chooser received, line by line without line ends.
  std::vector<std::string> requestSeen(std::string_view folder) const {
    std::vector<std::string> lines;
    std::string text = temp.read(std::string(folder) + "request.txt");
    // A final CR LF adds no empty line: for "a\r\nb\r\n" start goes 0, 3, 6 and stops at the size,
    // giving two lines. A last line without a line end is taken up to the end of the text.
    for (std::size_t start = 0; start < text.size();) {
      std::size_t end = text.find("\r\n", start);
      if (end == std::string::npos) end = text.size();
      lines.push_back(text.substr(start, end - start));
      start = end + 2;
    }
    return lines;
  }

  // One argument per line, as the script received them. An empty text is how the tests tell that
  // the chooser never ran.
  std::string argumentsSeen(std::string_view folder) const { return temp.read(std::string(folder) + "args.txt"); }

  // Leftovers of an earlier exchange. Whether they survive shows how far a call got: an attempted
  // launch deletes both, while a request turned away beforehand leaves the request as it was.
  void writeStaleExchangeFiles() const {
    temp.write("L2\\temp\\" + std::string(kChooserRequestFile), "stale request");
    temp.write("L2\\temp\\" + std::string(kChooserAnswerFile), "stale answer\r\n");
  }

  bool exists(const std::string& path) const { return platform::fileExists(path); }

  const char* mechaFilter = "KIRO-L1 mecha(*.FSC)|*.FSC|";
};

// The plain case from end to end. It fixes the order of the six request lines: folder, extension
// with a dot, application name, prompt, mode, and the path for the answer.
TEST_F(ChooserTest, ChosenPathComesBackAndTheChooserSawTheRequestItExpects) {
  writeChooser("L1\\PIK.EXE", Answer::Path, "C:\\KIRO\\L1\\mecha\\ROBO.FSC");
  std::string chosen = "unchanged";

  const int result = ChooseFile({.flags = kOpenFlags,
                                 .filter = mechaFilter,
                                 .initialDirectory = temp.file("L1\\mecha\\"),
                                 .extension = "FSC",
                                 .prompt = "convert which?"},
                                chosen);

  EXPECT_EQ(result, kChooserChosen);
  EXPECT_EQ(chosen, "C:\\KIRO\\L1\\mecha\\ROBO.FSC");
  EXPECT_EQ(requestSeen("L1\\"),
            (std::vector<std::string>{temp.file("L1\\mecha\\"), ".FSC", "KIRO-L1 to L2 Converter", "convert which?",
                                      "open", answerPath()}));
  // The script records its arguments before turning backslashes into slashes, so the request path
  // must appear exactly as the settings spell it.
  EXPECT_EQ(argumentsSeen("L1\\"), "-vf\n" + requestPath() + "\n");
  EXPECT_FALSE(exists(requestPath()));
  EXPECT_FALSE(exists(answerPath()));
  EXPECT_TRUE(script.openFileDialogs().empty());
}

// RunChooser reports what the chooser did; ChooseFile adds the dialog on top. The loop checks the
// first, the two exchanges after it check that only an unusable chooser leads to the dialog, while
// a cancelled one is final.
TEST_F(ChooserTest, AnswersDecideBetweenChosenCancelledAndTheFallbackDialog) {
  // 3 + 300 + 4 = 307 bytes, well past the 259 that are kept of an answer.
  const std::string longPath = "C:\\" + std::string(300, 'x') + ".FSC";
  struct Case {
    const char* name;
    Answer answer;
    std::string path;
    int chooserResult;
    std::string chosen;
    bool requestLeftBehind;
  };
  // Without an answer the chosen path is left alone and the request stays in TempDir. That case
  // comes last in the loop, so the other rounds do not start with its leftover.
  const Case cases[] = {
      {"a path", Answer::Path, "C:\\A.FSC", kChooserChosen, "C:\\A.FSC", false},
      {"an empty line", Answer::Empty, "", kChooserCancelled, "unchanged", false},
      {"an over-long line", Answer::Path, longPath, kChooserChosen, longPath.substr(0, 259), false},
      {"no answer file", Answer::None, "", kChooserUnusable, "unchanged", true},
  };
  for (const Case& c : cases) {
    writeChooser("L1\\PIK.EXE", c.answer, c.path);
    std::string chosen = "unchanged";
    EXPECT_EQ(RunChooser({.flags = kOpenFlags, .filter = mechaFilter, .initialDirectory = "C:\\", .extension = "FSC"},
                         chosen),
              c.chooserResult)
        << c.name;
    EXPECT_EQ(chosen, c.chosen) << c.name;
    EXPECT_EQ(exists(requestPath()), c.requestLeftBehind) << c.name;
    EXPECT_FALSE(exists(answerPath())) << c.name;
  }
  EXPECT_TRUE(script.openFileDialogs().empty());

  // Cancelled in the chooser: no dialog follows.
  writeChooser("L1\\PIK.EXE", Answer::Empty);
  std::string chosen;
  EXPECT_EQ(
      ChooseFile({.flags = kOpenFlags, .filter = mechaFilter, .initialDirectory = "C:\\", .extension = "FSC"}, chosen),
      kChooserCancelled);
  EXPECT_TRUE(script.openFileDialogs().empty());

  // No answer: the standard dialog decides.
  writeChooser("L1\\PIK.EXE", Answer::None);
  script.answerOpenFile("C:\\PICKED.FSC");
  EXPECT_EQ(
      ChooseFile({.flags = kOpenFlags, .filter = mechaFilter, .initialDirectory = "C:\\", .extension = "FSC"}, chosen),
      kChooserChosen);
  EXPECT_EQ(chosen, "C:\\PICKED.FSC");
  // The count covers the whole test, so it also shows that none of the exchanges before this one
  // opened a dialog.
  EXPECT_EQ(script.openFileDialogs().size(), 1u);
}

// Gives ReadChooserAnswer the bytes directly, without a process, to pin down where the first line
// ends and how much of it is kept.
TEST_F(ChooserTest, TheAnswerIsItsFirstLine) {
  const std::string longLine(5000, 'y');
  // "ソ" (0x83 0x5C) across the cut at 259 bytes stays whole or goes whole.
  const std::string split = std::string(258, 'z') + platform::sjis("ソ") + "\r\n";
  struct Case {
    const char* name;
    std::string bytes;
    int result;
    std::string chosen;
  };
  // An empty first line means cancelled even when a path follows it, whereas a file with no bytes
  // at all is unusable. A carriage return belongs to the line end only when a line feed follows.
  const Case cases[] = {
      {"a path and CR LF", "C:\\A.FSC\r\nsecond\r\n", kChooserChosen, "C:\\A.FSC"},
      {"a path and LF", "C:\\A.FSC\nsecond", kChooserChosen, "C:\\A.FSC"},
      {"no line end", "C:\\A.FSC", kChooserChosen, "C:\\A.FSC"},
      {"a carriage return alone stays", "C:\\A.FSC\r", kChooserChosen, "C:\\A.FSC\r"},
      {"an empty line", "\r\nC:\\A.FSC\r\n", kChooserCancelled, "unchanged"},
      {"an empty file", "", kChooserUnusable, "unchanged"},
      {"a line longer than the read", longLine + "\r\n", kChooserChosen, std::string(259, 'y')},
      {"a character across the cut", split, kChooserChosen, std::string(258, 'z')},
  };
  for (const Case& c : cases) {
    temp.write("L2\\temp\\answer.txt", c.bytes);
    std::string chosen = "unchanged";
    const std::optional<int> result = ReadChooserAnswer(temp.file("L2\\temp\\answer.txt"), chosen);
    // Fatal, because the next line dereferences the optional, which must not be done when it is
    // empty.
    ASSERT_TRUE(result.has_value()) << c.name;
    EXPECT_EQ(*result, c.result) << c.name;
    EXPECT_EQ(chosen, c.chosen) << c.name;
  }
  std::string chosen = "unchanged";
  // A file that is not there gives no result at all, which keeps it apart from an empty file,
  // whose result is kChooserUnusable.
  EXPECT_FALSE(ReadChooserAnswer(temp.file("L2\\temp\\none.txt"), chosen).has_value());
  EXPECT_EQ(chosen, "unchanged");
}

TEST_F(ChooserTest, TheExchangeIsHeldByOneProgramAtATime) {
  // Another program sharing TempDir holds the exchange for a moment; the
  // chooser must not start before it is done. The other program leaves a
  // mark as it lets go, and the chooser answers by what it finds.
  const std::string lockedFolder = run().settings().TempDir;
  // Worked out before the fork, so that the child creates and the chooser script looks for the
  // same host path.
  const std::string mark = platform::toHostPath(temp.file("L2\\temp\\released"));
  // Carries one byte from the child to this process once the child has the lock. Without it the
  // exchange could begin before the lock is taken and the test would prove nothing.
  int held[2];
  ASSERT_EQ(::pipe(held), 0);
  const pid_t other = ::fork();
  ASSERT_GE(other, 0);
  if (other == 0) {
    // The child leaves through _exit on each path, so it runs neither destructors nor the rest of
    // the test program. The lock therefore ends with the process, and statuses 2 and 3 tell the
    // parent which step failed.
    platform::FolderLock lock;
    if (lock.tryAcquire(lockedFolder) != platform::FolderLock::Result::kHeld) ::_exit(2);
    if (::write(held[1], "h", 1) != 1) ::_exit(3);
    ::usleep(300 * 1000);
    // The mark is made while the lock is still held. Whoever gets the lock afterwards must find
    // it.
    std::FILE* file = std::fopen(mark.c_str(), "w");
    if (file != nullptr) std::fclose(file);
    ::_exit(0);
  }
  ::close(held[1]);
  char byte = 0;
  // Blocks until the child holds the lock. This process has closed its own write end, so a child
  // that dies early makes read return 0 and the assertion fails instead of waiting forever.
  ASSERT_EQ(::read(held[0], &byte, 1), 1);
  ::close(held[0]);

  writeChooser("L1\\PIK.EXE", Answer::Path, "C:\\AFTER.FSC");
  // Inserted before the answer: the lock must be held by this program now,
  // and the other one must be done.
  std::string chooser = temp.read("L1\\PIK.EXE");
  // A broken rule shows up in the chosen path itself: C:\during.FSC if the mark is not there yet,
  // C:\free.FSC if flock could take the folder's lock, which means that the caller does not hold
  // it. When both hold, the second one wins. If neither does, the script goes on to its normal
  // answer.
  const std::string check =
      "[ -e '" + mark + "' ] || answer_to=during\n"
      "flock -n \"$(dirname \"$request\")\" true && answer_to=free\n"
      "if [ -n \"$answer_to\" ]; then printf 'C:\\\\%s.FSC\\r\\n' \"$answer_to\" > \"$answer\"; exit 0; fi\n";
  // The search text has \r in it, so it skips the earlier printf that records the arguments and
  // finds the one that writes the answer.
  chooser.insert(chooser.find("printf '%s\\r\\n'"), check);
  // No permissions are set here; the test counts on the file keeping those that writeChooser gave
  // it.
  temp.write("L1\\PIK.EXE", chooser);

  std::string chosen;
  EXPECT_EQ(RunChooser({.flags = kOpenFlags, .filter = mechaFilter, .initialDirectory = "C:\\", .extension = "FSC"}, chosen),
            kChooserChosen);
  EXPECT_EQ(chosen, "C:\\AFTER.FSC");
  int status = 0;
  // Collects the child, and its status 0 confirms that it took the lock and sent its byte.
  ASSERT_EQ(::waitpid(other, &status, 0), other);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

  // Done: the next exchange takes the lock at once.
  platform::FolderLock lock;
  EXPECT_EQ(lock.tryAcquire(lockedFolder), platform::FolderLock::Result::kHeld);
}

TEST_F(ChooserTest, TheExchangeLeavesNothingInTheTemporaryFolder) {
  // Chosen, cancelled, and unanswered (the chooser's own leftover request
  // aside, which the next request deletes): no file of the exchange's guard
  // is left, and the folder is free for the next one.
  struct Case {
    const char* name;
    Answer answer;
    std::vector<std::string> left;
  };
  const Case cases[] = {
      {"chosen", Answer::Path, {".keep"}},
      {"cancelled", Answer::Empty, {".keep"}},
      {"no answer", Answer::None, {".keep", kChooserRequestFile}},
  };
  for (const Case& c : cases) {
    writeChooser("L1\\PIK.EXE", c.answer, "C:\\A.FSC");
    std::string chosen;
    RunChooser({.flags = kOpenFlags, .filter = mechaFilter, .initialDirectory = "C:\\", .extension = "FSC"}, chosen);
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(platform::toHostPath(run().settings().TempDir)))
      left.push_back(entry.path().filename().string());
    // A directory iterator gives no particular order, so the names are sorted before they are
    // compared with the expected list.
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, c.left) << c.name;
    // Declared inside the loop, so the lock is gone before the next round's RunChooser needs the
    // folder.
    platform::FolderLock lock;
    EXPECT_EQ(lock.tryAcquire(run().settings().TempDir), platform::FolderLock::Result::kHeld) << c.name;
  }
}

// Both ways a launch can fail, with no file and with a file that lacks the execute bit, must end
// in the same dialog and clear both stale files.
TEST_F(ChooserTest, MissingOrNonExecutableChooserFallsBackAfterDeletingBothExchangeFiles) {
  const platform::TWindow owner(nullptr, "owner");
  for (bool present : {false, true}) {
    // Clears the recorded events, so that each round can expect exactly one dialog.
    script.reset();
    if (present) writeChooser("L1\\PIK.EXE", Answer::Path, "C:\\A.FSC", 0, /*executable=*/false);
    writeStaleExchangeFiles();
    script.cancelOpenFile();
    std::string chosen = "unchanged";

    EXPECT_EQ(ChooseFile({.owner = const_cast<platform::TWindow*>(&owner),
                          .flags = kOpenFlags,
                          .filter = mechaFilter,
                          .initialDirectory = "C:\\L1\\mecha\\",
                          .extension = "FSC",
                          .prompt = "convert which?"},
                         chosen),
              kChooserCancelled);

    EXPECT_EQ(chosen, "unchanged");
    EXPECT_FALSE(exists(requestPath()));
    EXPECT_FALSE(exists(answerPath()));
    EXPECT_TRUE(argumentsSeen("L1\\").empty()) << "the chooser never ran";
    ASSERT_EQ(script.openFileDialogs().size(), 1u);
    const UiEvent dialog = script.openFileDialogs()[0];
    EXPECT_EQ(dialog.owner, &owner);
    // The dialog gets the request's own values: the prompt becomes the title, and the file name
    // and custom filter start empty.
    EXPECT_EQ(dialog.openFile.Flags, kOpenFlags);
    EXPECT_EQ(dialog.openFile.Filter, mechaFilter);
    EXPECT_EQ(dialog.openFile.CustomFilter, "");
    EXPECT_EQ(dialog.openFile.InitialDir, "C:\\L1\\mecha\\");
    EXPECT_EQ(dialog.openFile.DefExt, "FSC");
    EXPECT_EQ(dialog.openFile.FileName, "");
    EXPECT_EQ(dialog.openFile.Title, "convert which?");
  }
}

// Extension and flags are checked before the exchange begins. In contrast to a failed launch, the
// stale request must therefore still be there afterwards.
TEST_F(ChooserTest, UnacceptedExtensionOrFlagsGoStraightToTheDialogWithoutLaunching) {
  struct Case {
    const char* name;
    unsigned long flags;
    std::optional<std::string_view> extension;
  };
  const Case cases[] = {
      {"an L2 extension", kOpenFlags, "L2P"},
      {"another extension", kOpenFlags, "SUF"},
      {"no extension", kOpenFlags, std::nullopt},
      {"neither must-exist nor overwrite prompt", platform::kOfnHideReadOnly, "FSC"},
  };
  // A working chooser is in place, so only the check of the request can keep it from running.
  writeChooser("L1\\PIK.EXE", Answer::Path, "C:\\A.FSC");
  for (const Case& c : cases) {
    writeStaleExchangeFiles();
    script.answerOpenFile("C:\\DIALOG.FSC");
    std::string chosen;
    EXPECT_EQ(
        ChooseFile({.flags = c.flags, .filter = mechaFilter, .initialDirectory = "C:\\", .extension = c.extension},
                   chosen),
        1)
        << c.name;
    EXPECT_EQ(chosen, "C:\\DIALOG.FSC") << c.name;
    EXPECT_TRUE(argumentsSeen("L1\\").empty()) << c.name << ": the chooser never ran";
    EXPECT_EQ(temp.read("L2\\temp\\" + std::string(kChooserRequestFile)), "stale request") << c.name;
  }
  // The events are not reset between rounds, so the total is one dialog per case.
  EXPECT_EQ(script.openFileDialogs().size(), std::size(cases));
}

// The L1 chooser is asked to open even with the overwrite prompt; the L2 one is asked to save when
// must-exist is absent. Without a prompt of its own, the request gets a motion text for FRM in
// either case of letters and a design text for the other extensions.
TEST_F(ChooserTest, L2ChooserSavesWithoutMustExistAndChoosesTheDefaultPrompt) {
  struct Case {
    bool l2;
    unsigned long flags;
    std::string_view extension;
    const char* mode;
    const char* prompt;
  };
  const Case cases[] = {
      {false, kOpenFlags, "FSC", "open", "読み込むメカのデザインファイルを指定してください"},
      {false, kOpenFlags, "frm", "open", "読み込むモーションファイルを指定してください"},
      {false, platform::kOfnOverwritePrompt, "FSC", "open", "読み込むメカのデザインファイルを指定してください"},
      {true, kOpenFlags, "L2C", "open", "読み込むメカのデザインファイルを指定してください"},
      {true, kOpenFlags, "FRM", "open", "読み込むモーションファイルを指定してください"},
      {true, platform::kOfnOverwritePrompt, "L2M", "save", "保存するメカデザインファイルの名前を入力してください"},
      {true, platform::kOfnOverwritePrompt, "Frm", "save", "保存するモーションファイルの名前を入力してください"},
  };
  // Different answers, so that the chosen path tells which of the two programs ran.
  writeChooser("L1\\PIK.EXE", Answer::Path, "C:\\A");
  writeChooser("L2\\bin\\REZIR2.EXE", Answer::Path, "C:\\B");
  for (const Case& c : cases) {
    std::string chosen;
    const int result =
        c.l2 ? RunChooserL2({.flags = c.flags, .initialDirectory = "D:\\", .extension = c.extension}, chosen)
             : RunChooser({.flags = c.flags, .initialDirectory = "D:\\", .extension = c.extension}, chosen);
    EXPECT_EQ(result, kChooserChosen) << c.extension;
    EXPECT_EQ(chosen, c.l2 ? "C:\\B" : "C:\\A");
    const std::vector<std::string> request = requestSeen(c.l2 ? "L2\\bin\\" : "L1\\");
    ASSERT_EQ(request.size(), 6u);
    EXPECT_EQ(request[1], "." + std::string(c.extension));
    EXPECT_EQ(utf8(request[3]), c.prompt) << c.extension;
    EXPECT_EQ(request[4], c.mode) << c.extension;
  }
}

// The scripts insist on exactly two arguments, so an unquoted space in a folder name would split
// the command line and end in an unusable chooser.
TEST_F(ChooserTest, SpacesInTheFoldersQuoteTheCommandLine) {
  useFolders("KIRO L1\\", "KIRO L2\\bin\\", "KIRO L2\\temp dir\\");
  writeChooser("KIRO L1\\PIK.EXE", Answer::Path, "C:\\L1.FSC");
  writeChooser("KIRO L2\\bin\\REZIR2.EXE", Answer::Path, "C:\\L2.L2P");
  std::string chosen;

  EXPECT_EQ(RunChooser({.flags = kOpenFlags, .initialDirectory = "C:\\", .extension = "FSC"}, chosen), kChooserChosen);
  EXPECT_EQ(chosen, "C:\\L1.FSC");
  EXPECT_EQ(argumentsSeen("KIRO L1\\"), "-vf\n" + requestPath() + "\n");

  EXPECT_EQ(RunChooserL2({.flags = kOpenFlags, .initialDirectory = "C:\\", .extension = "L2P"}, chosen),
            kChooserChosen);
  EXPECT_EQ(chosen, "C:\\L2.L2P");
  EXPECT_EQ(argumentsSeen("KIRO L2\\bin\\"), "-vf\n" + requestPath() + "\n");
}

TEST(ChooserCommandLineTest, CommandLinesAndProgramQuoting) {
  struct Case {
    std::string commandLine;
    std::string expected;
  };
  // The L1 line puts its own backslash after the folder, which gives two in a row; the L2 line
  // does not. A space in either path quotes both. QuoteProgramPath finds .exe in lower case too
  // and writes it back as .EXE, closes the quote after the second .EXE of C:\X.EXE\Y.EXE, and
  // quotes the whole text when there is none. The result is cut at 259 characters: one quote and
  // 258 letters, without a closing quote.
  const Case cases[] = {
      {ChooserCommandLine("C:\\L1\\", "C:\\T\\__gtmp1.txt"), "C:\\L1\\\\PIK.EXE -vf C:\\T\\__gtmp1.txt"},
      {ChooserCommandLine("C:\\My L1\\", "C:\\T\\__gtmp1.txt"), "\"C:\\My L1\\\\PIK.EXE\" -vf \"C:\\T\\__gtmp1.txt\""},
      {ChooserCommandLine("C:\\L1\\", "C:\\T d\\__gtmp1.txt"), "\"C:\\L1\\\\PIK.EXE\" -vf \"C:\\T d\\__gtmp1.txt\""},
      {ChooserCommandLineL2("C:\\L2\\", "C:\\T\\__gtmp1.txt"), "C:\\L2\\REZIR2.EXE -vf C:\\T\\__gtmp1.txt"},
      {ChooserCommandLineL2("C:\\My L2\\", "C:\\T\\__gtmp1.txt"), "\"C:\\My L2\\REZIR2.EXE\" -vf \"C:\\T\\__gtmp1.txt\""},
      {ChooserCommandLineL2("C:\\L2\\", "C:\\T d\\__gtmp1.txt"), "\"C:\\L2\\REZIR2.EXE\" -vf \"C:\\T d\\__gtmp1.txt\""},
      {QuoteProgramPath("c:\\a b\\rezir2.exe -vf x"), "\"c:\\a b\\rezir2.EXE\" -vf x"},
      {QuoteProgramPath("C:\\X.EXE\\Y.EXE -a"), "\"C:\\X.EXE\\Y.EXE\" -a"},
      {QuoteProgramPath("C:\\A\\B"), "\"C:\\A\\B\""},
      {QuoteProgramPath(""), "\"\""},
      {QuoteProgramPath(std::string(300, 'a')), "\"" + std::string(258, 'a')},
  };
  for (const Case& c : cases) EXPECT_EQ(c.commandLine, c.expected);
}

// An application of another name with its main window on the screen.
struct OtherApplication {
  // The application member is already constructed when this body runs, although it is declared
  // below. The window belongs to it, so pointers from GetMainWindow are good only while this
  // object lives.
  OtherApplication() {
    application.SetMainWindow(std::make_unique<platform::TFrameWindow>(nullptr, "Other Program", nullptr));
    application.GetMainWindow()->Create();
  }
  platform::TApplication application{"Other Program"};
};

TEST_F(ChooserTest, ClickingWhileTheChooserRunsBeepsAndBringsTheChooserToTheFront) {
  OtherApplication other;
  platform::TWindow* owner = other.application.GetMainWindow();
  // The chooser has to be still running when the queued messages arrive, hence the second of
  // sleep.
  writeChooser("L1\\PIK.EXE", Answer::Path, "C:\\A.FSC", /*sleepSeconds=*/1);
  // The first entry stands for two messages, the second for none but an activation. The test
  // expects two beeps and the chooser brought to the front twice.
  script.queueWaitingMessages(2);
  script.queueWaitingMessages(0, /*activated=*/true);
  std::string chosen;

  EXPECT_EQ(RunChooser({.owner = owner, .flags = kOpenFlags, .initialDirectory = "C:\\", .extension = "FSC"}, chosen),
            kChooserChosen);

  EXPECT_EQ(requestSeen("L1\\").at(2), "Other Program") << "the owner's application names the request";
  EXPECT_EQ(events(UiEvent::Kind::Beep).size(), 2u) << script.transcript();
  const auto fronts = events(UiEvent::Kind::ProcessWindowFront);
  ASSERT_EQ(fronts.size(), 2u) << script.transcript();
  EXPECT_GT(fronts[0].value, 0);
  const auto activations = events(UiEvent::Kind::Activated);
  ASSERT_FALSE(activations.empty());
  EXPECT_EQ(activations.back().window, owner);
  EXPECT_EQ(activations.back().value, 1) << "the main window comes back to the foreground";
  for (const UiEvent& pump : events(UiEvent::Kind::WaitPump)) EXPECT_EQ(pump.owner, owner);
}

// With the exit status out of reach, the wait has to end on the answer file, or on the end of a
// chooser that writes none.
TEST_F(ChooserTest, WithoutExitStatusTheAnswerFileEndsTheWait) {
  platform::setExitStatusQueryable(false);
  OtherApplication other;
  platform::TWindow* owner = other.application.GetMainWindow();
  std::string chosen;

  writeChooser("L1\\PIK.EXE", Answer::Path, "C:\\A.FSC");
  EXPECT_EQ(RunChooser({.owner = owner, .flags = kOpenFlags, .initialDirectory = "C:\\", .extension = "FSC"}, chosen),
            kChooserChosen);
  EXPECT_EQ(chosen, "C:\\A.FSC");
  const auto activations = events(UiEvent::Kind::Activated);
  ASSERT_EQ(activations.size(), 2u) << script.transcript();
  EXPECT_EQ(activations[0].value, 0) << "activated first";
  EXPECT_EQ(activations[1].value, 1) << "then brought to the foreground";

  // A chooser that ends without answering does not leave the wait running.
  writeChooser("L1\\PIK.EXE", Answer::None);
  EXPECT_EQ(RunChooser({.owner = owner, .flags = kOpenFlags, .initialDirectory = "C:\\", .extension = "FSC"}, chosen),
            kChooserUnusable);
}

// The result says whether the program started, not how it ended: given "x" as its request, the
// script passes the argument check, fails to copy the file and leaves with status 4, and the
// launch still counts as a success.
TEST_F(ChooserTest, LaunchFailsOnlyWhenTheProgramCannotBeStarted) {
  EXPECT_FALSE(LaunchAndWait(nullptr, temp.file("missing.exe") + " -vf x", platform::kSwShowDefault, std::nullopt));
  writeChooser("L1\\PIK.EXE", Answer::None);
  EXPECT_TRUE(LaunchAndWait(nullptr, temp.file("L1\\PIK.EXE") + " -vf x", platform::kSwShowDefault, std::nullopt));
  EXPECT_TRUE(events(UiEvent::Kind::Activated).empty()) << "no owner, no window brought back";
}

}  // namespace
