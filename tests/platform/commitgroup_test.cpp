// Files committed as one group: all of them new, or a failure that leaves
// every target as it was (or, at a rename, those before it new), and never a
// temporary file left behind.
#include "platform/commitgroup.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/files.h"
#include "tests/support/scriptedui.h"

namespace {

class CommitGroupTest : public TemporaryFolderTest {
 protected:
  // The targets of the group below, in the order its members are added:
  // writers and a copy, in two folders, some replacing old files.
  const std::vector<std::string> targets = {"L2/SCENE.L2M", "L2/ROBO.L2P", "Mecha/ARM.L2P", "L2/THUMB.L2P", "Mecha/LEG.L2P"};

  void SetUp() override {
    temp.write("SOURCE.FSC", std::string(150000, 's'));  // a copy of three blocks
    resetTargets();
  }

  // The old state: every target but the last exists with its old text.
  void resetTargets() {
    for (std::size_t i = 0; i + 1 < targets.size(); ++i) temp.write(targets[i], "old " + targets[i]);
    platform::deleteFile(temp.path() + "Mecha\\LEG.L2P");
  }

  std::string newText(std::size_t member) {
    if (targets[member] == "L2/THUMB.L2P") return std::string(150000, 's');
    std::string text;
    for (int line = 0; line < 3; ++line) text += targets[member] + " line " + std::to_string(line) + "\r\n";
    return text;
  }

  // Fills the group with the members of `targets`; the writers' writes are
  // counted by the fault plan.
  void fill(platform::CommitGroup& group) {
    for (std::size_t i = 0; i < targets.size(); ++i) {
      std::string program = targets[i];
      for (char& ch : program) ch = ch == '/' ? '\\' : ch;
      if (targets[i] == "L2/THUMB.L2P") {
        group.copy(temp.path() + "SOURCE.FSC", temp.path() + program);
        continue;
      }
      platform::TextWriter& writer = group.write(temp.path() + program);
      for (int line = 0; line < 3; ++line) writer.print("%s line %d\n", targets[i].c_str(), line);
    }
  }

  // Which targets hold their new text: true, their old one (or none): false;
  // anything else fails the test.
  std::vector<bool> newTargets() {
    std::vector<bool> result;
    for (std::size_t i = 0; i < targets.size(); ++i) {
      const std::string text = temp.read(targets[i]);
      const bool isNew = text == newText(i);
      const std::string old = i + 1 < targets.size() ? "old " + targets[i] : "";
      EXPECT_TRUE(isNew || text == old) << targets[i] << " is neither its old nor its new file";
      result.push_back(isNew);
    }
    return result;
  }

  // Names of the temporary files of writes left in the folders.
  std::string temporaries() {
    std::string names;
    for (const char* folder : {"", "/L2", "/Mecha", "/New"}) {
      DIR* dir = ::opendir((temp.hostPath() + folder).c_str());
      if (!dir) continue;
      while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.find(".ladder-") != std::string::npos) names += name + ";";
      }
      ::closedir(dir);
    }
    return names;
  }
};

TEST_F(CommitGroupTest, EveryMemberBecomesItsTargetOnCommit) {
  platform::FolderListings listings;
  EXPECT_EQ(platform::toHostPath(temp.path() + "mecha\\leg.l2p", &listings), temp.hostPath() + "/Mecha/leg.l2p");
  {
    platform::CommitGroup group(&listings);
    fill(group);
    EXPECT_EQ(group.size(), targets.size());
    // Nothing is replaced before the commit.
    EXPECT_EQ(newTargets(), std::vector<bool>(targets.size(), false));
    ASSERT_TRUE(group.commit()) << group.errorNumber();
    EXPECT_FALSE(group.commit());  // once only
  }
  EXPECT_EQ(newTargets(), std::vector<bool>(targets.size(), true));
  EXPECT_EQ(temporaries(), "");
  // The new file is in its folder's listing at once.
  EXPECT_EQ(platform::toHostPath(temp.path() + "mecha\\leg.l2p", &listings), temp.hostPath() + "/Mecha/LEG.L2P");
}

TEST_F(CommitGroupTest, WithoutACommitNoTargetIsTouched) {
  {
    platform::CommitGroup dropped;
    fill(dropped);
  }
  platform::CommitGroup abandoned;
  fill(abandoned);
  abandoned.abandon();
  EXPECT_FALSE(abandoned.commit());
  EXPECT_EQ(newTargets(), std::vector<bool>(targets.size(), false));
  EXPECT_EQ(temporaries(), "");
}

// A member that failed before the commit fails the whole group, every target kept.
TEST_F(CommitGroupTest, AMemberThatFailedBeforeTheCommitKeepsEveryTarget) {
  struct Case {
    const char* name;
    void (*spoil)(platform::CommitGroup&, const std::string& folder);
    int errorNumber;
  };
  const Case cases[] = {
      {"a writer that cannot open",
       [](platform::CommitGroup& g, const std::string& folder) { g.write(folder + "no-such-folder\\X.L2M"); }, ENOENT},
      {"a refused copy",
       [](platform::CommitGroup& g, const std::string& folder) {
         EXPECT_FALSE(g.copy(folder + "SOURCE.FSC", folder + "source.fsc"));
       },
       EINVAL},
      {"a missing source",
       [](platform::CommitGroup& g, const std::string& folder) { g.copy(folder + "missing", folder + "L2\\X.L2P"); },
       ENOENT},
      {"a member committed on its own",
       [](platform::CommitGroup& g, const std::string& folder) {
         platform::TextWriter& alone = g.write(folder + "L2\\ALONE.L2M");
         EXPECT_TRUE(alone.commit());
       },
       EBADF},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    platform::CommitGroup group;
    fill(group);
    c.spoil(group, temp.path());
    EXPECT_FALSE(group.commit());
    EXPECT_EQ(group.errorNumber(), c.errorNumber);
    EXPECT_EQ(newTargets(), std::vector<bool>(targets.size(), false));
    EXPECT_EQ(temporaries(), "");
  }
}

// A failure at every step of the commit in turn: the members' writes, their
// syncs, the renames and the folders' syncs.
TEST_F(CommitGroupTest, AFailureAtAnyStepLeavesEveryTargetOldOrNewAsItsRenameWent) {
  // A first run tells how many steps there are and where the renames start.
  platform::failWriteAt(0);
  long writes = 0;
  long steps = 0;
  {
    platform::CommitGroup group;
    fill(group);
    writes = platform::writesCounted();
    ASSERT_TRUE(group.commit());
    steps = platform::writesCounted();
  }
  const long members = static_cast<long>(targets.size());
  const long folders = 2;
  ASSERT_EQ(steps, writes + 2 * members + folders);
  const long firstRename = writes + members + 1;

  for (long failAt = 1; failAt <= steps + 1; ++failAt) {
    SCOPED_TRACE("failing step " + std::to_string(failAt));
    resetTargets();
    platform::failWriteAt(failAt);
    platform::CommitGroup group;
    fill(group);
    const bool committed = group.commit();
    platform::failWriteAt(0);
    EXPECT_EQ(temporaries(), "");
    const std::vector<bool> now = newTargets();
    if (failAt > steps) {
      EXPECT_TRUE(committed);
      EXPECT_EQ(now, std::vector<bool>(targets.size(), true));
      EXPECT_EQ(group.renamed(), targets.size());
      continue;
    }
    EXPECT_FALSE(committed);
    EXPECT_EQ(group.errorNumber(), EIO);
    // Before the renames nothing is new; at a rename, the members before it
    // are; at a folder's sync, all of them are.
    const long renamed = std::clamp(failAt - firstRename, 0L, members);
    std::vector<bool> expected(targets.size(), false);
    for (long i = 0; i < renamed; ++i) expected[static_cast<std::size_t>(i)] = true;
    EXPECT_EQ(now, expected);
    EXPECT_EQ(group.renamed(), static_cast<std::size_t>(renamed));
  }
}

// A copy that may fail on its own is left out of the group, which commits
// the rest; the same copy failing the group keeps every target.
TEST_F(CommitGroupTest, ACopyLeftOutOnFailureLeavesTheRestToCommit) {
  for (const auto failed : {platform::CommitGroup::FailedCopy::kLeftOut, platform::CommitGroup::FailedCopy::kFailsGroup}) {
    const bool leftOut = failed == platform::CommitGroup::FailedCopy::kLeftOut;
    SCOPED_TRACE(leftOut ? "left out" : "fails the group");
    resetTargets();
    platform::CommitGroup group;
    fill(group);
    errno = 0;
    EXPECT_FALSE(group.copy(temp.path() + "missing", temp.path() + "L2\\X.L2P", failed));
    EXPECT_EQ(errno, ENOENT);
    EXPECT_EQ(group.size(), targets.size() + (leftOut ? 0 : 1));
    EXPECT_EQ(group.commit(), leftOut);
    EXPECT_EQ(newTargets(), std::vector<bool>(targets.size(), leftOut));
    EXPECT_EQ(temp.read("L2/X.L2P"), "");
    EXPECT_EQ(temporaries(), "");
  }
}

// More members than the single writes ever hold at once, each still removed
// when the group is abandoned.
TEST_F(CommitGroupTest, ALargeGroupCommitsAndAbandonsWhole) {
  for (bool commit : {false, true}) {
    SCOPED_TRACE(commit);
    platform::CommitGroup group;
    for (int i = 0; i < 60; ++i) {
      platform::TextWriter& writer = group.write(temp.path() + "L2\\PART" + std::to_string(i) + ".L2P");
      writer.print("part %d\n", i);
    }
    EXPECT_NE(temporaries(), "");
    if (commit) {
      ASSERT_TRUE(group.commit());
    } else {
      group.abandon();
    }
    EXPECT_EQ(temporaries(), "");
    for (int i = 0; i < 60; ++i) {
      EXPECT_EQ(temp.read("L2/PART" + std::to_string(i) + ".L2P"), commit ? "part " + std::to_string(i) + "\r\n" : "");
    }
  }
}

// A member that may not replace is created when its target is still missing
// at the commit, and dropped (with the thumbnail that follows it) when
// another program made the target meanwhile; that is no failure.
TEST_F(CommitGroupTest, AMemberThatMayNotReplaceKeepsATargetThatAppearedMeanwhile) {
  using Existing = platform::CommitGroup::Existing;
  struct Case {
    const char* name;
    bool writer;         // the first member is a writer, else a copy
    Existing existing;   // of the first member
    bool appears;        // another program makes its target before the commit
    bool firstNew;       // the first target holds the group's file afterwards
  };
  const Case cases[] = {
      {"writer, nothing there", true, Existing::kKeep, false, true},
      {"writer, made meanwhile", true, Existing::kKeep, true, false},
      {"copy, nothing there", false, Existing::kKeep, false, true},
      {"copy, made meanwhile", false, Existing::kKeep, true, false},
      {"replacing writer, made meanwhile", true, Existing::kReplace, true, true},
  };
  const std::string folder = temp.path() + "New\\";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(temp.hostPath() + "/New");
    temp.write("New/SCENE.BMP", "old thumbnail");
    platform::FolderListings listings;
    EXPECT_FALSE(platform::fileExists(folder + "scene.l2m", &listings));
    platform::CommitGroup group(&listings);
    if (c.writer) {
      group.write(folder + "SCENE.L2M", platform::TextWriter::Link::kReplace, c.existing).print("ours\n");
    } else {
      ASSERT_TRUE(group.copy(temp.path() + "SOURCE.FSC", folder + "SCENE.L2M",
                             platform::CommitGroup::FailedCopy::kFailsGroup, c.existing));
    }
    ASSERT_TRUE(group.copy(temp.path() + "SOURCE.FSC", folder + "SCENE.BMP",
                           platform::CommitGroup::FailedCopy::kFailsGroup, Existing::kKeepWithPrevious));
    if (c.appears) temp.write("New/SCENE.L2M", "theirs");
    ASSERT_TRUE(group.commit()) << group.errorNumber();
    EXPECT_EQ(group.renamed(), 2u);
    const std::string ours = c.writer ? "ours\r\n" : std::string(150000, 's');
    EXPECT_EQ(temp.read("New/SCENE.L2M"), c.firstNew ? ours : "theirs");
    EXPECT_EQ(temp.read("New/SCENE.BMP"), c.firstNew ? std::string(150000, 's') : "old thumbnail");
    EXPECT_EQ(group.kept(0), !c.firstNew);
    EXPECT_EQ(group.kept(1), !c.firstNew);
    EXPECT_FALSE(group.kept(2));
    EXPECT_EQ(temporaries(), "");
    // The run's listing knows the target is there, whoever made it.
    EXPECT_TRUE(platform::fileExists(folder + "scene.l2m", &listings));
  }
}

}  // namespace
