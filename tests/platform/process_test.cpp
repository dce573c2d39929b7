// Command-line splitting, and starting and waiting for small scripts written
// to a temporary folder.
#include "platform/process.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/files.h"
#include "platform/sjis.h"
#include "tests/support/platformstate.h"
#include "tests/support/scriptedui.h"

namespace {

using platform::Process;
using platform::splitCommandLine;
using Arguments = std::vector<std::string>;

// Each row is compared on its own, and a failing one prints its command line, so a broken rule can
// be found without a debugger.
TEST(SplitCommandLine, FollowsThePlatformRules) {
  struct Case {
    const char* line;
    Arguments expected;
  };
  // The rows are escaped for C++ as well. The first backslash row is really a\\"b c": two
  // backslashes give one, the quote opens a quoted part that keeps the space, and the result is
  // the single argument a\b c.
  const Case cases[] = {
      {"", {}},
      {"   \t ", {}},
      {"a b\tc", {"a", "b", "c"}},
      {"  a   b  ", {"a", "b"}},
      {"\"a b\" c", {"a b", "c"}},
      {"a\"b c\"d", {"ab cd"}},
      {"\"\"", {""}},
      {"a \"\" b", {"a", "", "b"}},
      {"\"unterminated arg", {"unterminated arg"}},
      // Backslashes before a quote: 2n give n and the quote acts ...
      {"a\\\\\"b c\"", {"a\\b c"}},
      {"\"x\\\\\\\\\" y", {"x\\\\", "y"}},
      // ... 2n+1 give n and a literal quote.
      {"a\\\"b", {"a\"b"}},
      {"a\\\\\\\"b", {"a\\\"b"}},
      {"\"a\\\" b\"", {"a\" b"}},
      // Other backslashes are literal, however many.
      {"C:\\L1\\\\PIK.EXE -vf C:\\tmp\\__gtmp1.txt", {"C:\\L1\\\\PIK.EXE", "-vf", "C:\\tmp\\__gtmp1.txt"}},
      {"\"C:\\Program Files\\L1\\\\PIK.EXE\" -vf \"C:\\my tmp\\__gtmp1.txt\"",
       {"C:\\Program Files\\L1\\\\PIK.EXE", "-vf", "C:\\my tmp\\__gtmp1.txt"}},
      {"trailing\\", {"trailing\\"}},
  };
  for (const Case& c : cases) EXPECT_EQ(splitCommandLine(c.line), c.expected) << c.line;
}

TEST(SplitCommandLine, TrailByteBackslashOfATwoByteCharacterEscapesNothing) {
  // "表" is 0x95 0x5C: its trail byte looks like a backslash before the quote.
  std::string folder = platform::sjis("\"C:\\表\" next");
  // If 0x5C counted as a backslash, the quote after it would be literal, the quoted part would
  // stay open across the space, and one argument would come back instead of two.
  EXPECT_EQ(splitCommandLine(folder), (Arguments{platform::sjis("C:\\表"), "next"}));
}

class ProcessTest : public TemporaryFolderTest {
 protected:
  // Runs even when an ASSERT ends a test early, before that test's own closing lines.
  void TearDown() override { resetPlatformState(); }
  // Writes an executable shell script; returns its program path.
  std::string script(const std::string& name, const std::string& body, mode_t mode = 0755) {
    // The "#!" line lets the system run the file directly. The mode is set after writing, and 0644
    // gives a file that exists but cannot be executed.
    temp.write(name, "#!/bin/sh\n" + body);
    ::chmod(platform::toHostPath(temp.file(name)).c_str(), mode);
    // This is the platform form of the path, which start() takes; only direct system calls such as
    // chmod need toHostPath.
    return temp.file(name);
  }
  // Keeps spaces in a path from splitting it. Nothing is escaped, so the text must not contain a
  // quote or end with a backslash.
  static std::string quote(const std::string& text) { return "\"" + text + "\""; }
};

TEST_F(ProcessTest, ReportsTheExitStatus) {
  // 255 is the largest status that fits the eight bits a normal exit reports.
  for (int status : {0, 3, 255}) {
    Process process;
    ASSERT_TRUE(process.start(quote(script("exit.sh", "exit " + std::to_string(status) + "\n"))));
    EXPECT_TRUE(process.started());
    EXPECT_GT(process.id(), 0);
    EXPECT_EQ(process.wait(-1), Process::WaitResult::Ended);
    EXPECT_TRUE(process.ended());
    EXPECT_TRUE(process.exitStatusQueryable());
    EXPECT_EQ(process.exitStatus(), status);
    // The system hands over a child's status only once, so a later wait, even with no time to
    // spend, has to answer from what the first one kept.
    EXPECT_EQ(process.wait(0), Process::WaitResult::Ended);
  }
}

TEST_F(ProcessTest, PassesArgumentsUnchangedAndNeverUsesAShell) {
  // Writes each argument on a line of its own to "out" beside the script, so wrong splitting shows
  // up as different lines.
  std::string program = script("args.sh", "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$(dirname \"$0\")/out\"\n");
  Process process;
  // A shell would expand $HOME, `id` and *, and would run the touch after the semicolon. Here they
  // must arrive as plain text, so the file x must not appear.
  ASSERT_TRUE(process.start(quote(program) + " -vf \"C:\\my tmp\\__gtmp1.txt\" a\\\"b ;touch " + temp.file("x") +
                            " $HOME `id` *"));
  ASSERT_EQ(process.wait(-1), Process::WaitResult::Ended);
  EXPECT_EQ(process.exitStatus(), 0);
  EXPECT_EQ(temp.read("out"), "-vf\nC:\\my tmp\\__gtmp1.txt\na\"b\n;touch\n" + temp.file("x") + "\n$HOME\n`id`\n*\n");
  EXPECT_FALSE(platform::fileExists(temp.file("x")));
}

TEST_F(ProcessTest, FindsTheProgramThroughDoubledBackslashesAndAnotherLetterCase) {
  temp.write("l1\\VIREV1.INI", "");
  // $1 is "-vf", so $2 is the request's name. The folder and file are lower case here, while the
  // command line asks for upper case.
  script("l1\\pik.exe", "printf '%s' \"$2\" > \"$(dirname \"$0\")/answer\"\n");
  Process process;
  // The program path as the L1 command line builds it: L1Dir ends with a
  // backslash and another one comes before the program's name.
  ASSERT_TRUE(process.start(temp.file("L1\\\\PIK.EXE") + " -vf request.txt"));
  ASSERT_EQ(process.wait(-1), Process::WaitResult::Ended);
  EXPECT_EQ(process.exitStatus(), 0);
  EXPECT_EQ(temp.read("l1\\answer"), "request.txt");
}

TEST_F(ProcessTest, MissingOrUnexecutableProgramsFailToStart) {
  // Also creates the folder that the last row tries to run as a program.
  temp.write("folder\\x", "");
  struct Case {
    std::string commandLine;
    int error;
  };
  const Case cases[] = {
      {"", ENOENT},
      {temp.file("missing.exe") + " -vf x", ENOENT},
      {quote(script("plain.sh", "exit 0\n", 0644)), EACCES},
      {temp.file("folder"), EACCES},
  };
  for (const Case& c : cases) {
    Process process;
    EXPECT_FALSE(process.start(c.commandLine)) << c.commandLine;
    EXPECT_EQ(process.errorNumber(), c.error) << c.commandLine;
    EXPECT_FALSE(process.started());
    // With no child there is nothing to wait for, so the result is Failed and not TimedOut.
    EXPECT_EQ(process.wait(10), Process::WaitResult::Failed);
  }
  // Executable, but no program the system can run.
  temp.write("garbage.exe", "not a program\n");
  ::chmod(platform::toHostPath(temp.file("garbage.exe")).c_str(), 0755);
  Process process;
  // The file passes the permission check and is refused only when the system tries to execute it,
  // so that late failure must still reach the caller of start().
  EXPECT_FALSE(process.start(temp.file("garbage.exe")));
  EXPECT_NE(process.errorNumber(), 0);
}

TEST_F(ProcessTest, InheritsOnlyTheStandardStreams) {
  int descriptor = ::open(platform::toHostPath(temp.path()).c_str(), O_RDONLY);  // no close-on-exec
  ASSERT_GE(descriptor, 0);
  // F_DUPFD gives the lowest free number from 50 up, with close-on-exec clear, so the copy would
  // reach the child unless start() prevents it. The high number stays away from the low ones the
  // shell may open itself.
  int high = ::fcntl(descriptor, F_DUPFD, 50);
  ASSERT_GE(high, 50);
  // Status 2 means standard input is missing, 1 that the descriptor named by $1 leaked, and 0 that
  // both are as wanted.
  std::string program = script("fds.sh",
                               "[ -e /proc/$$/fd/0 ] || exit 2\n"
                               "[ -e /proc/$$/fd/$1 ] && exit 1\n"
                               "exit 0\n");
  Process process;
  ASSERT_TRUE(process.start(quote(program) + " " + std::to_string(high)));
  ASSERT_EQ(process.wait(-1), Process::WaitResult::Ended);
  EXPECT_EQ(process.exitStatus(), 0);
  ::close(high);
  ::close(descriptor);
}

TEST_F(ProcessTest, WaitTimesOutWhileTheProgramRuns) {
  // The script cannot end until the file exists, so the timeout below does not depend on how fast
  // the machine is.
  std::string program = script("waits.sh", "while [ ! -e \"$1\" ]; do sleep 0.01; done\nexit 7\n");
  // The shell tests this path itself and arguments are passed unchanged, so it must be a host
  // path.
  std::string signal = platform::toHostPath(temp.file("go"));
  Process process;
  ASSERT_TRUE(process.start(quote(program) + " " + quote(signal)));
  EXPECT_EQ(process.wait(20), Process::WaitResult::TimedOut);
  EXPECT_FALSE(process.ended());
  EXPECT_EQ(process.exitStatus(), std::nullopt);
  // Must come before the unlimited wait, which would otherwise never return.
  temp.write("go", "");
  EXPECT_EQ(process.wait(-1), Process::WaitResult::Ended);
  EXPECT_EQ(process.exitStatus(), 7);
}

TEST_F(ProcessTest, ExitStatusCanBeMadeUnqueryableForTests) {
  Process process;
  ASSERT_TRUE(process.start(quote(script("exit.sh", "exit 4\n"))));
  // Switched off after the start, which shows that the setting also applies to a process already
  // running.
  platform::setExitStatusQueryable(false);
  EXPECT_FALSE(process.exitStatusQueryable());
  EXPECT_EQ(process.wait(-1), Process::WaitResult::Ended);
  EXPECT_EQ(process.exitStatus(), std::nullopt);
  platform::setExitStatusQueryable(true);
  // The status was collected by the wait above and only hidden, so switching queries back on
  // reveals it.
  EXPECT_EQ(process.exitStatus(), 4);
}

TEST_F(ProcessTest, MovedProcessKeepsItsChild) {
  Process first;
  ASSERT_TRUE(first.start(quote(script("exit.sh", "exit 5\n"))));
  // Read before the move, because afterwards first no longer has the child.
  long id = first.id();
  Process second = std::move(first);
  EXPECT_FALSE(first.started());
  EXPECT_EQ(second.id(), id);
  EXPECT_EQ(second.wait(-1), Process::WaitResult::Ended);
  EXPECT_EQ(second.exitStatus(), 5);
}

}  // namespace
