// Program paths (Windows form, Shift-JIS) mapped to host paths, with each
// component that does not exist as spelled resolved ignoring ASCII case, and
// the lookups that go through that mapping.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

class FolderListings;

// Longest path the program handles (buffers of 260 characters).
constexpr std::size_t kMaxPath = 259;

// Program path -> host path: Shift-JIS to UTF-8, drive dropped, backslashes
// (outside two-byte characters) to slashes, repeated separators collapsed, and
// each component that does not exist as spelled matched ignoring ASCII case
// (the first in byte order of the folder's entries when several match).
//
// Here and in the other file operations that take one, `listings` are the
// run's folder listings: a folder searched ignoring case is then read once per
// run (see FolderListings); null reads it on every lookup. The result is the
// same either way for what the program itself changed since.
std::string toHostPath(std::string_view programPath, FolderListings* listings = nullptr);
// A program path as the user knows it from the host, for the texts shown: still
// Shift-JIS, the drive dropped, backslashes (outside two-byte characters) as
// slashes, repeated separators collapsed; nothing looked up. Relative paths
// stay relative. What is stored in files keeps the program form.
std::string displayPath(std::string_view programPath);
// Host path -> program path: UTF-8 to Shift-JIS, slashes to backslashes. A
// component that is not UTF-8 keeps its bytes as its Shift-JIS name (a name
// made on Windows and unpacked as it was), and toHostPath finds it by them.
std::string fromHostPath(std::string_view hostPath);
// A host path as text for the user: every component that is no UTF-8 but
// reads as Shift-JIS is shown as what it reads as, in UTF-8; the others as
// they are. The path names nothing: it is for printing only.
std::string printableHostPath(std::string_view hostPath);
// The host path of a program path (toHostPath) as text for the user (printableHostPath).
std::string shownHostPath(std::string_view programPath, FolderListings* listings = nullptr);
// For a program path that names no file: the host file it stands for when
// that file's name holds a backslash (made on the host, "a\b.FRM"), which
// program paths read as a separator; nothing when there is none. Such a name
// has no program form at all.
std::optional<std::string> hostFileWithBackslash(std::string_view programPath, FolderListings* listings = nullptr);

// The running program's own path, absolute, in program form; symbolic links are
// not resolved. `argv0` is the first argument of the entry function.
std::string programFilePath(const char* argv0);
// The file of the running program itself, in program form, every symbolic
// link resolved; empty when the system does not tell.
std::string runningProgramFile();

// The folder of the user's configuration files, in program form without a
// closing backslash: $XDG_CONFIG_HOME when it is an absolute path, else
// $HOME/.config; empty when neither is an absolute path.
std::string userConfigDirectory();

// The program path of this run, set once by the entry function from its first
// argument (tests set it to a path of their own); empty until set.
void setProgramPath(std::string_view programPath);
const std::string& programPath();
// The current directory in program form, ending with a backslash.
std::string currentDirectory();
// Full path of a name: relative names against the current directory, '/' as
// '\', "." and ".." components and repeated backslashes collapsed. The result
// may exceed kMaxPath; callers enforce their capacity.
std::string fullPathName(std::string_view name);

bool fileExists(std::string_view path, FolderListings* listings = nullptr);  // a file or a directory

// What tells one state of a file from another: its identity (device and
// inode), size and modification time to the nanosecond. A file rewritten or
// replaced gets another.
struct FileState {
  unsigned long long device = 0;
  unsigned long long inode = 0;
  long long size = 0;
  long long modifiedSeconds = 0;
  long modifiedNanoseconds = 0;
  bool operator==(const FileState&) const = default;
};
// The state of the file a path names (links followed); nothing when it
// cannot be looked at.
std::optional<FileState> fileState(std::string_view path, FolderListings* listings = nullptr);

bool isDirectory(std::string_view path, FolderListings* listings = nullptr);
// The permission bits (0777) of the file a path names, links followed;
// nothing when it cannot be looked at.
std::optional<unsigned> permissionBits(std::string_view path, FolderListings* listings = nullptr);

namespace detail {

// For the file operations' own sources: toHostPath, and what stat says of the
// path it gives: `found` is filled and true returned when the path can be
// looked at.
bool resolveHostPath(std::string_view programPath, std::string& resolved, struct stat& found,
                     FolderListings* listings);
// The folder of a host path ("." for a bare name, "/" for the root's
// entries) and its last component.
std::string hostFolderOf(const std::string& host);
std::string hostNameOf(const std::string& host);

}  // namespace detail

}  // namespace platform
