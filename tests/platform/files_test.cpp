// Program paths on the host file system, the atomic copy and the committing writer.
#include "platform/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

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
