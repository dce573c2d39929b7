// The lock on a folder itself: one holder at a time, whatever spelling of the
// folder each uses, nothing left in the folder, and the holder named.
#include "platform/folderlock.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/hostpath.h"
#include "tests/support/scriptedui.h"

namespace {

using Result = platform::FolderLock::Result;

// Gives bare names, one level deep. The iteration order is unspecified, which is harmless here
// because callers compare against a single expected entry.
std::vector<std::string> entriesOf(const std::string& hostFolder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(hostFolder)) names.push_back(entry.path().filename());
  return names;
}

// The kernel ends each argument with a NUL. The trailing ones are dropped and the inner ones
// become spaces, so "test\0--x\0" reads as "test --x".
std::string ownCommandLine() {
  std::ifstream file("/proc/self/cmdline", std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  while (!text.empty() && text.back() == '\0') text.pop_back();
  for (char& ch : text) {
    if (ch == '\0') ch = ' ';
  }
  return text;
}

// Whether flock(1), another process, can take the lock on hostFolder now.
bool anotherProcessCanLock(const std::string& hostFolder) {
  // With -n a taken lock makes flock fail at once instead of waiting. A lock it does get ends with
  // the short-lived command, so the check leaves nothing held.
  const std::string command = "flock -n '" + hostFolder + "' true";
  const int status = std::system(command.c_str());
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

class FolderLockTest : public TemporaryFolderTest {
 protected:
  void SetUp() override {
    temp.write("L2\\rezir2.ini", "");
    // The link sits beside L2, not inside it, so the listing of L2 still holds one file.
    std::filesystem::create_directory_symlink(temp.hostPath() + "/L2", temp.hostPath() + "/linked");
  }
  std::string folder() const { return temp.file("L2\\"); }
  std::string hostFolder() const { return temp.hostPath() + "/L2"; }
};

TEST_F(FolderLockTest, OneHolderAtATimeUnderEverySpellingAndNothingLeftBehind) {
  platform::FolderLock first;
  ASSERT_EQ(first.tryAcquire(folder()), Result::kHeld);
  EXPECT_TRUE(first.held());
  // The folder itself is locked: another spelling of it, or a link to it,
  // meets the same lock; so does another process.
  for (const std::string& spelling : {folder(), temp.file("L2"), temp.file("l2\\"), temp.file("linked\\"),
                                      temp.file("L2\\..\\L2\\")}) {
    platform::FolderLock second;
    EXPECT_EQ(second.tryAcquire(spelling), Result::kBusy) << spelling;
    EXPECT_FALSE(second.held()) << spelling;
  }
  EXPECT_FALSE(anotherProcessCanLock(hostFolder()));
  EXPECT_EQ(entriesOf(hostFolder()), std::vector<std::string>{"rezir2.ini"});

  // The object stays in scope, so it is this call and not the destructor that frees the folder for
  // the checks below.
  first.release();
  EXPECT_FALSE(first.held());
  EXPECT_TRUE(anotherProcessCanLock(hostFolder()));
  platform::FolderLock again;
  EXPECT_EQ(again.tryAcquire(temp.file("linked\\")), Result::kHeld);
  EXPECT_EQ(entriesOf(hostFolder()), std::vector<std::string>{"rezir2.ini"});
}

TEST_F(FolderLockTest, ALockEndsWithItsHolder) {
  {
    // Never released explicitly: leaving the block must be enough for the next holder.
    platform::FolderLock scoped;
    ASSERT_EQ(scoped.tryAcquire(folder()), Result::kHeld);
  }
  platform::FolderLock next;
  EXPECT_EQ(next.tryAcquire(folder()), Result::kHeld);
}

TEST_F(FolderLockTest, WhatIsNoFolderCannotBeLocked) {
  // A missing folder, a plain file, and a path whose parent is missing too.
  for (const char* name : {"missing\\", "L2\\rezir2.ini", "L2\\missing\\deeper\\"}) {
    platform::FolderLock lock;
    EXPECT_EQ(lock.tryAcquire(temp.file(name)), Result::kFailed) << name;
    EXPECT_FALSE(lock.held()) << name;
  }
  // The failed attempts must not have created the missing folders either.
  EXPECT_EQ(entriesOf(hostFolder()), std::vector<std::string>{"rezir2.ini"});
}

TEST_F(FolderLockTest, TheHolderIsNamedByItsProcessAndCommandLine) {
  EXPECT_FALSE(platform::folderLockHolder(folder()).has_value());
  {
    platform::FolderLock own;
    ASSERT_EQ(own.tryAcquire(folder()), Result::kHeld);
    // Asked through the link although the lock was taken through the folder's own name.
    const std::optional<platform::FolderLockHolder> holder = platform::folderLockHolder(temp.file("linked\\"));
    ASSERT_TRUE(holder.has_value());
    EXPECT_EQ(holder->processId, ::getpid());
    EXPECT_EQ(holder->commandLine, ownCommandLine());
    // Another folder's lock is not this one's.
    EXPECT_FALSE(platform::folderLockHolder(temp.path()).has_value());
  }
  EXPECT_FALSE(platform::folderLockHolder(folder()).has_value());

  // Held by another process: the child takes the lock, says so, and lets go
  // when told (its standard input closes).
  int held[2], release[2];
  ASSERT_EQ(::pipe(held), 0);
  ASSERT_EQ(::pipe(release), 0);
  // The lock above has already ended, so the child inherits no held lock and must take its own.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(held[0]);
    ::close(release[1]);
    platform::FolderLock lock;
    // Exit codes 2 and 3 tell which step failed. _exit keeps the child from returning into the
    // test runner and its cleanup.
    if (lock.tryAcquire(folder()) != Result::kHeld) ::_exit(2);
    if (::write(held[1], "h", 1) != 1) ::_exit(3);
    char byte;
    // Nothing is ever written to this pipe. The read returns 0 once every write end is closed,
    // which is why the child closed its own copy first; otherwise it would wait forever.
    while (::read(release[0], &byte, 1) > 0) {
    }
    ::_exit(0);
  }
  ::close(held[1]);
  ::close(release[0]);
  char byte = 0;
  // Waits until the child has the lock. If the child exits early, the read returns 0 and the
  // assertion fails instead of hanging, since the parent's write end is closed.
  ASSERT_EQ(::read(held[0], &byte, 1), 1);
  // Both answers are gathered while the child holds the lock but checked only after it has been
  // reaped, so a wrong answer cannot leave it waiting.
  const std::optional<platform::FolderLockHolder> holder = platform::folderLockHolder(folder());
  platform::FolderLock mine;
  const Result whileHeld = mine.tryAcquire(folder());
  ::close(release[1]);
  int status = 0;
  // Reaping the child proves it is gone before the last attempt, so that one cannot race with its
  // exit.
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  ::close(held[0]);
  ASSERT_TRUE(holder.has_value());
  EXPECT_EQ(holder->processId, child);
  EXPECT_EQ(whileHeld, Result::kBusy);
  // The same object that was refused can try again.
  EXPECT_EQ(mine.tryAcquire(folder()), Result::kHeld);
}

}  // namespace
