// The file system in memory of the fuzz targets under the file operations:
// what the readers and writers do with files behaves as on the disk, and
// nothing reaches the disk.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/files.h"
#include "platform/hostcalls.h"

namespace {

// A folder of its own per case, below the root of the memory.
class MemoryFilesTest : public ::testing::Test {
 protected:
  // The process number and the counter give every case a new folder name, so files from an earlier
  // case cannot be seen. This matters because createDirectory fails for a folder that already
  // exists. host and dir name the same folder, for example "/ladder-memoryfs-12-1" and
  // "\ladder-memoryfs-12-1\".
  void SetUp() override {
    static int cases = 0;
    host = "/ladder-memoryfs-" + std::to_string(::getpid()) + "-" + std::to_string(++cases);
    dir = "\\" + host.substr(1) + "\\";
    ASSERT_TRUE(platform::createDirectory(dir));
  }

  // The text becomes the file only at commit(). A failed assertion here leaves just this helper;
  // the case is marked as failed but runs on.
  void write(const std::string& name, std::string_view text) {
    platform::TextWriter writer(dir + name);
    writer.write(text);
    ASSERT_TRUE(writer.commit());
  }

  // Joins the names in the order of the listing, each followed by ';', with a backslash marking
  // folders. Comparing the whole text also reveals files that should not be there.
  std::string entries(const std::string& sub = "") {
    std::string names;
    for (const auto& e : platform::listDirectory(dir + sub)) names += e.name + (e.isDirectory ? "\\;" : ";");
    return names;
  }

  std::string host;
  std::string dir;
};

TEST_F(MemoryFilesTest, NothingReachesTheDisk) {
  write("A.TXT", "x\n");
  EXPECT_TRUE(platform::fileExists(dir + "A.TXT"));
  // The standard library asks the real disk, while the platform calls above go to the memory.
  EXPECT_FALSE(std::filesystem::exists(host));
}

TEST_F(MemoryFilesTest, AFileTakesTheModificationTimeItIsGiven) {
  write("P.INI", "[A]\nk=v\n");
  const std::string name = host + "/P.INI";
  // The first element is the access time and the second the modification time. They differ only in
  // the nanoseconds, so 42 below proves that the second one was used.
  struct timespec times[2] = {{1000000000, 7}, {1000000000, 42}};
  ASSERT_EQ(platform::host::setTimes(name.c_str(), times), 0);
  struct stat status {};
  ASSERT_EQ(platform::host::stat(name.c_str(), &status), 0);
  EXPECT_EQ(status.st_mtim.tv_sec, 1000000000);
  EXPECT_EQ(status.st_mtim.tv_nsec, 42);
  EXPECT_EQ(platform::host::setTimes((host + "/NONE.INI").c_str(), times), -1);
  // errno has to be read before another call can change it.
  EXPECT_EQ(errno, ENOENT);
}

TEST_F(MemoryFilesTest, CommittedTextIsReadBackLineByLineAndAsBytes) {
  write("Motion.L2M", "one\ntwo\n");
  EXPECT_EQ(entries(), "Motion.L2M;");  // no temporary file is left
  // The file is opened in a different case from the one it was written in.
  platform::TextReader reader(dir + "MOTION.l2m");
  ASSERT_TRUE(reader.isOpen());
  EXPECT_EQ(reader.readLine(259).value_or("?"), "one");
  EXPECT_EQ(reader.readLine(259).value_or("?"), "two");
  EXPECT_FALSE(reader.readLine(259).has_value());
  platform::BinaryFile file(dir + "motion.L2M");
  char bytes[16] = {};
  // Eight characters were written and ten bytes are stored, because each line feed becomes CR LF.
  // The buffer is larger, so the count also shows where the file ends.
  EXPECT_EQ(file.read(bytes, sizeof bytes), 10u);
  EXPECT_EQ(std::string(bytes, 10), "one\r\ntwo\r\n");
}

TEST_F(MemoryFilesTest, AnAbandonedWriteLeavesTheOldFile) {
  write("KEEP.TXT", "old\n");
  {
    // The writer goes out of scope without commit(), which has to discard the new text together
    // with any temporary file.
    platform::TextWriter writer(dir + "KEEP.TXT");
    writer.write("new\n");
  }
  platform::TextReader reader(dir + "KEEP.TXT");
  EXPECT_EQ(reader.readLine(259).value_or("?"), "old");
  EXPECT_EQ(entries(), "KEEP.TXT;");
}

TEST_F(MemoryFilesTest, AWriteThatMayNotReplaceCreatesOrKeepsWithoutTheSystemsHelp) {
  using Existing = platform::CommitGroup::Existing;
  for (bool there : {false, true}) {
    SCOPED_TRACE(there);
    // The second round would otherwise start with the file left by the first.
    platform::deleteFile(dir + "NEW.TXT");
    platform::CommitGroup group;
    group.write(dir + "NEW.TXT", platform::TextWriter::Link::kReplace, Existing::kKeep).write("ours\n");
    // The other file appears after the group has taken its text but before the commit, so its
    // presence has to be noticed at commit time.
    if (there) write("NEW.TXT", "theirs\n");
    ASSERT_TRUE(group.commit()) << group.errorNumber();
    // The commit succeeds in both rounds; only kept() tells whether the existing file won.
    EXPECT_EQ(group.kept(0), there);
    platform::TextReader reader(dir + "NEW.TXT");
    EXPECT_EQ(reader.readLine(259).value_or("?"), there ? "theirs" : "ours");
    EXPECT_EQ(entries(), "NEW.TXT;");
  }
}

TEST_F(MemoryFilesTest, NamesResolveIgnoringCaseAndMissingOnesStayAsSpelled) {
  ASSERT_TRUE(platform::createDirectory(dir + "Mecha"));
  write("Mecha\\robo.fsc", "y");
  write("MECHA\\ROBO.FSC", "x");  // the same file
  // A second spelling only the system calls can make.
  const int fd = platform::host::open((host + "/Mecha/Robo.FSC").c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
  ASSERT_GE(fd, 0);
  platform::host::close(fd);
  // An exact spelling wins over the byte order, which decides only when none matches exactly.
  // Parts that do not exist keep the given spelling, and "." and ".." are passed on unresolved.
  struct Case {
    std::string name;
    std::string host;
    bool exists;
  } cases[] = {
      {"MECHA\\ROBO.FSC", host + "/Mecha/Robo.FSC", true},  // the first in byte order
      {"mecha\\robo.fsc", host + "/Mecha/robo.fsc", true},
      {"mecha\\NEW\\X.FSC", host + "/Mecha/NEW/X.FSC", false},
      {"mecha\\Robo.fsc\\X", host + "/Mecha/Robo.FSC/X", false},
      {"mecha\\.\\..\\Mecha\\ROBO.fsc", host + "/Mecha/./../Mecha/Robo.FSC", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platform::toHostPath(dir + c.name), c.host) << c.name;
    EXPECT_EQ(platform::fileExists(dir + c.name), c.exists) << c.name;
  }
  EXPECT_TRUE(platform::isDirectory(dir + "MECHA\\"));
  EXPECT_FALSE(platform::isDirectory(dir + "mecha\\robo.fsc"));
  EXPECT_EQ(entries("mecha"), "Robo.FSC;robo.fsc;");
  EXPECT_EQ(entries(), "Mecha\\;");
}

TEST_F(MemoryFilesTest, CopiesReplaceDeletionsRemoveAndStatesChange) {
  write("A.SUF", "a\n");
  write("B.SUF", "b\n");
  // Both files are two bytes long, so a state made of the size alone would not show the copy.
  const auto before = platform::fileState(dir + "B.SUF");
  ASSERT_TRUE(before.has_value());
  EXPECT_TRUE(platform::copyFile(dir + "a.suf", dir + "b.suf"));
  EXPECT_FALSE(platform::copyFile(dir + "A.SUF", dir + "a.suf"));  // the same file
  const auto after = platform::fileState(dir + "B.SUF");
  ASSERT_TRUE(after.has_value());
  EXPECT_NE(*before, *after);
  platform::TextReader reader(dir + "B.SUF");
  EXPECT_EQ(reader.readLine(259).value_or("?"), "a");
  // The target keeps its own spelling, although the copy named it in lower case.
  EXPECT_EQ(entries(), "A.SUF;B.SUF;");

  EXPECT_TRUE(platform::deleteFile(dir + "a.suf"));
  EXPECT_TRUE(platform::deleteFile(dir + "a.suf"));  // a missing file is no error
  EXPECT_FALSE(platform::deleteFile(dir));           // nor is a folder a file
  // Creating fails for a folder that exists, and also when the parent is missing: parents are not
  // made along the way.
  EXPECT_FALSE(platform::createDirectory(dir));
  EXPECT_FALSE(platform::createDirectory(dir + "NO\\SUCH"));
  EXPECT_FALSE(platform::TextReader(dir).isOpen());
  EXPECT_FALSE(platform::BinaryFile(dir + "A.SUF").isOpen());
  EXPECT_EQ(entries(), "B.SUF;");
}

TEST_F(MemoryFilesTest, RelativeNamesAreInTheCurrentFolder) {
  // The result ends in a backslash, so names can be appended to it directly.
  const std::string current = platform::currentDirectory();
  EXPECT_TRUE(platform::isDirectory(current));
  platform::TextWriter writer("HERE.TXT");
  writer.write("h\n");
  ASSERT_TRUE(writer.commit());
  EXPECT_TRUE(platform::fileExists(current + "here.txt"));
  EXPECT_EQ(platform::fullPathName("HERE.TXT"), current + "HERE.TXT");
  // The current folder is not the case's own folder, so the file has to be removed here.
  EXPECT_TRUE(platform::deleteFile("here.txt"));
  EXPECT_FALSE(platform::fileExists("HERE.TXT"));
}

}  // namespace
