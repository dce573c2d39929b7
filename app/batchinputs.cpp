// The sources a batch is given.
#include "app/batchinputs.h"

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <istream>
#include <map>

#include "config/settings.h"
#include "platform/fileidentity.h"
#include "platform/files.h"
#include "platform/format.h"
#include "platform/sjis.h"
#include "platform/translation.h"

namespace {

// The closing backslash makes a prefix test stop at a whole folder name: "C:\L1" would match
// "C:\L10\A.FSC", "C:\L1\" does not. An empty folder stays empty instead of turning into a root.
std::string withBackslash(std::string folder) {
  if (!folder.empty() && folder.back() != '\\') folder += '\\';
  return folder;
}

// Shift-JIS, as the texts of the messages are; shown through TerminalText.
std::string display(const std::string& programPath) { return platform::displayPath(programPath); }

// One kind of file below one folder, each real folder walked once.
class FolderWalk {
 public:
  FolderWalk(std::string_view extension, L1Walk& walk) : extension_(extension), walk_(walk) {}

  void walkRoot(const std::string& folder) {
    // A folder the settings name that does not exist holds nothing, as it
    // always has; one that exists but cannot be read stops the run.
    if (!platform::isDirectory(folder)) return;
    // walk joins entry names straight onto the folder, so the root must come with its closing
    // backslash.
    walk(folder);
  }

  std::vector<std::string>& files() { return files_; }

 private:
  // Goes depth first. Once walk_.error is set, all levels return without looking further, so the
  // first error is the one reported, and a second FolderWalk on the same L1Walk stops at once.
  void walk(const std::string& folder) {
    if (walk_.error) return;
    if (platform::onPseudoFileSystem(folder)) {
      walk_.notes.push_back(platform::formatText(
          platform::trSjis("passed over %s: a folder of the kernel's pseudo file systems"), display(folder).c_str()));
      return;
    }
    if (const std::optional<platform::FileState> state = platform::fileState(folder)) {
      // Recorded before the entries are walked, so a link inside the folder that leads back to it
      // is found here and the recursion ends. emplace leaves an existing entry alone, so known
      // holds the first path.
      const auto [known, added] = walked_.emplace(std::pair(state->device, state->inode), folder);
      if (!added) {
        // TRANSLATORS: the folder passed over, then the path it was walked by before.
        walk_.notes.push_back(platform::formatText(platform::trSjis("passed over %s: the same folder as %s"),
                                                   display(folder).c_str(), display(known->second).c_str()));
        return;
      }
    }
    const platform::FolderListing listing = platform::listFolder(folder);
    if (listing.error != 0 && !listing.failedEntry.empty()) {
      // TRANSLATORS: a name in the folder, the folder, then the system's reason.
      walk_.error =
          platform::formatText(platform::trSjis("cannot look at %s in the folder %s: %s"), listing.failedEntry.c_str(),
                               display(folder).c_str(), platform::errorText(listing.error).c_str());
      return;
    }
    if (listing.error != 0) {
      walk_.error = platform::formatText(platform::trSjis("cannot list the folder %s: %s"), display(folder).c_str(),
                                         platform::errorText(listing.error).c_str());
      return;
    }
    for (const platform::DirectoryEntry& entry : listing.entries) {
      const std::string path = folder + entry.name;
      if (entry.isDirectory) {
        walk(path + "\\");
      } else if (platform::endsWithIgnoreCase(entry.name, extension_) && entry.name.size() > extension_.size()) {
        // The length test leaves out a file named by the extension alone: "a.fsc" has 5 characters
        // against 4 and is taken, ".FSC" has 4 and is not.
        files_.push_back(path);
      }
      if (walk_.error) return;
    }
  }

  std::string_view extension_;
  L1Walk& walk_;
  std::vector<std::string> files_;
  std::map<std::pair<unsigned long long, unsigned long long>, std::string> walked_;
};

// TRANSLATORS: the list given to --files-from, then the system's reason.
std::string listProblem(const std::string& listFile, const std::string& reason) {
  return platform::formatText(platform::tr("--files-from %s: %s"), listFile.c_str(), reason.c_str());
}

void sortByHostPath(std::vector<std::string>& files) {
  std::vector<std::pair<std::string, std::string>> keyed;
  // std::move is just a cast here: toHostPath reads file before the pair's constructor empties it.
  // The host path is worked out once per file rather than at each comparison.
  for (std::string& file : files) keyed.emplace_back(platform::toHostPath(file), std::move(file));
  std::sort(keyed.begin(), keyed.end());
  files.clear();
  for (auto& [host, file] : keyed) files.push_back(std::move(file));
}

}  // namespace

std::string SourceOfArgument(const std::string& argument, const ToolsetSettings& settings, const L1Installation& l1) {
  const std::string given = platform::fullPathName(platform::fromHostPath(argument));
  // The first folder that matches decides, so the mecha and motion folders stand before L1Dir,
  // which may contain them.
  const std::string folders[] = {l1.L1MechaDir, l1.L1MotionDir, settings.L1Dir};
  // Named inside L1 already: mapped by its name as always, spelling and all.
  for (const std::string& folder : folders) {
    if (!folder.empty() && platform::startsWithIgnoreCase(given, withBackslash(folder))) return given;
  }
  const std::optional<std::string> real = platform::realPath(given);
  if (!real) return given;
  for (const std::string& folder : folders) {
    if (folder.empty()) continue;
    const std::optional<std::string> realFolder = platform::realPath(folder);
    if (!realFolder) continue;
    const std::string prefix = withBackslash(*realFolder);
    // With L1MechaDir "C:\L1\MECHA" linked to "D:\DATA", the real path "D:\DATA\SUB\A.FSC" loses
    // the 8 characters of "D:\DATA\" and becomes "C:\L1\MECHA\SUB\A.FSC".
    if (platform::startsWithIgnoreCase(*real, prefix)) return withBackslash(folder) + real->substr(prefix.size());
  }
  return given;
}

std::optional<std::string> ReadFileList(const std::string& listFile, bool nulSeparated, std::istream& standardInput,
                                        std::vector<std::string>& names) {
  std::ifstream file;
  std::istream* list = &standardInput;
  if (listFile != "-") {
    // A folder opens as a stream that fails at its first read.
    if (platform::isDirectory(platform::fromHostPath(listFile)))
      return listProblem(listFile, platform::systemErrorText(EISDIR));
    // Cleared because a stream need not set errno when it fails to open, and a stale value would
    // name the wrong reason. ENOENT stands in when none was set.
    errno = 0;
    file.open(listFile, std::ios::binary);
    if (!file) return listProblem(listFile, platform::systemErrorText(errno != 0 ? errno : ENOENT));
    list = &file;
  }
  const char separator = nulSeparated ? '\0' : '\n';
  std::string name;
  // A last name without a separator after it is still read.
  while (std::getline(*list, name, separator)) {
    if (!name.empty()) names.push_back(name);
  }
  // Reaching the end sets eofbit and failbit, the normal way out of the loop; badbit tells of a
  // read error. Names read before the error remain in names.
  if (list->bad())
    return platform::formatText(platform::tr("--files-from %s: the list cannot be read"), listFile.c_str());
  return std::nullopt;
}

L1Walk WalkL1Files(const L1Installation& l1) {
  L1Walk walk;
  FolderWalk designs(".FSC", walk);
  designs.walkRoot(l1.L1MechaDir);
  FolderWalk motions(".FRM", walk);
  motions.walkRoot(l1.L1MotionDir);
  // Returns with files still empty, so a partial list cannot pass for the whole.
  if (walk.error) return walk;
  sortByHostPath(designs.files());
  sortByHostPath(motions.files());
  walk.files = std::move(designs.files());
  walk.files.insert(walk.files.end(), motions.files().begin(), motions.files().end());
  return walk;
}

void BatchSources::add(const std::string& source) {
  if (const std::optional<platform::FileState> state = platform::fileState(source)) {
    // Device and inode identify the file, so another hard link to one already added is dropped
    // too.
    if (!identities_.emplace(state->device, state->inode).second) return;
  } else if (!unidentified_.insert(source).second) {
    return;
  }
  sources_.push_back(source);
}
