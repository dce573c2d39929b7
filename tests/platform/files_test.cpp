// Program paths on the host file system, the atomic copy and the committing writer.
#include "platform/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/sjis.h"

namespace {

std::string slurp(const std::string& host) {
  std::ifstream in(host, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void spit(const std::string& host, const std::string& bytes) {
  std::ofstream out(host, std::ios::binary);
  out << bytes;
}

class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/ladder-files-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    host_ = pattern;
    dir_ = platform::fromHostPath(host_) + "\\";
  }
  void TearDown() override { std::system(("rm -rf '" + host_ + "'").c_str()); }

  // Names of the folder's entries, to see what a write left behind.
  std::string entries(const std::string& sub = "") {
    std::string names;
    for (const auto& e : platform::listDirectory(dir_ + sub)) names += e.name + ";";
    return names;
  }

  std::string host_;
  std::string dir_;  // program form, ends with a backslash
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
  ::mkdir((host_ + "/Mecha").c_str(), 0777);
  spit(host_ + "/Mecha/robo.fsc", "x");
  EXPECT_EQ(platform::toHostPath(dir_ + "MECHA\\ROBO.FSC"), host_ + "/Mecha/robo.fsc");
  EXPECT_TRUE(platform::fileExists(dir_ + "mecha\\Robo.Fsc"));
  // The rest after the first missing component stays as spelled, under the resolved folder.
  EXPECT_EQ(platform::toHostPath(dir_ + "MECHA\\New\\A.L2P"), host_ + "/Mecha/New/A.L2P");
}

TEST_F(FilesTest, SeveralCaseMatchesTakeTheFirstInByteOrder) {
  spit(host_ + "/body.suf", "lower");
  spit(host_ + "/BODY.suf", "upper");
  EXPECT_EQ(platform::toHostPath(dir_ + "Body.SUF"), host_ + "/BODY.suf");
}

TEST_F(FilesTest, CopyOntoAFileInAnotherCaseOverwritesIt) {
  spit(host_ + "/a.fsc", "new content");
  spit(host_ + "/b.l2p", "old");
  ASSERT_TRUE(platform::copyFile(dir_ + "A.FSC", dir_ + "B.L2P"));
  EXPECT_EQ(slurp(host_ + "/b.l2p"), "new content");
  EXPECT_EQ(entries(), "a.fsc;b.l2p;");
}

TEST_F(FilesTest, CopyRefusesTheSameFileAndKeepsIt) {
  spit(host_ + "/a.fsc", "content");
  EXPECT_FALSE(platform::copyFile(dir_ + "a.fsc", dir_ + "A.FSC"));
  EXPECT_EQ(slurp(host_ + "/a.fsc"), "content");
  ::link((host_ + "/a.fsc").c_str(), (host_ + "/hard.fsc").c_str());
  EXPECT_FALSE(platform::copyFile(dir_ + "a.fsc", dir_ + "hard.fsc"));
  EXPECT_EQ(entries(), "a.fsc;hard.fsc;");
}

TEST_F(FilesTest, FailedCopyKeepsTheOldTargetAndLeavesNoTemporary) {
  spit(host_ + "/src", std::string(200000, 'n'));
  spit(host_ + "/dst", "old");
  platform::failWriteAt(2);
  EXPECT_FALSE(platform::copyFile(dir_ + "src", dir_ + "dst"));
  platform::failWriteAt(0);
  EXPECT_EQ(slurp(host_ + "/dst"), "old");
  EXPECT_EQ(entries(), "dst;src;");
  // A missing source fails as well, with errno telling why.
  EXPECT_FALSE(platform::copyFile(dir_ + "missing", dir_ + "dst"));
  EXPECT_EQ(errno, ENOENT);
}

TEST_F(FilesTest, WriterTurnsLineFeedsIntoCrLfAndReplacesOnlyOnCommit) {
  spit(host_ + "/out.l2m", "previous");
  {
    platform::TextWriter writer(dir_ + "OUT.L2M");
    ASSERT_TRUE(writer.isOpen());
    writer.print("Frame: %d %d\n", 1, 30);
    writer.write("a\nb");
    EXPECT_EQ(slurp(host_ + "/out.l2m"), "previous");
    ASSERT_TRUE(writer.commit());
  }
  EXPECT_EQ(slurp(host_ + "/out.l2m"), "Frame: 1 30\r\na\r\nb");
  {
    platform::TextWriter abandoned(dir_ + "out.l2m");
    abandoned.print("%s\n", "never");
  }
  EXPECT_EQ(slurp(host_ + "/out.l2m"), "Frame: 1 30\r\na\r\nb");
  EXPECT_EQ(entries(), "out.l2m;");
}

TEST_F(FilesTest, WriterFailureLeavesTheTargetAndReportsTheError) {
  spit(host_ + "/out.l2m", "previous");
  platform::TextWriter writer(dir_ + "out.l2m");
  platform::failWriteAt(3);
  for (int i = 0; i < 10; ++i) writer.print("line %d\n", i);
  platform::failWriteAt(0);
  EXPECT_TRUE(writer.failed());
  EXPECT_EQ(writer.errorNumber(), EIO);
  EXPECT_FALSE(writer.commit());
  EXPECT_EQ(slurp(host_ + "/out.l2m"), "previous");
  EXPECT_EQ(entries(), "out.l2m;");

  platform::TextWriter nowhere(dir_ + "no-such-folder\\out.l2m");
  EXPECT_FALSE(nowhere.isOpen());
  EXPECT_FALSE(nowhere.commit());
}

TEST_F(FilesTest, TextReaderDropsCrBeforeLfAndCutsLongLines) {
  spit(host_ + "/answer.txt", "C:\\a\\b.FRM\r\n\r\nlast");
  platform::TextReader reader(dir_ + "answer.txt");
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
  ::symlink("/bin/true", (host_ + "/ladder").c_str());
  std::string previous = platform::currentDirectory();
  ASSERT_EQ(::chdir(host_.c_str()), 0);
  EXPECT_EQ(platform::programFilePath("./ladder"), dir_ + "ladder");
  ASSERT_EQ(::chdir(platform::toHostPath(previous).c_str()), 0);
}

TEST_F(FilesTest, DirectoriesAndDeletion) {
  EXPECT_TRUE(platform::createDirectory(dir_ + "sub"));
  EXPECT_TRUE(platform::isDirectory(dir_ + "SUB"));
  EXPECT_FALSE(platform::createDirectory(dir_ + "sub"));
  spit(host_ + "/sub/x", "1");
  EXPECT_FALSE(platform::isDirectory(dir_ + "sub\\x"));
  EXPECT_TRUE(platform::deleteFile(dir_ + "sub\\X"));
  EXPECT_TRUE(platform::deleteFile(dir_ + "sub\\x"));
  EXPECT_FALSE(platform::fileExists(dir_ + "sub\\x"));
}

}  // namespace
