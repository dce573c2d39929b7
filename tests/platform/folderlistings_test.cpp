// The folder listings of a run: lookups through them resolve as lookups that
// read the folders every time, each folder is read once, the program's own
// writes are seen at once, and threads share them.
#include "platform/folderlistings.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/files.h"
#include "platform/sjis.h"
#include "tests/support/scriptedui.h"

namespace {

class FolderListingsTest : public TemporaryFolderTest {
 protected:
  // Writes a file on the host directly, in the exact case given.
  void hostWrite(const std::string& relative, const std::string& bytes = "x") {
    std::ofstream(temp.hostPath() + "/" + relative) << bytes;
  }
  void hostFolder(const std::string& relative) { ::mkdir((temp.hostPath() + "/" + relative).c_str(), 0777); }

  // Every lookup of `name` (in the temporary folder) through the listings
  // answers as the lookup without them.
  void expectSameAsWithout(const std::string& name) {
    SCOPED_TRACE(name);
    const std::string path = temp.path() + name;
    EXPECT_EQ(platform::toHostPath(path, &listings), platform::toHostPath(path));
    EXPECT_EQ(platform::fileExists(path, &listings), platform::fileExists(path));
    EXPECT_EQ(platform::isDirectory(path, &listings), platform::isDirectory(path));
    EXPECT_EQ(platform::fileState(path, &listings), platform::fileState(path));
  }

  // The names of a host folder's entries that are temporary files of a write.
  std::vector<std::string> temporaries(const std::string& relative = "") {
    std::vector<std::string> names;
    DIR* dir = ::opendir((temp.hostPath() + "/" + relative).c_str());
    if (!dir) return names;
    while (const dirent* entry = ::readdir(dir)) {
      const std::string name = entry->d_name;
      if (name.find(".ladder-") != std::string::npos) names.push_back(name);
    }
    ::closedir(dir);
    return names;
  }

  platform::FolderListings listings;
};

TEST_F(FolderListingsTest, PathsResolveAsWithoutListings) {
  hostFolder("Mecha");
  hostFolder("Mecha/Sub");
  hostWrite("Mecha/Sub/arm.fsc");
  hostWrite("Mecha/plain");
  hostWrite("body.suf", "lower");
  hostWrite("BODY.suf", "upper");
  hostWrite("Body.Suf", "mixed");
  // "ぁ" in UTF-8 is 0xE3 0x81 0x81: read as Shift-JIS, a two-byte character
  // and a lead byte, which makes the 'a' after it a trail byte, never folded.
  hostWrite("\xE3\x81\x81" "a.fsc");
  ASSERT_EQ(::symlink("Mecha", (temp.hostPath() + "/Linked").c_str()), 0);
  ASSERT_EQ(::symlink("missing-target", (temp.hostPath() + "/Mecha/Dangling.fsc").c_str()), 0);
  // A dangling link in the exact spelling beside a file in another case: the
  // link does not exist as spelled for stat, so the first match in byte order wins.
  ASSERT_EQ(::symlink("missing-target", (temp.hostPath() + "/Mecha/wheel.fsc").c_str()), 0);
  hostWrite("Mecha/WHEEL.fsc");
  const std::string h = temp.hostPath();
  const std::string small = platform::sjis("ぁ");
  const struct {
    std::string name;
    std::string host;
  } cases[] = {
      {"Mecha\\Sub\\arm.fsc", h + "/Mecha/Sub/arm.fsc"},
      {"Mecha\\Sub\\ARM.FSC", h + "/Mecha/Sub/arm.fsc"},
      {"MECHA\\SUB\\ARM.FSC", h + "/Mecha/Sub/arm.fsc"},
      {"MECHA\\sub\\", h + "/Mecha/Sub/"},
      {"Mecha\\Sub\\missing.fsc", h + "/Mecha/Sub/missing.fsc"},
      {"MECHA\\none\\deeper\\x.fsc", h + "/Mecha/none/deeper/x.fsc"},
      {"Mecha\\SUB\\..\\sub\\Arm.fsc", h + "/Mecha/Sub/../Sub/arm.fsc"},
      {"Mecha\\.\\SUB\\arm.FSC", h + "/Mecha/./Sub/arm.fsc"},
      {"Mecha\\plain\\..\\Sub", h + "/Mecha/plain/../Sub"},
      {"LINKED\\sub\\arm.fsc", h + "/Linked/Sub/arm.fsc"},
      {"Linked\\Sub\\ARM.FSC", h + "/Linked/Sub/arm.fsc"},
      {"MECHA\\dangling.FSC", h + "/Mecha/Dangling.fsc"},
      {"Mecha\\wheel.fsc", h + "/Mecha/WHEEL.fsc"},
      {"Mecha\\Wheel.FSC", h + "/Mecha/WHEEL.fsc"},
      {"body.suf", h + "/body.suf"},
      {"Body.SUF", h + "/BODY.suf"},
      {"BODY.SUF", h + "/BODY.suf"},
      {small + "a.fsc", h + "/\xE3\x81\x81" "a.fsc"},
      {small + "A.fsc", h + "/\xE3\x81\x81" "A.fsc"},
      {small + "a.FSC", h + "/\xE3\x81\x81" "a.fsc"},
  };
  // Twice: the second round answers from the listings the first one read.
  for (int round = 0; round < 2; ++round) {
    for (const auto& c : cases) {
      SCOPED_TRACE(c.name);
      EXPECT_EQ(platform::toHostPath(temp.path() + c.name, &listings), c.host);
      expectSameAsWithout(c.name);
    }
  }

  // Relative names, in the current folder, resolve there with listings too;
  // absolute ones after a change of folder still do.
  const std::string previous = platform::currentDirectory();
  ASSERT_EQ(::chdir((h + "/Mecha").c_str()), 0);
  EXPECT_EQ(platform::toHostPath("SUB\\Arm.Fsc", &listings), "Sub/arm.fsc");
  EXPECT_EQ(platform::toHostPath("PLAIN", &listings), "plain");
  EXPECT_EQ(platform::toHostPath("WHEEL.FSC", &listings), "WHEEL.fsc");
  EXPECT_FALSE(platform::fileExists("Sub\\gone.fsc", &listings));
  ASSERT_EQ(::chdir((h + "/Mecha/Sub").c_str()), 0);
  EXPECT_EQ(platform::toHostPath("ARM.FSC", &listings), "arm.fsc");
  EXPECT_EQ(platform::toHostPath("PLAIN", &listings), "PLAIN");
  ASSERT_EQ(::chdir(platform::toHostPath(previous).c_str()), 0);
  expectSameAsWithout("MECHA\\SUB\\ARM.FSC");
}

TEST_F(FolderListingsTest, EachFolderIsReadOnceForManyLookups) {
  hostFolder("Designs");
  for (int i = 0; i < 200; ++i) hostWrite("Designs/ROBO" + std::to_string(i) + ".FSC");
  for (int round = 0; round < 3; ++round) {
    for (int i = 0; i < 200; ++i) {
      const std::string name = "designs\\robo" + std::to_string(i) + ".fsc";
      ASSERT_EQ(platform::toHostPath(temp.path() + name, &listings),
                temp.hostPath() + "/Designs/ROBO" + std::to_string(i) + ".FSC");
    }
  }
  // The temporary folder (for "designs") and Designs.
  EXPECT_EQ(listings.listingsRead(), 2);
  // Another spelling of the same folder, and names spelled as they exist, read nothing more.
  EXPECT_TRUE(platform::fileExists(temp.path() + "Designs\\.\\robo7.fsc", &listings));
  EXPECT_TRUE(platform::fileExists(temp.path() + "Designs\\ROBO7.FSC", &listings));
  EXPECT_FALSE(platform::fileExists(temp.path() + "Designs\\robo200.fsc", &listings));
  EXPECT_EQ(listings.listingsRead(), 2);

  // Read once, so what another process adds later in another case is not
  // seen; after a clear it is.
  hostWrite("Designs/NEW.FSC");
  EXPECT_EQ(platform::toHostPath(temp.path() + "Designs\\new.fsc", &listings), temp.hostPath() + "/Designs/new.fsc");
  listings.clear();
  EXPECT_EQ(listings.listingsRead(), 0);
  EXPECT_EQ(platform::toHostPath(temp.path() + "Designs\\new.fsc", &listings), temp.hostPath() + "/Designs/NEW.FSC");
  EXPECT_EQ(listings.listingsRead(), 1);

  // A folder that cannot be read is not kept: it is tried again, as without listings.
  hostFolder("Locked");
  hostWrite("Locked/A.FSC");
  ::chmod((temp.hostPath() + "/Locked").c_str(), 0300);
  if (::access((temp.hostPath() + "/Locked").c_str(), R_OK) != 0) {  // not as root
    EXPECT_EQ(platform::toHostPath(temp.path() + "Locked\\a.fsc", &listings), temp.hostPath() + "/Locked/a.fsc");
    ::chmod((temp.hostPath() + "/Locked").c_str(), 0700);
    EXPECT_EQ(platform::toHostPath(temp.path() + "Locked\\a.fsc", &listings), temp.hostPath() + "/Locked/A.FSC");
  }
  ::chmod((temp.hostPath() + "/Locked").c_str(), 0700);
}

// Every file the program writes, copies, creates or deletes through the
// listings is seen by the next lookup as the disk has it, without a new
// reading of its folder.
TEST_F(FolderListingsTest, TheProgramsOwnChangesAreSeenAtOnce) {
  hostFolder("L2");
  hostWrite("L2/OLD.L2P");
  hostWrite("SOURCE.FSC", "design");
  // Read the folders first, so that every later answer must come from an
  // updated listing.
  expectSameAsWithout("l2\\old.l2p");
  const long read = listings.listingsRead();
  ASSERT_EQ(read, 2);

  {
    platform::TextWriter writer(temp.path() + "L2\\SCENE.L2M", &listings);
    writer.write("motion\n");
    ASSERT_TRUE(writer.commit());
  }
  expectSameAsWithout("l2\\scene.l2m");
  EXPECT_EQ(platform::toHostPath(temp.path() + "l2\\scene.l2m", &listings), temp.hostPath() + "/L2/SCENE.L2M");

  ASSERT_TRUE(platform::copyFile(temp.path() + "source.fsc", temp.path() + "L2\\ROBO.L2P", &listings));
  expectSameAsWithout("l2\\robo.l2p");
  EXPECT_EQ(temp.read("L2/ROBO.L2P"), "design");

  ASSERT_TRUE(platform::createDirectory(temp.path() + "L2\\PARTS", 0777, &listings));
  expectSameAsWithout("l2\\parts\\");
  EXPECT_TRUE(platform::isDirectory(temp.path() + "l2\\parts", &listings));

  // Deleted in another case: the name is gone, and a new file spelled otherwise is made as spelled.
  ASSERT_TRUE(platform::deleteFile(temp.path() + "l2\\old.l2p", &listings));
  expectSameAsWithout("l2\\old.l2p");
  EXPECT_EQ(platform::toHostPath(temp.path() + "l2\\old.l2p", &listings), temp.hostPath() + "/L2/old.l2p");
  EXPECT_FALSE(platform::fileExists(temp.path() + "L2\\OLD.L2P", &listings));

  // A temporary file seen by a first reading of its folder is forgotten when
  // its write is abandoned; a failed commit adds no target. (The target
  // exists as spelled, so that opening the writer reads no listing.)
  ASSERT_TRUE(platform::createDirectory(temp.path() + "Out", 0777, &listings));
  hostWrite("Out/ABANDONED.L2M", "kept");
  std::string temporary;
  {
    platform::TextWriter writer(temp.path() + "Out\\ABANDONED.L2M", &listings);
    ASSERT_EQ(listings.listingsRead(), read);
    ASSERT_EQ(temporaries("Out").size(), 1u);
    temporary = temporaries("Out").front();
    expectSameAsWithout("out\\anything");
    writer.write("never");
  }
  std::string otherCase = temporary;
  for (char& ch : otherCase) ch = static_cast<char>(std::islower(static_cast<unsigned char>(ch)) ? std::toupper(ch) : std::tolower(ch));
  expectSameAsWithout("Out\\" + otherCase);
  {
    platform::TextWriter writer(temp.path() + "Out\\FAILED.L2M", &listings);
    platform::failWriteAt(1);
    writer.write("x");
    platform::failWriteAt(0);
    EXPECT_FALSE(writer.commit());
  }
  expectSameAsWithout("out\\failed.l2m");
  EXPECT_FALSE(platform::copyFile(temp.path() + "missing.fsc", temp.path() + "Out\\COPY.L2P", &listings));
  expectSameAsWithout("out\\copy.l2p");
  EXPECT_TRUE(temporaries("Out").empty());
  EXPECT_EQ(temp.read("Out/ABANDONED.L2M"), "kept");

  // Readers open through them too.
  platform::BinaryFile binary(temp.path() + "l2\\robo.l2p", &listings);
  EXPECT_TRUE(binary.isOpen());
  platform::TextReader text(temp.path() + "l2\\scene.l2m", &listings);
  EXPECT_EQ(text.readLine(259), "motion");

  EXPECT_EQ(listings.listingsRead(), read + 1);  // Out, read while the abandoned write was open
}

// Threads that share one run's listings get the answers of lookups without
// them, while others write into the same folders; each folder is read once.
TEST_F(FolderListingsTest, ThreadsShareTheListings) {
  constexpr int kFolders = 4;
  constexpr int kFiles = 150;
  constexpr int kThreads = 8;
  auto folderName = [](int f) { return "Folder" + std::to_string(f); };
  for (int f = 0; f < kFolders; ++f) {
    hostFolder(folderName(f));
    for (int i = 0; i < kFiles; ++i) hostWrite(folderName(f) + "/Part" + std::to_string(i) + ".FSC");
  }
  std::atomic<int> wrong = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < 3; ++round) {
        for (int k = 0; k < kFolders * kFiles; ++k) {
          const int f = (k + t) % kFolders;
          const int i = (k * 7 + t) % kFiles;
          const std::string name = "FOLDER" + std::to_string(f) + "\\part" + std::to_string(i) + ".fsc";
          const std::string expected = temp.hostPath() + "/" + folderName(f) + "/Part" + std::to_string(i) + ".FSC";
          if (platform::toHostPath(temp.path() + name, &listings) != expected) ++wrong;
        }
        // Each thread's own file, written in one case and looked up in another.
        const std::string own = folderName(t % kFolders) + "\\OWN" + std::to_string(t) + "-" + std::to_string(round);
        platform::TextWriter writer(temp.path() + own + ".L2M", &listings);
        writer.write("x");
        if (!writer.commit()) ++wrong;
        std::string lower = own;
        for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        if (platform::toHostPath(temp.path() + lower + ".l2m", &listings) != platform::toHostPath(temp.path() + own + ".L2M")) {
          ++wrong;
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(wrong.load(), 0);
  EXPECT_EQ(listings.listingsRead(), kFolders + 1);
  for (int f = 0; f < kFolders; ++f) EXPECT_TRUE(temporaries(folderName(f)).empty());
}

}  // namespace
