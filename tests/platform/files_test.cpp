// Program paths on the host file system, the atomic copy and the committing writer.
#include "platform/files.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>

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

TEST_F(FilesTest, ResolvesComponentsIgnoringCase) {
  ::mkdir((temp.hostPath() + "/Mecha").c_str(), 0777);
  temp.write("Mecha/robo.fsc", "x");
  EXPECT_EQ(platform::toHostPath(temp.path() + "MECHA\\ROBO.FSC"), temp.hostPath() + "/Mecha/robo.fsc");
  EXPECT_TRUE(platform::fileExists(temp.path() + "mecha\\Robo.Fsc"));
  // The rest after the first missing component stays as spelled, under the resolved folder.
  EXPECT_EQ(platform::toHostPath(temp.path() + "MECHA\\New\\A.L2P"), temp.hostPath() + "/Mecha/New/A.L2P");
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
  };
  for (const Case& c : cases) {
    platform::TextWriter writer(temp.path() + "count.txt");
    platform::failWriteAt(0);
    c.writes(writer);
    EXPECT_EQ(platform::writesCounted(), c.count) << c.name;
    EXPECT_TRUE(writer.commit()) << c.name;
  }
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
