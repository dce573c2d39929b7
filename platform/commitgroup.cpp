// The grouped commit: every member synced before any rename.
#include "platform/commitgroup.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <thread>

#include "platform/filecopy.h"
#include "platform/folderlistings.h"
#include "platform/hostcalls.h"
#include "platform/hostpath.h"
#include "platform/temporaryfiles.h"
#include "platform/writefaults.h"

namespace platform {

namespace {

// Syncs wait for the device; this many at once keep it busy without a thread
// per file of a large group.
constexpr std::size_t kSyncThreads = 8;

// Runs job(i) for every i below `count`, on up to kSyncThreads threads (the
// caller's among them).
template <typename Job>
void runInParallel(std::size_t count, const Job& job) {
  std::atomic<std::size_t> next = 0;
  auto work = [&] {
    for (std::size_t i = next++; i < count; i = next++) job(i);
  };
  std::vector<std::thread> helpers;
  const std::size_t threads = std::min(count, kSyncThreads);
  for (std::size_t t = 1; t < threads; ++t) helpers.emplace_back(work);
  work();
  for (std::thread& helper : helpers) helper.join();
}

// Makes the entries of a folder (the renames into it) durable.
int syncFolder(const std::string& folder) {
  if (detail::injectedWriteFault()) return EIO;
  const int fd = host::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno;
  const int error = host::fsync(fd) == 0 ? 0 : errno;
  host::close(fd);
  return error;
}

}  // namespace

// A member: a writer, or a copy whose temporary file the group holds itself.
struct CommitGroup::Member {
  std::unique_ptr<TextWriter> writer;
  int descriptor = -1;  // the copy's temporary file, while open
  std::string temporaryHost;
  std::string targetHost;
  int errorNumber = 0;  // the copy's first failure
  Existing existing = Existing::kReplace;
  bool kept = false;  // its target was there and is as it was

  bool failed() const { return writer ? writer->failed() : errorNumber != 0; }
  int error() const { return writer ? writer->errorNumber() : errorNumber; }
  void noteCopyFailure(int error) {
    if (errorNumber == 0) errorNumber = error;
  }
};

CommitGroup::CommitGroup(FolderListings* listings) : listings_(listings) {}

CommitGroup::~CommitGroup() { abandon(); }

void CommitGroup::fail(int errorNumber) {
  if (errorNumber_ == 0) errorNumber_ = errorNumber != 0 ? errorNumber : EIO;
}

TextWriter& CommitGroup::write(std::string_view path, TextWriter::Link link, Existing existing,
                               std::optional<unsigned> sourceMode) {
  auto member = std::make_unique<Member>();
  member->existing = existing;
  member->writer = std::make_unique<TextWriter>();
  // A group already finished opens nothing: the writer stays closed.
  if (!finished_) member->writer->open(path, link, listings_, sourceMode);
  TextWriter& writer = *member->writer;
  members_.push_back(std::move(member));
  return writer;
}

bool CommitGroup::copy(std::string_view source, std::string_view target, FailedCopy failed, Existing existing,
                       std::optional<unsigned> alsoMode) {
  auto member = std::make_unique<Member>();
  member->existing = existing;
  if (finished_) {
    member->noteCopyFailure(EINVAL);
  } else {
    member->descriptor =
        detail::copyToTemporary(source, target, listings_, member->targetHost, member->temporaryHost, alsoMode);
    if (member->descriptor < 0) {
      member->noteCopyFailure(errno);
      member->temporaryHost.clear();
    } else {
      // Its bytes start on their way to the disk now, while the next members
      // are made, so that the commit's sync has mostly the folder's entries
      // left to wait for.
      struct stat copied;
      if (host::fstat(member->descriptor, &copied) == 0 && copied.st_size > 0) {
        startWriteBack(member->descriptor, 0, static_cast<unsigned long long>(copied.st_size));
      }
    }
  }
  const int error = member->errorNumber;
  if (error == 0 || failed == FailedCopy::kFailsGroup) members_.push_back(std::move(member));
  if (error != 0) errno = error;
  return error == 0;
}

bool CommitGroup::commit() {
  if (finished_) return false;
  finished_ = true;

  for (auto& member : members_) {
    if (member->writer) member->writer->finishWriting();
  }
  auto firstFailure = [&] {
    for (auto& member : members_) {
      if (member->failed()) return member->error();
    }
    return 0;
  };
  if (int error = firstFailure()) {
    fail(error);
    abandon();
    return false;
  }

  // Each member's sync touches that member alone.
  runInParallel(members_.size(), [&](std::size_t i) {
    Member& member = *members_[i];
    if (member.writer) {
      member.writer->syncTemporary();
    } else if (detail::injectedWriteFault() || host::fsync(member.descriptor) != 0) {
      member.noteCopyFailure(errno);
    }
  });
  for (auto& member : members_) {
    if (member->writer) {
      member->writer->closeTemporary();
    } else {
      if (host::close(member->descriptor) != 0) member->noteCopyFailure(errno);
      member->descriptor = -1;
    }
  }
  if (int error = firstFailure()) {
    fail(error);
    abandon();
    return false;
  }

  std::vector<std::string> folders;
  for (std::size_t i = 0; i < members_.size(); ++i) {
    Member& member = *members_[i];
    const bool previousKept = i > 0 && members_[i - 1]->kept;
    if (member.existing == Existing::kKeepWithPrevious && previousKept) {
      member.kept = true;
      if (member.writer) {
        member.writer->abandon();
      } else {
        detail::removeTemporary(member.temporaryHost, listings_);
        member.temporaryHost.clear();
      }
      ++renamed_;
      continue;
    }
    const bool replace = member.existing != Existing::kKeep;
    if (member.writer) {
      TextWriter& writer = *member.writer;
      if (replace) {
        writer.renameOverTarget();
      } else {
        writer.renameOntoMissingTarget();
      }
      if (writer.failed()) {
        fail(writer.errorNumber());
        break;
      }
      member.kept = writer.keptTarget_;
      // The writer's own target, links followed as it was opened with.
      if (!member.kept) folders.push_back(detail::hostFolderOf(writer.targetPath_));
      ++renamed_;
      continue;
    }
    int error = 0;
    if (detail::injectedWriteFault()) {
      error = errno;
    } else if (replace) {
      error = host::rename(member.temporaryHost.c_str(), member.targetHost.c_str()) == 0 ? 0 : errno;
    } else {
      error = detail::renameWithoutReplacing(member.temporaryHost, member.targetHost);
    }
    if (error == EEXIST && !replace) {
      member.kept = true;
      detail::removeTemporary(member.temporaryHost, listings_);
      member.temporaryHost.clear();
      if (listings_) listings_->entryAdded(member.targetHost);
      ++renamed_;
      continue;
    }
    if (error != 0) {
      fail(error);
      break;
    }
    detail::renamedTemporary(member.temporaryHost, member.targetHost, listings_);
    member.temporaryHost.clear();
    folders.push_back(detail::hostFolderOf(member.targetHost));
    ++renamed_;
  }
  if (errorNumber_ != 0) {
    abandon();  // the members from the failed rename on
  }

  std::sort(folders.begin(), folders.end());
  folders.erase(std::unique(folders.begin(), folders.end()), folders.end());
  for (const std::string& folder : folders) {
    if (int error = syncFolder(folder)) fail(error);
  }
  return errorNumber_ == 0;
}

bool CommitGroup::kept(std::size_t member) const { return member < members_.size() && members_[member]->kept; }

void CommitGroup::abandon() {
  finished_ = true;
  for (auto& member : members_) {
    if (member->writer) {
      member->writer->abandon();
      continue;
    }
    if (member->descriptor >= 0) host::close(member->descriptor);
    member->descriptor = -1;
    if (member->temporaryHost.empty()) continue;
    detail::removeTemporary(member->temporaryHost, listings_);
    member->temporaryHost.clear();
  }
}

}  // namespace platform
