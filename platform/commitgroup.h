// Several files written as temporary files and committed as one group: made
// durable together, then renamed over their targets, each folder synced once.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/textwriter.h"

namespace platform {

class FolderListings;

// The members are TextWriters the group opens and owns, and copies (as
// copyFile makes them); the caller writes through a member and leaves its
// commit to the group (a member committed or abandoned on its own fails the
// group). commit() then:
//   1. writes out every writer's buffer,
//   2. syncs every member's temporary file, several threads at once,
//   3. closes them, and only when all of that succeeded
//   4. renames each over its target, in the order the members were added,
//   5. syncs each distinct folder of the targets once, so the renames last.
// Every target is at every moment its old file or its complete new one,
// across a power cut too: no rename comes before every new file is on the
// disk. A failure in steps 1 to 3, or of a member before the commit (a writer
// that could not open or failed a write, a copy refused), leaves every target
// as it was and removes every temporary file. A rename that fails midway
// leaves the targets of the members before it new and those from it on as
// they were (their temporary files removed), and the commit fails. A folder
// sync that fails fails the commit with every target already new: what is
// then not sure is only that the renames survive a power cut.
//
// Without a commit (abandon(), or the group's end) no target is touched.
// For tests, failWriteAt counts each step of the commit that can fail apart,
// besides the members' own writes: each member's sync, each rename and each
// folder's sync.
class CommitGroup {
 public:
  // `listings` as for toHostPath: members are looked up through them, and
  // their targets are in their folders' listings once renamed.
  explicit CommitGroup(FolderListings* listings = nullptr);
  ~CommitGroup();
  CommitGroup(const CommitGroup&) = delete;
  CommitGroup& operator=(const CommitGroup&) = delete;

  // What the commit does with a member's target that is there when the
  // member's turn to be renamed comes.
  enum class Existing {
    kReplace,  // the member is renamed over it
    // The target is created, never replaced: one there by then (another
    // program made it meanwhile) is kept as it is and the member dropped,
    // which is no failure (kept() tells).
    kKeep,
    // Replaced, unless the member before this one was kept: then this one is
    // dropped as well, so that a thumbnail stays with its file.
    kKeepWithPrevious,
  };

  // A new member writer opened on `path`, as TextWriter::open (sourceMode
  // too); whether it opened, and its errors, are the writer's to tell
  // (isOpen, failed).
  TextWriter& write(std::string_view path, TextWriter::Link link = TextWriter::Link::kReplace,
                    Existing existing = Existing::kReplace, std::optional<unsigned> sourceMode = std::nullopt);
  // What a copy that fails before the commit does to the group: fails it, or
  // is left out (no member), the group going on without it.
  enum class FailedCopy { kFailsGroup, kLeftOut };
  // A member copy of `source` over `target`, made into its temporary file
  // now; false (errno tells) when the copy fails or is refused as copyFile
  // refuses it. A new target is no more readable than the source, nor than
  // alsoMode when given (the mode of the file a thumbnail goes with).
  bool copy(std::string_view source, std::string_view target, FailedCopy failed = FailedCopy::kFailsGroup,
            Existing existing = Existing::kReplace, std::optional<unsigned> alsoMode = std::nullopt);

  // Commits every member as above; false when any failed (errorNumber tells
  // the first failure). Once only: a group committed or abandoned takes no
  // more members and commits nothing.
  bool commit();
  // Removes every temporary file; no target is touched.
  void abandon();
  int errorNumber() const { return errorNumber_; }
  std::size_t size() const { return members_.size(); }
  // How many members, from the first, the commit went through, each renamed
  // over its target or kept (see Existing): all of them after a commit that
  // succeeded or failed only at a folder's sync, those before the failed
  // rename after one that failed there, none after a failure before the
  // renames.
  std::size_t renamed() const { return renamed_; }
  // Whether the member added as the index-th was dropped by the commit for a
  // target it was not to replace.
  bool kept(std::size_t member) const;

 private:
  struct Member;
  void fail(int errorNumber);

  FolderListings* listings_;
  std::vector<std::unique_ptr<Member>> members_;
  bool finished_ = false;
  int errorNumber_ = 0;
  std::size_t renamed_ = 0;
};

}  // namespace platform
