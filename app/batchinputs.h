// What a batch of the command line is given: FILE arguments mapped through the
// links that lead to them, the lists of --files-from, and --all's walk of the
// L1 folders, each real file taken once.
#pragma once

#include <iosfwd>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "config/l1installation.h"

struct ToolsetSettings;

// The source a FILE argument names, as an absolute program path: the argument
// made absolute, or, when that lies outside L1 but its real path (every link
// resolved) lies in the L1 mecha or motion folder or in L1Dir, the file named
// by that folder's own path, so that it keeps its place below it in L2
// however it was reached.
std::string SourceOfArgument(const std::string& argument, const ToolsetSettings& settings, const L1Installation& l1);

// Adds the names of listFile ("-" for standard input) to names, host paths as
// find prints them: one a line (empty lines ignored), or separated by NUL
// bytes when nulSeparated. The error text when the list cannot be read.
std::optional<std::string> ReadFileList(const std::string& listFile, bool nulSeparated, std::istream& standardInput,
                                        std::vector<std::string>& names);

// What --all found below the L1 mecha and motion folders.
struct L1Walk {
  // Designs first, then motions, each kind sorted by host path as bytes.
  std::vector<std::string> files;
  // Folders passed over: a folder reached again through a link, one on a
  // pseudo file system. Shift-JIS.
  std::vector<std::string> notes;
  // A folder that cannot be listed (named, with the system's error): the run
  // cannot know what --all means. Shift-JIS.
  std::optional<std::string> error;
};

// Walks each real folder once: one reached again (through a link, or a link
// to a folder above it) is passed over, the first path in the walk's order
// (depth first, names in byte order) being the one used. Names are matched
// ignoring case.
L1Walk WalkL1Files(const L1Installation& l1);

// The sources of a run in order, each real file once: a file given twice, or
// given by name and found by --all, keeps its first place. Files that cannot
// be looked at (missing ones) are told apart by their full path as spelled.
class BatchSources {
 public:
  void add(const std::string& source);
  const std::vector<std::string>& sources() const { return sources_; }

 private:
  std::vector<std::string> sources_;
  std::set<std::pair<unsigned long long, unsigned long long>> identities_;
  std::set<std::string> unidentified_;
};
