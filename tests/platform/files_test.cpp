// Program paths on the host file system, the atomic copy and the committing writer.
#include "platform/files.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <utility>
#include <vector>

#include "platform/sjis.h"
#include "tests/support/scriptedui.h"

namespace {

class FilesTest : public TemporaryFolderTest {
 protected:
  // Names of the folder's entries, to see what a write left behind.
  std::string entries(const std::string& sub = "") {
    std::string names;
    for (const auto& e : platform::listDirectory(temp.path() + sub)) names += e.name + ";";
    return names;
  }

};

TEST_F(FilesTest, HostPathDropsDriveAndTurnsSeparators) {
  EXPECT_EQ(platform::toHostPath("C:\\nowhere-ladder\\x"), "/nowhere-ladder/x");
  EXPECT_EQ(platform::toHostPath("C:x"), "x");
  EXPECT_EQ(platform::toHostPath("\\nowhere-ladder\\\\a\\\\\\b"), "/nowhere-ladder/a/b");
  // A trail byte 0x5C is part of its character, not a separator: "ソ" is 0x83 0x5C.
  std::string so = platform::sjis("ソ");
  ASSERT_EQ(so, "\x83\x5C");
  EXPECT_EQ(platform::toHostPath("\\nowhere-ladder\\" + so), "/nowhere-ladder/ソ");
  EXPECT_EQ(platform::fromHostPath("/nowhere-ladder/ソ"), "\\nowhere-ladder\\" + so);
}

// The form paths are shown in: the host's separators, still Shift-JIS, and
// nothing looked up (the names as the program has them).
TEST_F(FilesTest, DisplayPathIsTheHostFormWithoutLookingAnythingUp) {
  const std::string so = platform::sjis("ソ");
  const struct {
    std::string programPath;
    std::string shown;
  } cases[] = {
      {"C:\\nowhere-ladder\\MECHA\\ROBO.L2P", "/nowhere-ladder/MECHA/ROBO.L2P"},
      {"vehicles\\CAR.L2P", "vehicles/CAR.L2P"},
      {"\\home\\\\me\\", "/home/me/"},
      {"C:ROBO.FSC", "ROBO.FSC"},
      {"\\nowhere-ladder\\" + so + "\\x", "/nowhere-ladder/" + so + "/x"},
      {"ROBO.FSC", "ROBO.FSC"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(platform::displayPath(c.programPath), c.shown) << c.programPath;
  // Case is not resolved against the disk.
  temp.write("Mecha\\robo.fsc", "x");
  EXPECT_EQ(platform::displayPath(temp.path() + "MECHA\\ROBO.FSC"), temp.hostPath() + "/MECHA/ROBO.FSC");
}

TEST_F(FilesTest, ResolvesComponentsIgnoringCase) {
  ::mkdir((temp.hostPath() + "/Mecha").c_str(), 0777);
  temp.write("Mecha/robo.fsc", "x");
  EXPECT_EQ(platform::toHostPath(temp.path() + "MECHA\\ROBO.FSC"), temp.hostPath() + "/Mecha/robo.fsc");
  EXPECT_TRUE(platform::fileExists(temp.path() + "mecha\\Robo.Fsc"));
  // The rest after the first missing component stays as spelled, under the resolved folder.
  EXPECT_EQ(platform::toHostPath(temp.path() + "MECHA\\New\\A.L2P"), temp.hostPath() + "/Mecha/New/A.L2P");
}

TEST_F(FilesTest, PathsResolveTheSameWhereverTheirFirstMissingPartIs) {
  // The lookup starts from the deepest part that exists as spelled; every
  // path must come out as a walk from the front gives it.
  ::mkdir((temp.hostPath() + "/Mecha").c_str(), 0777);
  ::mkdir((temp.hostPath() + "/Mecha/Sub").c_str(), 0777);
  temp.write("Mecha/Sub/arm.fsc", "x");
  temp.write("Mecha/plain", "x");
  ASSERT_EQ(::symlink("Mecha", (temp.hostPath() + "/Linked").c_str()), 0);
  ASSERT_EQ(::symlink("missing-target", (temp.hostPath() + "/Mecha/Dangling.fsc").c_str()), 0);
  const std::string h = temp.hostPath();
  struct Case {
    std::string name;
    std::string host;
    bool exists;
    bool folder;
  };
  const Case cases[] = {
      {"Mecha\\Sub\\arm.fsc", h + "/Mecha/Sub/arm.fsc", true, false},
      {"Mecha\\Sub\\ARM.FSC", h + "/Mecha/Sub/arm.fsc", true, false},
      {"MECHA\\SUB\\ARM.FSC", h + "/Mecha/Sub/arm.fsc", true, false},
      {"mecha\\Sub\\arm.fsc", h + "/Mecha/Sub/arm.fsc", true, false},
      {"MECHA\\sub\\", h + "/Mecha/Sub/", true, true},
      {"Mecha\\Sub\\missing.fsc", h + "/Mecha/Sub/missing.fsc", false, false},
      {"MECHA\\none\\deeper\\x.fsc", h + "/Mecha/none/deeper/x.fsc", false, false},
      {"Mecha\\SUB\\..\\sub\\Arm.fsc", h + "/Mecha/Sub/../Sub/arm.fsc", true, false},
      {"Mecha\\.\\SUB\\arm.FSC", h + "/Mecha/./Sub/arm.fsc", true, false},
      {"Mecha\\plain\\..\\Sub", h + "/Mecha/plain/../Sub", false, false},
      {"LINKED\\sub\\arm.fsc", h + "/Linked/Sub/arm.fsc", true, false},
      {"Linked\\Sub\\ARM.FSC", h + "/Linked/Sub/arm.fsc", true, false},
      {"MECHA\\dangling.FSC", h + "/Mecha/Dangling.fsc", false, false},
  };
  for (const Case& c : cases) {
    const std::string path = temp.path() + c.name;
    EXPECT_EQ(platform::toHostPath(path), c.host) << c.name;
    EXPECT_EQ(platform::fileExists(path), c.exists) << c.name;
    EXPECT_EQ(platform::isDirectory(path), c.folder) << c.name;
    EXPECT_EQ(platform::fileState(path).has_value(), c.exists) << c.name;
  }

  // Relative names resolve in the current folder.
  const std::string previous = platform::currentDirectory();
  ASSERT_EQ(::chdir((h + "/Mecha").c_str()), 0);
  EXPECT_EQ(platform::toHostPath("SUB\\Arm.Fsc"), "Sub/arm.fsc");
  EXPECT_TRUE(platform::fileExists("sub\\ARM.fsc"));
  EXPECT_FALSE(platform::fileExists("Sub\\gone.fsc"));
  EXPECT_EQ(platform::toHostPath("PLAIN"), "plain");
  ASSERT_EQ(::chdir(platform::toHostPath(previous).c_str()), 0);
}

TEST_F(FilesTest, SeveralCaseMatchesTakeTheFirstInByteOrder) {
  // Written on the host directly: through program paths the second name would
  // find the first file and overwrite it.
  std::ofstream(temp.hostPath() + "/body.suf") << "lower";
  std::ofstream(temp.hostPath() + "/BODY.suf") << "upper";
  EXPECT_EQ(platform::toHostPath(temp.path() + "Body.SUF"), temp.hostPath() + "/BODY.suf");
}

TEST_F(FilesTest, CopyOntoAFileInAnotherCaseOverwritesIt) {
  temp.write("a.fsc", "new content");
  temp.write("b.l2p", "old");
  ASSERT_TRUE(platform::copyFile(temp.path() + "A.FSC", temp.path() + "B.L2P"));
  EXPECT_EQ(temp.read("b.l2p"), "new content");
  EXPECT_EQ(entries(), "a.fsc;b.l2p;");
}

TEST_F(FilesTest, CopyRefusesTheSameFileAndKeepsIt) {
  temp.write("a.fsc", "content");
  EXPECT_FALSE(platform::copyFile(temp.path() + "a.fsc", temp.path() + "A.FSC"));
  EXPECT_EQ(temp.read("a.fsc"), "content");
  ::link((temp.hostPath() + "/a.fsc").c_str(), (temp.hostPath() + "/hard.fsc").c_str());
  EXPECT_FALSE(platform::copyFile(temp.path() + "a.fsc", temp.path() + "hard.fsc"));
  EXPECT_EQ(entries(), "a.fsc;hard.fsc;");
}

TEST_F(FilesTest, FailedCopyKeepsTheOldTargetAndLeavesNoTemporary) {
  temp.write("src", std::string(200000, 'n'));
  temp.write("dst", "old");
  platform::failWriteAt(2);
  EXPECT_FALSE(platform::copyFile(temp.path() + "src", temp.path() + "dst"));
  platform::failWriteAt(0);
  EXPECT_EQ(temp.read("dst"), "old");
  EXPECT_EQ(entries(), "dst;src;");
  // A missing source fails as well, with errno telling why.
  EXPECT_FALSE(platform::copyFile(temp.path() + "missing", temp.path() + "dst"));
  EXPECT_EQ(errno, ENOENT);
}

TEST_F(FilesTest, WriterTurnsLineFeedsIntoCrLfAndReplacesOnlyOnCommit) {
  temp.write("out.l2m", "previous");
  {
    platform::TextWriter writer(temp.path() + "OUT.L2M");
    ASSERT_TRUE(writer.isOpen());
    writer.print("Frame: %d %d\n", 1, 30);
    writer.write("a\nb");
    EXPECT_EQ(temp.read("out.l2m"), "previous");
    ASSERT_TRUE(writer.commit());
  }
  EXPECT_EQ(temp.read("out.l2m"), "Frame: 1 30\r\na\r\nb");
  {
    platform::TextWriter abandoned(temp.path() + "out.l2m");
    abandoned.print("%s\n", "never");
  }
  EXPECT_EQ(temp.read("out.l2m"), "Frame: 1 30\r\na\r\nb");
  EXPECT_EQ(entries(), "out.l2m;");
}

TEST_F(FilesTest, WriterFailureLeavesTheTargetAndReportsTheError) {
  temp.write("out.l2m", "previous");
  platform::TextWriter writer(temp.path() + "out.l2m");
  platform::failWriteAt(3);
  for (int i = 0; i < 10; ++i) writer.print("line %d\n", i);
  writer.write("more\n");
  writer.writeBytes("raw");
  // Nothing is tried after the failed write.
  EXPECT_EQ(platform::writesCounted(), 3);
  platform::failWriteAt(0);
  EXPECT_TRUE(writer.failed());
  EXPECT_EQ(writer.errorNumber(), EIO);
  EXPECT_FALSE(writer.commit());
  EXPECT_EQ(temp.read("out.l2m"), "previous");
  EXPECT_EQ(entries(), "out.l2m;");

  platform::TextWriter nowhere(temp.path() + "no-such-folder\\out.l2m");
  EXPECT_FALSE(nowhere.isOpen());
  EXPECT_FALSE(nowhere.commit());
}

// The fault plan counts the pieces the writer is given (each line's text and
// each line break), not the blocks that reach the file.
TEST_F(FilesTest, WritesAreCountedAsTheWriterIsGivenThemWhateverTheBuffer) {
  struct Case {
    const char* name;
    void (*writes)(platform::TextWriter&);
    long count;
  };
  const Case cases[] = {
      {"one piece", [](platform::TextWriter& w) { w.write("abc"); }, 1},
      {"text and line breaks", [](platform::TextWriter& w) { w.write("a\nb"); }, 3},
      {"line breaks alone", [](platform::TextWriter& w) { w.write("\n\n"); }, 2},
      {"nothing", [](platform::TextWriter& w) { w.write(""); w.writeBytes(""); }, 0},
      {"bytes as they are", [](platform::TextWriter& w) { w.writeBytes("a\nb\n"); }, 1},
      {"a print", [](platform::TextWriter& w) { w.print("\t%3d %5.0lf\n", 1, 2.0); }, 2},
      {"a piece larger than the buffer", [](platform::TextWriter& w) { w.write(std::string(200000, 'x') + "\n"); }, 2},
      {"a thousand lines", [](platform::TextWriter& w) { for (int i = 0; i < 1000; ++i) w.print("line %d\n", i); }, 2000},
      {"rows, one empty", [](platform::TextWriter& w) { w.writeRows("a\r\nbc", std::vector<std::size_t>{3, 3, 5}); }, 2},
  };
  for (const Case& c : cases) {
    platform::TextWriter writer(temp.path() + "count.txt");
    platform::failWriteAt(0);
    c.writes(writer);
    EXPECT_EQ(platform::writesCounted(), c.count) << c.name;
    EXPECT_TRUE(writer.commit()) << c.name;
  }
}

// Blocks of rows, small ones gathered in the buffer and large ones written
// as they are, arrive untranslated between other text; a row made to fail
// stops its block there, the rows before it counted and nothing after it.
TEST_F(FilesTest, RowsArriveAsTheyAreAndAFailedRowStopsTheirBlock) {
  auto rowsOf = [](std::size_t count, std::size_t length) {
    std::string bytes;
    std::vector<std::size_t> ends;
    for (std::size_t r = 0; r < count; ++r) {
      bytes += std::string(length - 2, static_cast<char>('a' + r % 26)) + "\r\n";
      ends.push_back(bytes.size());
    }
    return std::pair{bytes, ends};
  };
  // Blocks below and above the size written directly, and one larger than the buffer.
  const auto blocks = {rowsOf(3, 10), rowsOf(200, 100), rowsOf(1, 5), rowsOf(40, 3000), rowsOf(2, 7)};
  std::string expected;
  platform::TextWriter writer(temp.path() + "rows.l2m");
  for (const auto& [bytes, ends] : blocks) {
    writer.write("head\n");
    EXPECT_EQ(writer.writeRows(bytes, ends), ends.size());
    expected += "head\r\n" + bytes;
  }
  ASSERT_TRUE(writer.commit());
  EXPECT_TRUE(temp.read("rows.l2m") == expected);

  const auto [bytes, ends] = rowsOf(200, 100);
  for (long failAt : {1L, 2L, 150L, 200L}) {
    SCOPED_TRACE(failAt);
    platform::TextWriter failing(temp.path() + "rows.l2m");
    platform::failWriteAt(failAt);
    EXPECT_EQ(failing.writeRows(bytes, ends), static_cast<std::size_t>(failAt - 1));
    EXPECT_EQ(failing.writeRows(bytes, ends), 0u);
    EXPECT_EQ(platform::writesCounted(), failAt);
    platform::failWriteAt(0);
    EXPECT_EQ(failing.errorNumber(), EIO);
    EXPECT_FALSE(failing.commit());
  }
  EXPECT_TRUE(temp.read("rows.l2m") == expected);
}

// Megabytes through the buffer in pieces of every size, some longer than the
// buffer, arrive whole, each line feed as CR LF.
TEST_F(FilesTest, ManyMegabytesArriveWholeThroughTheBuffer) {
  std::string given;
  std::string expected;
  platform::TextWriter writer(temp.path() + "big.l2m");
  for (int i = 0; i < 3000; ++i) {
    std::string piece(static_cast<std::size_t>((i * 7919) % (i % 50 == 0 ? 150000 : 3000)), static_cast<char>('a' + i % 26));
    if (i % 3 == 0) piece += "\n";
    if (i % 5 == 0) piece.insert(piece.size() / 2, "\n\n");
    writer.write(piece);
    for (char ch : piece) {
      if (ch == '\n') expected += '\r';
      expected += ch;
    }
  }
  writer.print("%s|%5.0lf|%lld\n", "end", -0.0, 1LL << 40);
  expected += "end|   -0|1099511627776\r\n";
  ASSERT_GT(expected.size(), 8u << 20);
  ASSERT_TRUE(writer.commit());
  EXPECT_TRUE(temp.read("big.l2m") == expected);
}

// Writes that the system refuses (a file size limit, here) reach the caller
// whether they fail while writing or on the commit's last block, and the
// target stays as it was.
TEST_F(FilesTest, AWriteTheSystemRefusesFailsTheCommitAndKeepsTheTarget) {
  struct Case {
    const char* name;
    std::size_t lines;
    bool failsBeforeTheCommit;
  };
  const Case cases[] = {{"while writing", 100000, true}, {"on the commit", 20, false}};
  std::signal(SIGXFSZ, SIG_IGN);
  rlimit previous{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &previous), 0);
  for (const Case& c : cases) {
    temp.write("out.l2m", "previous");
    platform::TextWriter writer(temp.path() + "out.l2m");
    rlimit limited = previous;
    limited.rlim_cur = 100;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    for (std::size_t i = 0; i < c.lines; ++i) writer.print("line %d\n", static_cast<int>(i));
    EXPECT_EQ(writer.failed(), c.failsBeforeTheCommit) << c.name;
    const bool committed = writer.commit();
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &previous), 0);
    EXPECT_FALSE(committed) << c.name;
    EXPECT_EQ(writer.errorNumber(), EFBIG) << c.name;
    EXPECT_EQ(temp.read("out.l2m"), "previous") << c.name;
    EXPECT_EQ(entries(), "out.l2m;") << c.name;
  }
  std::signal(SIGXFSZ, SIG_DFL);
}

TEST_F(FilesTest, ConversionsTheExactFormatterLeavesAreMadeByTheCLibrary) {
  platform::TextWriter writer(temp.path() + "out.txt");
  writer.print("%05d|%-4s|%x|%e|%.3s|%+.2f\n", 42, "ab", 255u, 0.5, "abcdef", 2.5);
  writer.print("%7.3lf|%8s\n", 3.14159, "ROBO");
  ASSERT_TRUE(writer.commit());
  EXPECT_EQ(temp.read("out.txt"), "00042|ab  |ff|5.000000e-01|abc|+2.50\r\n  3.142|    ROBO\r\n");
}

TEST_F(FilesTest, StartingTheWriteBackIsOnlyAdvice) {
  EXPECT_FALSE(platform::startWriteBack(-1, 0, 4096));
  int pipeEnds[2];
  ASSERT_EQ(::pipe(pipeEnds), 0);
  EXPECT_FALSE(platform::startWriteBack(pipeEnds[1], 0, 4096));
  ::close(pipeEnds[0]);
  ::close(pipeEnds[1]);
}

TEST_F(FilesTest, TextReaderDropsCrBeforeLfAndCutsLongLines) {
  temp.write("answer.txt", "C:\\a\\b.FRM\r\n\r\nlast");
  platform::TextReader reader(temp.path() + "answer.txt");
  ASSERT_TRUE(reader.isOpen());
  EXPECT_EQ(reader.readLine(259), "C:\\a\\b.FRM");
  EXPECT_EQ(reader.readLine(259), "");
  EXPECT_EQ(reader.readLine(2), "la");
  EXPECT_EQ(reader.readLine(259), std::nullopt);
}

TEST_F(FilesTest, TextReaderReadsALineNoFurtherThanItsLimit) {
  // A line of a mebibyte: what is kept is cut to the capacity, and with a
  // limit the reader stops there and goes on from that point.
  temp.write("answer.txt", std::string(1 << 20, 'x') + "\r\nnext\r\n");
  platform::TextReader unlimited(temp.path() + "answer.txt");
  EXPECT_EQ(unlimited.readLine(259), std::string(259, 'x'));
  EXPECT_EQ(unlimited.readLine(259), "next");
  platform::TextReader limited(temp.path() + "answer.txt");
  EXPECT_EQ(limited.readLine(259, 4096), std::string(259, 'x'));
  EXPECT_EQ(limited.readLine(8, 4096), std::string(8, 'x'));
  // A line that ends within the limit is read as without one.
  temp.write("short.txt", "C:\\A.FSC\r\n");
  platform::TextReader shortLine(temp.path() + "short.txt");
  EXPECT_EQ(shortLine.readLine(259, 4096), "C:\\A.FSC");
  EXPECT_EQ(shortLine.readLine(259, 4096), std::nullopt);
}

TEST_F(FilesTest, FullPathNameCollapsesDotsAndSeparators) {
  std::string cwd = platform::currentDirectory();
  EXPECT_EQ(platform::fullPathName("a\\.\\b\\..\\c.FSC"), cwd + "a\\c.FSC");
  EXPECT_EQ(platform::fullPathName("\\x\\\\y/z\\"), "\\x\\y\\z\\");
  EXPECT_EQ(platform::fullPathName("D:\\data\\..\\mecha"), "D:\\mecha");
  EXPECT_EQ(platform::fullPathName("\\..\\.."), "\\");
}

TEST_F(FilesTest, ProgramPathIsAbsoluteWithoutResolvingLinks) {
  ::symlink("/bin/true", (temp.hostPath() + "/ladder").c_str());
  std::string previous = platform::currentDirectory();
  ASSERT_EQ(::chdir(temp.hostPath().c_str()), 0);
  EXPECT_EQ(platform::programFilePath("./ladder"), temp.path() + "ladder");
  ASSERT_EQ(::chdir(platform::toHostPath(previous).c_str()), 0);
}

TEST_F(FilesTest, OnlyRegularFilesAreReadOrCopied) {
  // A device that never ends and a pipe that no one writes to: neither is
  // read (nor waited for) by the readers, nor copied.
  const std::string fifo = temp.hostPath() + "/pipe";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string& name : {std::string("\\dev\\zero"), temp.path() + "pipe", temp.path()}) {
    SCOPED_TRACE(name);
    platform::BinaryFile binary;
    EXPECT_FALSE(binary.open(name));
    platform::TextReader text;
    EXPECT_FALSE(text.open(name));
    EXPECT_FALSE(platform::copyFile(name, temp.path() + "copy"));
  }
  EXPECT_EQ(entries(), "pipe;");
  temp.write("plain.txt", "plain");
  platform::BinaryFile plain(temp.path() + "plain.txt");
  char bytes[8];
  EXPECT_EQ(plain.read(bytes, sizeof bytes), 5u);
}

TEST_F(FilesTest, PseudoFileSystemsAndOversizedFilesAreRefused) {
  // Regular files by their mode, but views of the kernel: a process's
  // environment must never become an L2 file, nor a page map be read.
  struct Case {
    const char* name;
    int errorNumber;
  };
  for (const Case& c : {Case{"\\proc\\self\\environ", EINVAL}, Case{"\\proc\\self\\pagemap", EINVAL},
                        Case{"\\proc\\self\\status", EINVAL}, Case{"\\sys\\kernel\\uevent_seqnum", EINVAL}}) {
    SCOPED_TRACE(c.name);
    struct stat st;
    if (::stat(platform::toHostPath(c.name).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    platform::BinaryFile binary;
    EXPECT_FALSE(binary.open(c.name));
    EXPECT_EQ(errno, c.errorNumber);
    platform::TextReader text;
    EXPECT_FALSE(text.open(c.name));
    EXPECT_FALSE(platform::copyFile(c.name, temp.path() + "environ.L2P"));
    EXPECT_EQ(errno, c.errorNumber);
  }
  EXPECT_EQ(entries(), "");

  // Sizes around the bound, as sparse files that take no room.
  for (unsigned long long size : {platform::kMaxReadFileSize, platform::kMaxReadFileSize + 1}) {
    SCOPED_TRACE(size);
    const std::string host = temp.hostPath() + "/big.fsc";
    std::ofstream(host).close();
    ASSERT_EQ(::truncate(host.c_str(), static_cast<off_t>(size)), 0);
    const bool allowed = size <= platform::kMaxReadFileSize;
    platform::BinaryFile binary;
    EXPECT_EQ(binary.open(temp.path() + "big.fsc"), allowed);
    if (!allowed) {
      EXPECT_EQ(errno, EFBIG);
    }
    platform::TextReader text;
    EXPECT_EQ(text.open(temp.path() + "big.fsc"), allowed);
    if (!allowed) {
      EXPECT_FALSE(platform::copyFile(temp.path() + "big.fsc", temp.path() + "big.l2p"));
    }
  }
}

mode_t modeOf(const std::string& host) {
  struct stat st;
  return ::stat(host.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

// A new copy, or a new file written with the mode of its source, lets group
// and others do no more than the source lets them, and no more than the
// umask does; its owner can read and write it. A replaced file keeps its mode.
TEST_F(FilesTest, NewFilesAreNoMoreReadableThanTheirSources) {
  struct Case {
    mode_t source;
    mode_t mask;
    mode_t created;
  };
  const Case cases[] = {
      {0600, 022, 0600}, {0640, 022, 0640}, {0644, 022, 0644}, {0604, 022, 0604}, {0666, 022, 0644},
      {0640, 027, 0640}, {0644, 077, 0600}, {0400, 022, 0600}, {0604, 044, 0600}, {04777, 002, 0664},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::oct << "source " << c.source << ", umask " << c.mask);
    const mode_t previousMask = ::umask(c.mask);
    temp.write("SOURCE.FRM", "source");
    ::chmod((temp.hostPath() + "/SOURCE.FRM").c_str(), c.source);
    std::filesystem::remove(temp.hostPath() + "/COPY.L2P");
    std::filesystem::remove(temp.hostPath() + "/MADE.L2M");
    ASSERT_TRUE(platform::copyFile(temp.path() + "SOURCE.FRM", temp.path() + "COPY.L2P"));
    EXPECT_EQ(modeOf(temp.hostPath() + "/COPY.L2P"), c.created);
    {
      platform::TextWriter writer;
      ASSERT_TRUE(writer.open(temp.path() + "MADE.L2M", platform::TextWriter::Link::kReplace, nullptr,
                              platform::permissionBits(temp.path() + "SOURCE.FRM")));
      writer.write("x");
      ASSERT_TRUE(writer.commit());
    }
    EXPECT_EQ(modeOf(temp.hostPath() + "/MADE.L2M"), c.created);

    // Replacing: the target's own mode stays, whatever the source's.
    ::chmod((temp.hostPath() + "/COPY.L2P").c_str(), 0644);
    ASSERT_TRUE(platform::copyFile(temp.path() + "SOURCE.FRM", temp.path() + "COPY.L2P"));
    EXPECT_EQ(modeOf(temp.hostPath() + "/COPY.L2P"), 0644u);
    ::umask(previousMask);
  }
  EXPECT_EQ(platform::permissionBits(temp.path() + "NOTHING.FRM"), std::nullopt);
}

TEST_F(FilesTest, NewFilesTakeTheUmaskAndReplacedFilesKeepTheirMode) {
  const mode_t previousMask = ::umask(022);
  temp.write("ROBO.FSC", "design");
  ::chmod((temp.hostPath() + "/ROBO.FSC").c_str(), 04777);
  // New: neither the source's bits (world-writable, executable, set-id) nor
  // the temporary file's 0600.
  ASSERT_TRUE(platform::copyFile(temp.path() + "ROBO.FSC", temp.path() + "ROBO.L2P"));
  EXPECT_EQ(modeOf(temp.hostPath() + "/ROBO.L2P"), 0644u);
  {
    platform::TextWriter writer(temp.path() + "SCENE.L2M");
    writer.write("x");
    ASSERT_TRUE(writer.commit());
  }
  EXPECT_EQ(modeOf(temp.hostPath() + "/SCENE.L2M"), 0644u);

  // Replaced: the file keeps the mode its owner gave it.
  ::chmod((temp.hostPath() + "/ROBO.L2P").c_str(), 0600);
  ::chmod((temp.hostPath() + "/SCENE.L2M").c_str(), 0640);
  ASSERT_TRUE(platform::copyFile(temp.path() + "ROBO.FSC", temp.path() + "ROBO.L2P"));
  {
    platform::TextWriter writer(temp.path() + "SCENE.L2M");
    writer.write("y");
    ASSERT_TRUE(writer.commit());
  }
  EXPECT_EQ(modeOf(temp.hostPath() + "/ROBO.L2P"), 0600u);
  EXPECT_EQ(modeOf(temp.hostPath() + "/SCENE.L2M"), 0640u);
  EXPECT_EQ(temp.read("SCENE.L2M"), "y");
  ::umask(previousMask);
}

TEST_F(FilesTest, LinkedTargetsAreReplacedOrWrittenThrough) {
  temp.write("real/rezir2.ini", "old");
  ::chmod((temp.hostPath() + "/real/rezir2.ini").c_str(), 0600);
  ::mkdir((temp.hostPath() + "/L2").c_str(), 0777);
  ::symlink("../real/rezir2.ini", (temp.hostPath() + "/L2/rezir2.ini").c_str());
  ::symlink("../real/rezir2.ini", (temp.hostPath() + "/L2/SCENE.L2M").c_str());
  {
    platform::TextWriter writer;
    ASSERT_TRUE(writer.open(temp.path() + "L2\\rezir2.ini", platform::TextWriter::Link::kWriteThrough));
    writer.writeBytes("new");
    ASSERT_TRUE(writer.commit());
  }
  // Written through: the link stays a link, the file it names is new and keeps its mode.
  struct stat st;
  ASSERT_EQ(::lstat((temp.hostPath() + "/L2/rezir2.ini").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(temp.read("real/rezir2.ini"), "new");
  EXPECT_EQ(modeOf(temp.hostPath() + "/real/rezir2.ini"), 0600u);
  EXPECT_EQ(entries("real"), "rezir2.ini;");

  // Replaced (the default): a link planted among the outputs writes nowhere else.
  {
    platform::TextWriter writer(temp.path() + "L2\\SCENE.L2M");
    writer.write("motion");
    ASSERT_TRUE(writer.commit());
  }
  ASSERT_EQ(::lstat((temp.hostPath() + "/L2/SCENE.L2M").c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(temp.read("real/rezir2.ini"), "new");
}

TEST_F(FilesTest, WriteEndedBySignalRemovesItsTemporaryFile) {
  for (int signalNumber : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signalNumber);
    temp.write("SCENE.L2M", "old");
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      platform::TextWriter writer(temp.path() + "SCENE.L2M");
      writer.write(std::string(100000, 'x'));
      if (::write(ready[1], "r", 1) != 1) ::_exit(2);
      for (;;) ::pause();
    }
    ::close(ready[1]);
    char byte;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    ::close(ready[0]);
    EXPECT_NE(entries(), "SCENE.L2M;");  // the temporary file is there
    ASSERT_EQ(::kill(child, signalNumber), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // The signal took its default course, and only the old target is left.
    EXPECT_TRUE(WIFSIGNALED(status));
    if (WIFSIGNALED(status)) {
      EXPECT_EQ(WTERMSIG(status), signalNumber);
    }
    EXPECT_EQ(entries(), "SCENE.L2M;");
    EXPECT_EQ(temp.read("SCENE.L2M"), "old");
  }
}

TEST_F(FilesTest, NextWriteSweepsOnlyTemporariesOfGoneWriters) {
  // A writer killed outright (SIGKILL) leaves its file; a live one must keep its own.
  const pid_t gone = ::fork();
  ASSERT_GE(gone, 0);
  if (gone == 0) ::_exit(0);
  ASSERT_EQ(::waitpid(gone, nullptr, 0), gone);
  const std::string leftover = ".SCENE.L2M.ladder-" + std::to_string(gone) + "-Ab12Cd";
  const std::string live = ".SCENE.L2M.ladder-" + std::to_string(::getppid()) + "-Zz9Yy8";
  const struct {
    std::string name;
    bool kept;
  } cases[] = {
      {leftover, false},
      {".OTHER.L2P.ladder-" + std::to_string(gone) + "-q1w2e3", false},
      {live, true},
      {".SCENE.L2M.ladder-" + std::to_string(gone) + "-short", true},  // not the pattern
      {".SCENE.L2M.ladder-Ab12Cd", true},                              // no process id
      {"SCENE.L2M.ladder-" + std::to_string(gone) + "-Ab12Cd", true},   // not hidden
      {".SCENE.L2M.other-" + std::to_string(gone) + "-Ab12Cd", true},
  };
  temp.write("out/SCENE.L2M", "old");
  for (const auto& c : cases) temp.write("out/" + c.name, "partial");
  platform::TextWriter writer(temp.path() + "out\\SCENE.L2M");
  writer.write("new");
  ASSERT_TRUE(writer.commit());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(platform::fileExists(temp.path() + "out\\" + c.name), c.kept);
  }
  EXPECT_EQ(temp.read("out/SCENE.L2M"), "new");
}

TEST_F(FilesTest, DirectoriesAndDeletion) {
  EXPECT_TRUE(platform::createDirectory(temp.path() + "sub"));
  EXPECT_TRUE(platform::isDirectory(temp.path() + "SUB"));
  EXPECT_FALSE(platform::createDirectory(temp.path() + "sub"));
  temp.write("sub/x", "1");
  EXPECT_FALSE(platform::isDirectory(temp.path() + "sub\\x"));
  EXPECT_TRUE(platform::deleteFile(temp.path() + "sub\\X"));
  EXPECT_TRUE(platform::deleteFile(temp.path() + "sub\\x"));
  EXPECT_FALSE(platform::fileExists(temp.path() + "sub\\x"));
}

}  // namespace
