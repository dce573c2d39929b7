// The mecha conversion (button 101) and the pieces the motion conversion
// shares with it: L1-to-L2 path mapping, target folders, the copy of one mecha
// file with its overwrite prompt, and thumbnail paths.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/conversionoutcome.h"
#include "platform/commitgroup.h"

class ConversionContext;
class ConversionPrompts;

namespace platform {
class FolderListings;
}

// The command of button 101: choose L1 design files (several where the
// open-file dialog takes them) and copy each, with its thumbnail, to its
// place under the L2 mecha folder.
void RunMechaConversion(ConversionContext& run);

// The L2 mecha path of an L1 mecha path: the run's MechaDir followed by the
// part of source under L1MechaDir (else under L1Dir, else its file name), with
// the file name's extension replaced by ".L2P". Prefixes are matched ignoring
// ASCII case. The result is not cut; CopyMechaFile refuses one that is too
// long.
std::string MechaTargetPath(const ConversionContext& run, std::string_view source);
// The same for motions: L1MotionDir, MotionDir and ".L2M".
std::string MotionTargetPath(const ConversionContext& run, std::string_view source);

// Creates path and every folder above it; true when path is a folder
// afterwards. Failures on the way (existing folders, a drive, rights) are
// passed over; when it is no folder in the end, errno tells the first step
// that failed for a reason of its own (read-only, rights), not the later ones
// that failed for want of it.
bool CreateDirectories(std::string_view path, platform::FolderListings* listings = nullptr);

// The path with "." and ".." components collapsed and '/' taken as '\', the
// drive kept; ".." above the start is dropped from an absolute path and kept
// at the front of a relative one. Two-byte characters are never split.
std::string CollapseDots(std::string_view path);

// Why target cannot be an L2 file of l2Folder, 0 when it can: ENAMETOOLONG
// when it or its thumbnail is longer than kMaxPath, EPERM when it does not
// name a file inside l2Folder (once collapsed). Mechas and motions share
// this rule.
int TargetRefusal(std::string_view target, std::string_view l2Folder);

// Creates the folder target is to be written in: 0, or the error number of
// the step that failed.
int CreateTargetFolder(std::string_view target, platform::FolderListings* listings = nullptr);

// Copies one mecha file and its thumbnail to target after the run's overwrite
// prompt (with copies, into that group, to be told written when it commits;
// without, committed at once): written, kept by the user's "No", cancelled there, refused (a target
// too long, outside the L2 mecha folder or in a folder that cannot be made) or
// failed. A refusal and a failed copy of either file are reported through the
// run's prompts and carried in the outcome (a failed thumbnail with the mecha
// written); a missing thumbnail is not.
class MechaCopies;
ConversionOutcome CopyMechaFile(ConversionContext& run, std::string_view target, std::string_view source,
                                MechaCopies* copies = nullptr);

// The same copy in two steps, for runs that copy several designs at once. The
// first does what depends on the run: the refusals, the folder made and the
// overwrite question; it ends the copy (an outcome) or leaves it to the
// second, which copies the design and its thumbnail and tells prompts of them
// (into copies, or committed at once); it reads nothing of the run but its
// folder listings, so it may run on another thread.
std::optional<ConversionOutcome> PrepareMechaCopy(ConversionContext& run, std::string_view target,
                                                  std::string_view source);
ConversionOutcome FinishMechaCopy(ConversionContext& run, ConversionPrompts& prompts, std::string_view target,
                                  std::string_view source, MechaCopies* copies = nullptr);

// The mecha files (and their thumbnails) one conversion copies, made durable
// together: each is copied into a temporary file beside its target when it is
// added, and commit() syncs them all at once, then renames each over its
// target and syncs each folder once. Every target is its old file or its
// complete new one, across a power cut too. A mecha is told to the run's
// prompts as written only once it is renamed; one the commit could not
// rename is reported as a failed copy.
class MechaCopies {
 public:
  // What is written and failed is told to prompts (by default the run's).
  explicit MechaCopies(ConversionContext& run);
  MechaCopies(ConversionContext& run, ConversionPrompts& prompts);
  MechaCopies(const MechaCopies&) = delete;
  MechaCopies& operator=(const MechaCopies&) = delete;

  // Copies source into a temporary file for target; false (errno tells) when
  // that failed, and the copy is then no member. A new thumbnail is no more
  // readable than the design added before it.
  bool add(std::string_view source, std::string_view target, bool thumbnail);
  // Commits the members (once; nothing can be added after): the outcome of
  // the first that failed, else written.
  ConversionOutcome commit();

 private:
  struct Member {
    std::string target;
    bool thumbnail = false;
  };
  ConversionPrompts& prompts_;
  platform::FolderListings& listings_;
  platform::CommitGroup group_;
  std::vector<Member> members_;
  std::optional<unsigned> designMode_;  // of the design added last
};

// path with the file name's extension replaced by ".BMP" (appended when the
// file name has none).
std::string ThumbnailPath(std::string_view path);

// The rest of path after prefix when path begins with it (ignoring ASCII
// case), else the whole path. An empty prefix never matches.
std::string_view WithoutPrefix(std::string_view path, std::string_view prefix);
