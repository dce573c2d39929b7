// What the command line shows on a terminal: names escaped, the progress line
// fitted to the terminal's width and redrawn in place (checked on a
// pseudo-terminal), the summary split between standard output and error, and
// the help and version texts.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "app/batchterminal.h"
#include "app/commandlinehelp.h"
#include "platform/translation.h"
#include "tests/app/clisample.h"
#include "tests/support/builtprogram.h"

// Checks the terminal side of the command line at two levels. The first tests call the text
// functions, ProgressLines and PrintSummary directly, with tables of input and expected output.
// The tests on TerminalTest run the built program over a Sample folder tree, some of them on a
// pseudo-terminal. For those, runOnTerminal() derives a controlled environment from the global
// environ and returns the exit status with the bytes shown, which screenOf() and drawnLines() then
// read as a terminal would. Widths are measured with DisplayWidth(), so its own table must hold
// before the later width checks mean anything.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace clitest;

// A folder whose name alone is wider than a line of 80 columns.
const std::string kLongFolder = "とても長い名前のフォルダとても長い名前のフォルダとても長い名前のフォルダ";

// Input bytes and the text expected for them; a doubled backslash in the expected text is one
// printed backslash.
struct EscapeCase {
  const char* text;
  const char* shown;
};

TEST(TerminalTextTest, ControlCharactersAndBytesThatAreNoUtf8AreEscaped) {
  // Newline, tab and return get their letter escapes. Other control characters and malformed UTF-8
  // are written byte by byte as \x and two lower-case hex digits, so e6 ad, a character without
  // its third byte, becomes \xe6\xad. C1 controls are well-formed UTF-8 but are escaped all the
  // same, because a terminal may act on them.
  const EscapeCase cases[] = {
      {"plain/ARM.FSC", "plain/ARM.FSC"},
      {"a\nb", "a\\nb"},
      {"\t\r", "\\t\\r"},
      {"\x1b[2J", "\\x1b[2J"},
      {"\x01\x1f\x7f", "\\x01\\x1f\\x7f"},
      {"\xc2\x9b[2J", "\\xc2\\x9b[2J"},  // CSI, a C1 control
      {"\xc2\x85", "\\xc2\\x85"},        // NEL
      {"\xc2\xa0", "\xc2\xa0"},          // no-break space, no control
      {"歩く…", "歩く…"},
      {"\xff", "\\xff"},
      {"\xe6\xad", "\\xe6\\xad"},           // a character cut short
      {"\xc0\xaf", "\\xc0\\xaf"},           // an overlong '/'
      {"\xed\xa0\x80", "\\xed\\xa0\\x80"},  // a surrogate
      {"\x82\xa0.FRM", "\\x82\\xa0.FRM"},   // Shift-JIS bytes
  };
  for (const EscapeCase& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(EscapeControls(c.text), c.shown);
  }
}

struct WidthCase {
  const char* text;
  std::size_t columns;
};

TEST(TerminalTextTest, WideCharactersTakeTwoColumnsAndMarksNone) {
  // Columns are neither bytes nor characters. The last path adds up as 1 for the slash, 10 for
  // five wide katakana, 1 for the slash, 4 for two wide characters, 1 for the digit and 4 for
  // ".FRM", which makes 21.
  const WidthCase cases[] = {
      {"", 0},        {"ARM.FSC", 7}, {"歩く", 4}, {"ｱｲｳ", 3},  // half-width katakana
      {"e\u0301", 1}, {"한글", 4},    {"😀", 2},    {"…", 1},   {"/モーション/歩く2.FRM", 21},
  };
  for (const WidthCase& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(DisplayWidth(c.text), c.columns);
  }
}

// Shared by two tests: in the first, text is the whole line; in the second it is only the path,
// while line includes the prefix.
struct FitCase {
  const char* text;
  std::size_t columns;
  const char* line;
};

TEST(TerminalTextTest, TextTooWideIsCutInItsMiddleAndNeverWider) {
  // The ellipsis takes one column and the rest is halved, the odd column going to the end:
  // "abcdefg" in 4 leaves 3, one for "a" and two for "fg". A column the front cannot fill passes
  // to the end. With "歩く歩く.FRM" in 11, ten remain; the front uses 4 of its 5, so the end gets 6
  // and keeps "く.FRM".
  const FitCase cases[] = {
      {"abcdef", 6, "abcdef"},
      {"abcdef", 5, "ab…ef"},
      {"abcdefg", 4, "a…fg"},
      {"abc", 2, "…c"},
      {"abc", 1, "…"},
      {"abc", 0, ""},
      {"", 0, ""},
      {"歩く歩く.FRM", 12, "歩く歩く.FRM"},
      {"歩く歩く.FRM", 11, "歩く…く.FRM"},
      {"歩く歩く.FRM", 6, "歩…FRM"},
      // A wide character that does not fit leaves its column empty.
      {"歩く歩く", 4, "…く"},
      {"歩く", 3, "…く"},
      {"歩く", 2, "…"},
      // A combining mark stays with its letter on both sides of the cut.
      {"e\u0301e\u0301e\u0301e\u0301", 3, "e\u0301…e\u0301"},
      {"/tmp/VIREV1/mecha/とても長い名前のフォルダ/腕.FSC", 30, "/tmp/VIREV1/me…フォルダ/腕.FSC"},
  };
  for (const FitCase& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " in " + std::to_string(c.columns));
    const std::string line = FitToColumns(c.text, c.columns);
    EXPECT_EQ(line, c.line);
    // At most, not exactly: a wide character that does not fit can leave the line one column
    // short.
    EXPECT_LE(DisplayWidth(line), c.columns);
  }
}

TEST(TerminalTextTest, AProgressLineKeepsItsPrefixAndCutsThePath) {
  // The prefix is 12 columns wide. A width of 20 leaves 8 for the path: one for the ellipsis,
  // three for "/ab" and four for ".FSC". At 13 only the ellipsis fits. At 12 nothing is left for
  // the path, so prefix and path are cut together: five columns in front, six behind.
  const FitCase cases[] = {
      {"/abcdefghij/X.FSC", 80, "[1/2] 00:07 /abcdefghij/X.FSC"},
      {"/abcdefghij/X.FSC", 20, "[1/2] 00:07 /ab….FSC"},
      {"/abcdefghij/X.FSC", 13, "[1/2] 00:07 …"},
      // Too narrow for the prefix: the whole line is cut.
      {"/abcdefghij/X.FSC", 12, "[1/2]…/X.FSC"},
      {"/abcdefghij/X.FSC", 1, "…"},
      {"/abcdefghij/X.FSC", 0, ""},
  };
  for (const FitCase& c : cases) {
    SCOPED_TRACE(c.columns);
    const std::string line = FitProgressLine("[1/2] 00:07 ", c.text, c.columns);
    EXPECT_EQ(line, c.line);
    EXPECT_LE(DisplayWidth(line), c.columns);
  }
}

TEST(TerminalTextTest, HelpTextIsWrappedAtTheLastBlankThatFits) {
  // The numbers are the column the text starts at, the indent of the lines that follow, and the
  // width. "aaa bbb" fills exactly 7 columns and stays together. In the next case the text starts
  // at column 4, so the same words would reach 11 and are parted at 10.
  EXPECT_EQ(WrapText("aaa bbb ccc", 0, 2, 7), "aaa bbb\n  ccc");
  EXPECT_EQ(WrapText("aaa bbb ccc", 4, 4, 10), "aaa\n    bbb\n    ccc");
  // A newline in the text forces a break, and the line after it is indented like a wrapped one.
  EXPECT_EQ(WrapText("one\ntwo", 0, 1, 80), "one\n two");
}

TEST(TerminalTextTest, JapaneseHelpTextBreaksBetweenCharactersWithinItsColumns) {
  // Two columns a character, a line of six; a blank still parts words.
  EXPECT_EQ(WrapText("あいうえお", 0, 2, 6), "あいう\n  えお");
  // "ab あ" takes 5 columns and the next character would need 7, so the break falls between two
  // characters with no blank there.
  EXPECT_EQ(WrapText("ab あいう", 0, 0, 6), "ab あ\nいう");
  // No line begins with closing punctuation, nor ends with opening.
  EXPECT_EQ(WrapText("あいう。えお", 0, 0, 6), "あい\nう。え\nお");
  // The opening bracket would fit as columns 5 and 6 but may not end the line, so it moves down.
  // On the second line "え" would fit too, yet it goes down with the closing bracket, which may not
  // start a line.
  EXPECT_EQ(WrapText("あい（うえ）", 0, 0, 6), "あい\n（う\nえ）");
  // Nor inside a word of katakana or of kanji.
  EXPECT_EQ(WrapText("あダイアログ", 0, 0, 8), "あ\nダイアログ");
  // Two of the three kanji would still fit in 8 columns, but the run of 6 moves down whole.
  EXPECT_EQ(WrapText("あい既定値", 0, 0, 8), "あい\n既定値");
}

// Builds only what the progress lines need; the summary test adds target, notes, reasons and
// verification itself.
FileOutcome outcome(const char* source, FileResult result, std::vector<std::string> targets = {}) {
  FileOutcome file;
  file.source = source;
  file.result = result;
  file.targets = std::move(targets);
  return file;
}

TEST(ProgressLinesTest, PlainLinesNumberEachFileAndQuietSaysNothing) {
  const platform::ScopedLanguage english(platform::Language::kEnglish);
  const FileOutcome first = outcome("\\L1\\A.FSC", FileResult::kConverted, {"\\L2\\A.L2P", "\\L2\\A.BMP"});
  const FileOutcome second = outcome("\\L1\\B\nC.FRM", FileResult::kFailed);
  struct Case {
    Verbosity verbosity;
    const char* shown;
  };
  // The plain form writes when a file is finished and nothing when it starts. Backslash paths are
  // shown with slashes, and the newline in the second name is escaped, so one file cannot pass for
  // two lines.
  const Case cases[] = {
      {Verbosity::kNormal, "[1/2] converted /L1/A.FSC\n[2/2] failed /L1/B\\nC.FRM\n"},
      {Verbosity::kVerbose,
       "[1/2] converted /L1/A.FSC\nwrote /L2/A.L2P\nwrote /L2/A.BMP\n[2/2] failed /L1/B\\nC.FRM\n"},
      {Verbosity::kQuiet, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.verbosity));
    std::ostringstream err;
    ProgressLines lines(err, {.rewrite = false, .columns = 80, .verbosity = c.verbosity});
    // A callback may be empty, as a quiet run has nothing to tell, which is why each call below is
    // guarded.
    const BatchProgress progress = lines.callbacks();
    // As a batch of two jobs tells it: the second file starts before the first ends.
    if (progress.starting) progress.starting(0, 2, first.source);
    // The first number counts the files finished so far, not the file's own place: it is still 0
    // when the second file starts.
    if (progress.starting) progress.starting(0, 2, second.source);
    if (progress.finished) progress.finished(1, 2, first);
    if (progress.finished) progress.finished(2, 2, second);
    EXPECT_EQ(err.str(), c.shown);
  }
}

// The lines drawn in place, in order, without the sequence that starts each.
std::vector<std::string> drawnLines(const std::string& shown) {
  std::vector<std::string> lines;
  // Carriage return to the first column, then the sequence that erases to the end of the line.
  const std::string start = "\r\x1b[K";
  // Anything shown before the first such sequence is dropped. Each piece runs up to the next
  // sequence, or to the end of the output, where npos ends the loop.
  for (std::size_t at = shown.find(start); at != std::string::npos;) {
    const std::size_t next = shown.find(start, at + start.size());
    lines.push_back(
        shown.substr(at + start.size(), next == std::string::npos ? std::string::npos : next - at - start.size()));
    at = next;
  }
  return lines;
}

TEST(ProgressLinesTest, OnATerminalOneLineNamesTheFileBeingConverted) {
  const platform::ScopedLanguage english(platform::Language::kEnglish);
  const FileOutcome files[] = {outcome("\\L1\\A.FSC", FileResult::kConverted, {"\\L2\\A.L2P"}),
                               outcome("\\L1\\B.FSC", FileResult::kConverted, {"\\L2\\B.L2P"}),
                               outcome("\\L1\\"
                                       "\x1b]0;C.FRM",
                                       FileResult::kConverted)};
  // Plays two jobs at a time: B starts while A is in work, and C while B is. The same sequence
  // serves both verbosities.
  const auto run = [&](Verbosity verbosity) {
    std::ostringstream err;
    ProgressLines lines(err, {.rewrite = true, .columns = 80, .verbosity = verbosity});
    const BatchProgress progress = lines.callbacks();
    progress.starting(0, 3, files[0].source);
    progress.starting(0, 3, files[1].source);
    progress.finished(1, 3, files[0]);
    progress.starting(1, 3, files[2].source);
    progress.finished(2, 3, files[1]);
    progress.finished(3, 3, files[2]);
    return err.str();
  };

  const std::string shown = run(Verbosity::kNormal);
  EXPECT_EQ(shown.find('\n'), std::string::npos) << shown;
  const std::vector<std::string> lines = drawnLines(shown);
  // Six callbacks give four drawings: the start of A draws A; the starts of B and C draw nothing
  // while an earlier file holds the line; the ends of A and B bring up B and C; the end of C
  // clears the line.
  ASSERT_EQ(lines.size(), 4u) << shown;
  const char* names[] = {"/L1/A.FSC", "/L1/B.FSC", "/L1/\\x1b]0;C.FRM"};
  for (std::size_t n = 0; n < 3; ++n) {
    SCOPED_TRACE(n);
    // The elapsed time depends on the run, so only its form is matched.
    EXPECT_TRUE(std::regex_match(lines[n], std::regex("\\[" + std::to_string(n + 1) + "/3\\] [0-9]{2}:[0-9]{2} .*")))
        << lines[n];
    // The prefix "[1/3] 00:00 " is 12 characters long; the name follows it.
    EXPECT_EQ(lines[n].substr(12), names[n]);
  }
  EXPECT_EQ(lines[3], "") << "the last file done clears the line";

  // Verbose: the files done are printed over the line, which is drawn again below.
  const std::string verbose = run(Verbosity::kVerbose);
  EXPECT_TRUE(contains(verbose, "\r\x1b[K[1/3] converted /L1/A.FSC\nwrote /L2/A.L2P\n[2/3] ")) << verbose;
  EXPECT_TRUE(contains(verbose, "\r\x1b[K[2/3] converted /L1/B.FSC\nwrote /L2/B.L2P\n[3/3] ")) << verbose;
  EXPECT_TRUE(contains(verbose, "\r\x1b[K[3/3] converted /L1/\\x1b]0;C.FRM\n")) << verbose;
  // No file is left to draw after the last one, so the output ends with its report and not with an
  // open line.
  EXPECT_EQ(verbose.back(), '\n');
  // The third name holds an escape byte itself; printed raw, it would raise this count.
  EXPECT_EQ(std::count(verbose.begin(), verbose.end(), '\x1b'), 6) << "only the line's own erasures";
}

TEST(SummaryTest, FailuresGoToStandardErrorAndTheRestToStandardOutput) {
  const platform::ScopedLanguage english(platform::Language::kEnglish);
  BatchSummary summary;
  FileOutcome converted = outcome("\\L1\\A.FRM", FileResult::kConverted);
  // The "verified" line names the target, not the source.
  converted.target = "\\L2\\A.L2M";
  // Notes carry names too, so backslashes and control characters inside them have to be converted
  // like those of a path.
  converted.notes.push_back("mecha \\L1\\X\x1b[2J.FSC is missing");
  converted.verified = VerifyOutcome{.passed = true, .reason = {}};
  FileOutcome skipped = outcome("\\L1\\B.FSC", FileResult::kSkipped);
  skipped.reasons.push_back("kept as it was");
  FileOutcome failed = outcome("\\L1\\C\nD.FRM", FileResult::kFailed);
  failed.reasons.push_back("cannot be read");
  summary.files = {converted, skipped, failed};
  // Set by hand: the printed counts come from these fields, and nothing in this test derives them
  // from the list of files.
  summary.converted = summary.skipped = summary.failed = 1;

  std::ostringstream out;
  std::ostringstream err;
  PrintSummary(summary, false, Verbosity::kNormal, out, err);
  EXPECT_EQ(out.str(),
            "converted 1\nskipped   1\nfailed    1\nverified /L2/A.L2M\n"
            "note /L1/A.FRM: mecha /L1/X\\x1b[2J.FSC is missing\nskipped /L1/B.FSC: kept as it was\n");
  EXPECT_EQ(err.str(), "failed /L1/C\\nD.FRM: cannot be read\n");

  std::ostringstream quietOut;
  std::ostringstream quietErr;
  PrintSummary(summary, false, Verbosity::kQuiet, quietOut, quietErr);
  EXPECT_EQ(quietOut.str(), "");
  // Quiet drops standard output completely but must leave the failures on standard error
  // unchanged.
  EXPECT_EQ(quietErr.str(), err.str());
}

class TerminalTest : public ::testing::Test {
 protected:
  // A fatal failure in SetUp keeps the test body from running, so a program that is not built
  // gives one clear message instead of many failed runs.
  void SetUp() override { ASSERT_TRUE(fs::exists(programPath())) << "the program is not built: " << programPath(); }
};

// The sample with two designs more: one deep in a folder wider than a line,
// one whose name holds a newline and an escape sequence.
void addHostileNames(Sample& sample) {
  fs::create_directory(sample.root / "VIREV1/mecha" / kLongFolder);
  // Both additions are copies of a design that converts, so they raise the number of successful
  // files by two, from four to six.
  fs::copy_file(sample.root / "VIREV1/mecha/ARM.FSC", sample.root / "VIREV1/mecha" / kLongFolder / "腕.FSC");
  fs::copy_file(sample.root / "VIREV1/mecha/ARM.FSC", sample.root / "VIREV1/mecha/e\nv\x1b[2J.FSC");
}

TEST_F(TerminalTest, ANameCannotForgeALineOrReachTheTerminalAsItIs) {
  Sample sample;
  addHostileNames(sample);
  // Contents that are no motion make this file fail, which is what turns the exit status into 1.
  write(sample.root / "VIREV1/motion/B\nAD\x1b[2J.FRM", "no motion");
  ASSERT_EQ(sample.run("convert --all"), 1) << sample.err;
  const std::string mecha = (sample.root / "VIREV1/mecha").string();
  EXPECT_TRUE(contains(sample.err, "] converted " + mecha + "/e\\nv\\x1b[2J.FSC\n")) << sample.err;
  EXPECT_TRUE(contains(sample.err, "] converted " + mecha + "/" + kLongFolder + "/腕.FSC\n")) << sample.err;
  EXPECT_TRUE(contains(sample.err, "\nfailed " + (sample.root / "VIREV1/motion").string() + "/B\\nAD\\x1b[2J.FRM: "))
      << sample.err;
  // One line per file, and the failure's.
  EXPECT_EQ(std::count(sample.err.begin(), sample.err.end(), '\n'), 8) << sample.err;
  // Names holding escape bytes occur both in the progress lines and in the failure line of the
  // summary, so this covers both ways out.
  EXPECT_EQ(sample.err.find('\x1b'), std::string::npos) << sample.err;
  EXPECT_EQ(sample.out, "converted 6\nskipped   0\nfailed    1\n");

  // An argument the parser refuses is named escaped as well.
  ASSERT_EQ(sample.run("convert --all --overwrite=\"$(printf 'x\\033[2J')\""), 2);
  // The shell's printf makes the byte from octal 033, which is hexadecimal 1b, the form it is
  // shown in.
  EXPECT_TRUE(contains(sample.err, "x\\x1b[2J")) << sample.err;
  EXPECT_EQ(sample.err.find('\x1b'), std::string::npos) << sample.err;
}

struct VerbosityCase {
  const char* arguments;
  // It is 1 in each row, because the loop adds a motion that cannot be converted; verbosity must
  // not change the status.
  int status;
  bool progress;  // the progress lines
  bool written;   // each file written
  bool summary;   // the counts
};

TEST_F(TerminalTest, QuietPrintsOnlyFailuresAndVerboseEachFileWritten) {
  const VerbosityCase cases[] = {
      {"convert --all", 1, true, false, true},
      {"convert --all -q", 1, false, false, false},
      {"convert --all --quiet", 1, false, false, false},
      {"convert --all -v", 1, true, true, true},
      {"convert --all --verbose -j 3", 1, true, true, true},
  };
  for (const VerbosityCase& c : cases) {
    SCOPED_TRACE(c.arguments);
    // A new tree for each case, so that no L2 file written by an earlier case is there to be asked
    // about or skipped.
    Sample sample;
    write(sample.root / "VIREV1/motion/BAD.FRM", "no motion");
    ASSERT_EQ(sample.run(c.arguments), c.status) << sample.err;
    const std::string bad = (sample.root / "VIREV1/motion/BAD.FRM").string();
    EXPECT_TRUE(contains(sample.err, "failed " + bad + ": ")) << sample.err;
    EXPECT_FALSE(contains(sample.out, "failed " + bad)) << sample.out;
    // Comparing with the flag checks absence as well as presence. SCENE.FRM is expected as number
    // 5 with three jobs too, so the numbering must not depend on which job ends first.
    EXPECT_EQ(contains(sample.err, "[5/5] converted " + (sample.root / "VIREV1/motion/SCENE.FRM").string() + "\n"),
              c.progress)
        << sample.err;
    EXPECT_EQ(contains(sample.err, "\nwrote " + (sample.root / "L2/motion/SCENE.L2M").string() + "\n"), c.written)
        << sample.err;
    EXPECT_EQ(contains(sample.out, "failed    1\n"), c.summary) << sample.out;
    if (!c.progress) {
      // Without progress, the failure's line has to be the only one on standard error.
      EXPECT_EQ(std::count(sample.err.begin(), sample.err.end(), '\n'), 1) << sample.err;
    }
  }
  Sample sample;
  // The two options contradict each other, which is a usage error with status 2, not a failed
  // conversion.
  EXPECT_EQ(sample.run("convert --all --quiet --verbose"), 2);
  ASSERT_EQ(sample.run("convert --all -q"), 0) << sample.err;
  EXPECT_EQ(sample.out + sample.err, "");
  // verify: quiet, only the motions that fail.
  EXPECT_EQ(sample.run("verify -q motion/SCENE.L2M"), 0) << sample.err;
  EXPECT_EQ(sample.out, "");
  EXPECT_EQ(sample.run("verify -q motion/SCENE.L2M motion/NONE.L2M"), 1);
  // Names given to verify are taken relative to the L2 folder. Its failures go to standard output,
  // unlike those of convert, since they are the result asked for.
  EXPECT_EQ(sample.out.rfind("failed " + (sample.root / "L2/motion/NONE.L2M").string() + ": ", 0), 0u) << sample.out;
  EXPECT_EQ(std::count(sample.out.begin(), sample.out.end(), '\n'), 1) << sample.out;
}

// The program run on a pseudo-terminal of `columns` (0: of no known size),
// with standard output to a file; what it showed there.
struct TerminalRun {
  // Remains -1 when no child could be started, and is set to -1 when a signal ended the program.
  int status = -1;
  std::string shown;
};

// Strings, pointer arrays and paths are all built before the fork, so that the child only has to
// open its output, change folder and start the program. The parent then collects what the terminal
// shows and last of all the exit status.
TerminalRun runOnTerminal(Sample& sample, const std::vector<std::string>& arguments, unsigned short columns,
                          const std::vector<std::string>& variables) {
  std::vector<std::string> environment;
  for (char** variable = environ; *variable != nullptr; ++variable) {
    const std::string entry = *variable;
    const std::string name = entry.substr(0, entry.find('='));
    // Terminal type, width, display and language of the machine running the test are left out, so
    // that only the sample's language and the case's own variables decide them.
    if (name != "TERM" && name != "COLUMNS" && name != "DISPLAY" && name != "WAYLAND_DISPLAY" && name != "LANGUAGE" &&
        name != "LC_ALL" && name != "LC_MESSAGES" && name != "LANG")
      environment.push_back(entry);
  }
  if (!sample.language.empty()) environment.push_back(sample.language);
  environment.insert(environment.end(), variables.begin(), variables.end());
  // These pointers lead into the strings of environment, so nothing may be added to that vector
  // from here on.
  std::vector<char*> envp;
  for (std::string& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);
  // Relative on purpose: it is resolved after the child has changed to the sample's L2 folder.
  std::vector<std::string> words = {"./ladder"};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  const std::string folder = (sample.root / "L2").string();
  const std::string output = (sample.root / "out.txt").string();

  winsize size{};
  size.ws_row = 24;
  // Zero columns is how a terminal reports that it does not know its size.
  size.ws_col = columns;
  int terminal = -1;
  // The child gets the new terminal as standard input, output and error; the parent keeps the
  // other end in terminal.
  const pid_t child = ::forkpty(&terminal, nullptr, nullptr, &size);
  if (child == 0) {
    const int out = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // Standard output is turned to the file, which leaves only standard error on the terminal.
    // _exit skips the exit handlers and buffers inherited from the test program, and 126 shows up
    // as the run's status if the preparation fails.
    if (out < 0 || ::dup2(out, STDOUT_FILENO) < 0 || ::chdir(folder.c_str()) != 0) ::_exit(126);
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
  TerminalRun run;
  EXPECT_GT(child, 0) << std::strerror(errno);
  if (child < 0) return run;
  // Read until the program's end closes the terminal (EIO).
  char buffer[4096];
  for (;;) {
    // Read before waiting for the child: a program that fills the terminal's buffer stops until
    // someone reads, so waiting first could hang both sides.
    const ssize_t count = ::read(terminal, buffer, sizeof buffer);
    if (count > 0) {
      run.shown.append(buffer, static_cast<std::size_t>(count));
    } else if (count < 0 && errno == EINTR) {
      // An interrupted read is not the end of the output and is simply tried again.
      continue;
    } else {
      break;
    }
  }
  ::close(terminal);
  int status = 0;
  ::waitpid(child, &status, 0);
  // WEXITSTATUS has a meaning only after a normal exit, hence the check.
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

// What a terminal of `columns` makes of output: the lines it leaves behind
// (ended, or wrapped when text reaches past the last column) and the widest
// a line became.
struct Screen {
  std::size_t linesLeft = 0;
  std::size_t widest = 0;
};

// Walks the output piece by piece while keeping the cursor's column. A return goes back to column
// 0 without leaving a line behind, which is what redrawing in place relies on; a newline or a wrap
// counts as a line left.
Screen screenOf(const std::string& output, std::size_t columns) {
  Screen screen;
  std::size_t column = 0;
  for (std::size_t at = 0; at < output.size();) {
    const unsigned char byte = static_cast<unsigned char>(output[at]);
    if (byte == '\r') {
      column = 0;
      ++at;
    } else if (byte == '\n') {
      ++screen.linesLeft;
      column = 0;
      ++at;
    } else if (byte == 0x1b && at + 1 < output.size() && output[at + 1] == '[') {
      // A control sequence: parameters, then its final byte.
      at += 2;
      while (at < output.size() && !(output[at] >= 0x40 && output[at] <= 0x7e)) ++at;
      // Steps over the final byte of the sequence. The column stays as it is, because erasing does
      // not move the cursor.
      ++at;
    } else {
      // The lead byte gives the length of the character, which presumes well-formed UTF-8; the
      // program's escaping of other bytes provides that.
      const std::size_t length = byte < 0x80 ? 1 : byte < 0xe0 ? 2 : byte < 0xf0 ? 3 : 4;
      const std::size_t width = DisplayWidth(output.substr(at, length));
      // Text that ends exactly in the last column does not wrap yet: with 80 columns, the 81st
      // causes it.
      if (column + width > columns) {
        ++screen.linesLeft;
        column = 0;
      }
      column += width;
      screen.widest = std::max(screen.widest, column);
      at += length;
    }
  }
  return screen;
}

struct TerminalCase {
  unsigned short columns;  // of the terminal's window; 0: none known
  std::vector<std::string> variables;
  // Worked out by hand for each case, as it differs from columns when the terminal does not know
  // its size.
  std::size_t width;  // the width the program is to take
  bool rewrite;
};

TEST_F(TerminalTest, NoUpdateOfTheProgressLineLeavesALineBehind) {
  // The terminal's own size comes before COLUMNS, so 80 with COLUMNS=30 stays 80. COLUMNS counts
  // only when the size is unknown, and 80 is used when neither is there. A dumb terminal cannot
  // redraw a line and gets plain ones.
  const TerminalCase cases[] = {
      {80, {"TERM=xterm"}, 80, true},
      {80, {"TERM=xterm", "COLUMNS=30"}, 80, true},
      {0, {"TERM=xterm", "COLUMNS=40"}, 40, true},
      {0, {"TERM=xterm"}, 80, true},
      {50, {"TERM=dumb"}, 50, false},
  };
  for (const TerminalCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.columns) + " columns, " + c.variables.back());
    Sample sample;
    // Six files in all, one with a path wider than any of the widths tested and one whose name
    // would break the line if printed raw.
    addHostileNames(sample);
    const TerminalRun run = runOnTerminal(sample, {"convert", "--all"}, c.columns, c.variables);
    ASSERT_EQ(run.status, 0) << run.shown;
    EXPECT_EQ(contents(sample.root / "out.txt"), "converted 6\nskipped   0\nfailed    0\n");
    const std::string long_ = "/" + kLongFolder + "/腕.FSC";
    if (!c.rewrite) {
      // One line per file, the names whole.
      EXPECT_EQ(run.shown.find("\x1b"), std::string::npos) << run.shown;
      EXPECT_EQ(std::count(run.shown.begin(), run.shown.end(), '\n'), 6) << run.shown;
      // The program writes only a newline; the terminal's output processing puts the return before
      // it.
      EXPECT_TRUE(contains(run.shown, long_ + "\r\n")) << run.shown;
      continue;
    }
    const Screen screen = screenOf(run.shown, c.width);
    EXPECT_EQ(screen.linesLeft, 0u) << run.shown;
    // The last column stays free, because on some terminals a line that fills it wraps, and the
    // next return would then start one row lower.
    EXPECT_LE(screen.widest, c.width - 1) << run.shown;
    const std::vector<std::string> lines = drawnLines(run.shown);
    // One drawing for each of the six files and the final one that clears the line.
    ASSERT_EQ(lines.size(), 7u) << run.shown;
    EXPECT_EQ(lines.back(), "");
    for (std::size_t n = 0; n < 6; ++n) {
      SCOPED_TRACE(lines[n]);
      EXPECT_EQ(lines[n].rfind("[" + std::to_string(n + 1) + "/6] ", 0), 0u);
      EXPECT_LE(DisplayWidth(lines[n]), c.width - 1);
      // Splitting at the redraw sequence does not remove other control characters, so a raw one
      // from a name would still be found here.
      EXPECT_EQ(lines[n].find_first_of("\n\x1b"), std::string::npos);
    }
    // The deep design: the middle of its path gives way to its file name.
    const auto deep =
        std::find_if(lines.begin(), lines.end(), [](const std::string& line) { return contains(line, "腕.FSC"); });
    // Checked before the iterator is used below; a cut that lost the file name would end the test
    // here.
    ASSERT_NE(deep, lines.end()) << run.shown;
    EXPECT_TRUE(contains(*deep, "…")) << *deep;
    // As wide as the line may be, less a wide character that did not fit.
    EXPECT_GE(DisplayWidth(*deep), c.width - 2) << *deep;
  }
}

// Every help the program has: the program's and that of each command it lists.
std::vector<std::string> helpArguments(Sample& sample) {
  std::vector<std::string> arguments = {"--help"};
  EXPECT_EQ(sample.run("--help"), 0);
  const std::string help = sample.out;
  const std::size_t start = help.find("\nCommands:\n");
  EXPECT_NE(start, std::string::npos) << help;
  // Skips the heading itself, which is 11 characters with its two newlines.
  std::istringstream lines(help.substr(start + 11));
  for (std::string line; std::getline(lines, line) && !line.empty();) {
    // A command's line is indented by exactly two blanks; a deeper one continues a description.
    // The name runs to the next blank, so a line starting "  convert " yields "convert --help".
    if (line.rfind("  ", 0) == 0 && line[2] != ' ')
      arguments.push_back(line.substr(2, line.find(' ', 2) - 2) + " --help");
  }
  return arguments;
}

TEST_F(TerminalTest, EveryHelpFitsEightyColumnsAndReadsLikeAGnuTools) {
  Sample sample;
  // Has to come before the loop changes the sample's language, because the commands are found by
  // their English heading.
  const std::vector<std::string> arguments = helpArguments(sample);
  // If the list of commands were read wrongly, the loops below would still pass with the program's
  // own help alone; this catches that.
  EXPECT_GE(arguments.size(), 3u) << "convert and verify at least";
  struct HelpLanguage {
    const char* variables;
    const char* usage;
    std::vector<const char*> headings;
  };
  const HelpLanguage languages[] = {
      {"LANGUAGE=en", "Usage: ladder ", {"\nOptions:\n", "\nExamples:\n", "\nExit status:\n", "\nEnvironment:\n"}},
      // The default, whose characters take two columns each.
      {"", "使い方: ladder ", {"\nオプション:\n", "\n例:\n", "\n終了ステータス:\n", "\n環境変数:\n"}},
  };
  for (const HelpLanguage& language : languages) {
    sample.language = language.variables;
    for (const std::string& argument : arguments) {
      SCOPED_TRACE(argument + " with " + language.variables);
      ASSERT_EQ(sample.run(argument), 0) << sample.err;
      const std::string help = sample.out;
      EXPECT_EQ(help.rfind(language.usage, 0), 0u) << help;
      std::vector<const char*> sections = language.headings;
      // Options, status numbers and variable names are the same in both languages, so they are
      // added to the translated headings.
      sections.insert(sections.end(), {"  -h, --help  ", "\n  0    ", "\n  1    ", "\n  2    ", "\n  130  ",
                                       "\n  141  ", "\n  143  ", "\n  LADDER_THREADS  ", "\n  XDG_CONFIG_HOME  "});
      for (const char* section : sections) EXPECT_TRUE(contains(help, section)) << section << "\n" << help;
      std::istringstream lines(help);
      for (std::string line; std::getline(lines, line);) {
        SCOPED_TRACE(line);
        // Measured in columns: a Japanese line holds about half as many characters as an English
        // one.
        EXPECT_LE(DisplayWidth(line), kHelpColumns);
        // An empty line passes, and it is tested first because back() must not be called on an
        // empty string.
        EXPECT_FALSE(line.empty() ? false : line.back() == ' ');
        // The search respects case and matches anywhere in a line, so a new help text may not hold
        // one of these even inside a longer word, such as TEXT in CONTEXT.
        for (const char* artefact :
             {"{", "}", ":{", "=never", "-h,--help", "[OPTIONS]", "SUBCOMMAND", "TEXT", "REQUIRED", "Excludes", "\t"}) {
          EXPECT_FALSE(contains(line, artefact)) << artefact;
        }
      }
    }
  }
  sample.language = "LANGUAGE=en";
  ASSERT_EQ(sample.run("convert --help"), 0);
  for (const char* form :
       {"\n  -j, --jobs=N  ", "\n      --overwrite=WHEN  ", "\n      --all  ", "\n      --report=FILE  ",
        "\n  -q, --quiet  ", "\n  -v, --verbose  ", "\n      --l1=DIR  "}) {
    // Options without a short form are indented by six blanks, which lines their names up with
    // those that follow "-j, ".
    EXPECT_TRUE(contains(sample.out, form)) << form << "\n" << sample.out;
  }
  // --help and --version come last, as in GNU tools.
  ASSERT_EQ(sample.run("--help"), 0);
  EXPECT_LT(sample.out.find("--l2=DIR"), sample.out.find("-h, --help"));
  EXPECT_LT(sample.out.find("-h, --help"), sample.out.find("--version"));
}

TEST_F(TerminalTest, VersionNamesTheCopyrightAndTheLicence) {
  Sample sample;
  ASSERT_EQ(sample.run("--version"), 0);
  // Compared as a whole, so each change to the notice has to be made here too. LADDER_VERSION must
  // be a string literal, as it is joined with its neighbours at compile time.
  EXPECT_EQ(sample.out,
            "ladder " LADDER_VERSION "\n"
            "Copyright (C) 2027 the ladder developers\n"
            "License MIT: <https://opensource.org/licenses/MIT>.\n"
            "This is free software: you are free to change and redistribute it.\n"
            "There is NO WARRANTY, to the extent permitted by law.\n");
  EXPECT_EQ(sample.err, "");
}

}  // namespace
