// Path normalisation of settings values.
#include "config/paths.h"

#include "platform/files.h"
#include "platform/sjis.h"

// Turns folder and file values into paths the program can use, working on text alone without
// looking at the disk. JoinPath does the central work: it puts a base before a relative value,
// limits the length and closes folders with a backslash, and the Make functions are its fixed
// forms.
bool IsAbsolutePath(std::string_view value) {
  return value.size() >= 2 && (value[0] == '\\' || value[1] == ':');
}

// A plain comparison of the last byte would be wrong in Shift-JIS, where a two-byte character may
// end in the backslash's byte.
bool EndsWithBackslash(std::string_view path) {
  return !path.empty() && platform::lastBackslash(path) == path.size() - 1;
}

std::string FolderOf(std::string_view path) {
  const std::size_t slash = platform::lastBackslash(path);
  return slash == std::string_view::npos ? std::string() : std::string(path.substr(0, slash + 1));
}

std::string WithBackslash(std::string folder) {
  if (!EndsWithBackslash(folder)) folder += '\\';
  return folder;
}

std::string JoinPath(std::string_view base, std::string_view value, bool directory) {
  std::string path = IsAbsolutePath(value) ? std::string(value) : std::string(base) + std::string(value);
  if (!directory) return platform::cutText(path, platform::kMaxPath);
  if (path.empty()) return path;
  bool needsBackslash = !EndsWithBackslash(path);
  // The backslash still to be added counts too: 259 characters without one are already too long
  // for a folder.
  if (path.size() + (needsBackslash ? 1 : 0) <= platform::kMaxPath) {
    if (needsBackslash) path += '\\';
    return path;
  }
  // Too long: cut, but keep the directory's closing backslash.
  path = platform::cutText(path, platform::kMaxPath - 1);
  // The cut may happen to end on a backslash, and a second one must not follow it.
  if (!EndsWithBackslash(path)) path += '\\';
  return path;
}

std::string ResolveProfilePath(std::string_view name, std::string_view programDir) {
  if (!name.empty() && name[0] == '+')
    return platform::cutText(std::string(programDir) + std::string(name.substr(1)), platform::kMaxPath);
  return std::string(name);
}

std::string MakeDirPath(std::string_view value, std::string_view programDir) { return JoinPath(programDir, value, true); }

std::string MakeFilePath(std::string_view value, std::string_view programDir) {
  return JoinPath(programDir, value, false);
}

std::string MakePathIn(std::string_view value, std::string_view base) { return JoinPath(base, value, false); }
