// The copy that replaces its target only once the copy is whole.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform {

class FolderListings;

// Copies source over target through a temporary file in the target's folder
// that is renamed over the target: a failed copy leaves the old target as it
// was. Fails when source and target are the same file, and for a source that
// the readers refuse (see BinaryFile). On failure errno tells.
//
// Files written by the copy and by TextWriter:
// - Modes: a new file gets 0666 less the umask; a copy (and a file written
//   with the mode of the file it is made from) no group or other bits its
//   source lacks, so a private source gives a private copy. A replaced file
//   keeps its permission bits (set-id bits dropped).
// - Symbolic links: a target that is a link is replaced by the new file, the
//   file it pointed at is left alone (no planted link writes elsewhere);
//   TextWriter opened with Link::kWriteThrough (the profiles) replaces the
//   file the link finally names instead, atomically beside that file.
// - Temporary files ".NAME.ladder-PID-XXXXXX" beside the target: removed when
//   the write fails, is abandoned, or is ended by SIGINT, SIGTERM or SIGHUP
//   (whose default action then follows). The first write into a folder in a
//   run removes the ones of that pattern left by processes that are gone
//   (killed outright), or older than a day.
// With `listings` (see toHostPath), the new target is in its folder's listing
// at once.
bool copyFile(std::string_view source, std::string_view target, FolderListings* listings = nullptr);

namespace detail {

// For the file operations' own sources: the copy up to its rename. The
// copy's temporary file, whole but not yet synced, open for writing; -1
// (errno tells, no temporary file left) when the copy fails or is refused.
// A new target is no more readable than the source, nor than alsoMode (the
// mode of the file it goes with), when given.
int copyToTemporary(std::string_view source, std::string_view target, FolderListings* listings,
                    std::string& targetHost, std::string& temporaryHost,
                    std::optional<unsigned> alsoMode = std::nullopt);

}  // namespace detail

}  // namespace platform
