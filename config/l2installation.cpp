// Finding the L2 installation and remembering the installed program's.
#include "config/l2installation.h"

#include <cerrno>
#include <cstdlib>

#include "config/paths.h"
#include "platform/files.h"
#include "platform/format.h"
#include "platform/profile.h"
#include "platform/sjis.h"
#include "platform/translation.h"

// The marker's path relative to the installed program's folder (host form),
// given by the build from its installation folders.
#ifndef LADDER_INSTALL_MARKER
#define LADDER_INSTALL_MARKER "../share/ladder/installed"
#endif

namespace {

// Decides which folder a run takes as its L2 installation, and keeps the installed program's
// choice in a small file of the user's. FindL2Dir tries its sources in a fixed order and only
// returns an answer; UseL2Dir is the step that changes the program path to match. RememberL2Dir
// and RememberedL2Dir write and read the same key, so section, key and path form must agree
// between them. Folders are handled in program form with backslashes, and the stored value alone
// is in host form.
constexpr const char* kRememberedSection = "ladder";
constexpr const char* kRememberedKey = "L2Dir";
// Longer than any path the program takes, so that a longer value is seen
// whole and refused rather than cut into another folder.
constexpr std::size_t kRememberedCapacity = 4 * platform::kMaxPath;

// The marker is looked for relative to the folder of program: with the default, a program in a bin
// folder needs share\ladder\installed beside that bin. A folder with the marker's name does not
// count.
bool hasMarker(std::string_view program) {
  if (program.empty()) return false;
  const std::string marker = platform::fullPathName(FolderOf(program) + platform::fromHostPath(LADDER_INSTALL_MARKER));
  return platform::fileExists(marker) && !platform::isDirectory(marker);
}

}  // namespace

bool HoldsL2Settings(std::string_view folder) {
  const std::string file = WithBackslash(std::string(folder)) + kL2SettingsFileName;
  return platform::fileExists(file) && !platform::isDirectory(file);
}

int L2SettingsError(std::string_view folder) {
  if (HoldsL2Settings(folder)) return 0;
  const std::string file = WithBackslash(std::string(folder)) + kL2SettingsFileName;
  if (platform::isDirectory(file)) return EISDIR;
  // The lookup does not tell why it found nothing: opening the file does.
  errno = 0;
  platform::BinaryFile in;
  // The file may have appeared since the first look, in which case there is no error left to
  // report.
  if (in.open(file)) return 0;
  return errno != 0 ? errno : ENOENT;
}

bool IsInstalledProgram() { return hasMarker(platform::programPath()) || hasMarker(platform::runningProgramFile()); }

std::string RememberedL2File() {
  const std::string config = platform::userConfigDirectory();
  return config.empty() ? std::string() : config + "\\ladder\\ladder.ini";
}

std::string NoRememberedL2FileReason() {
  if (!platform::userConfigDirectory().empty()) return {};
  const char* home = std::getenv("HOME");
  if (home == nullptr || *home == '\0') return platform::tr("HOME is not set");
  return platform::formatText(platform::tr("HOME is not an absolute path (%s)"), home);
}

std::optional<std::string> RememberedL2Dir() {
  const std::string file = RememberedL2File();
  if (file.empty()) return std::nullopt;
  const platform::ProfileSnapshot remembered(file, platform::ProfileSnapshot::ByteOrderMark::kSkipped);
  const std::string host = remembered.getString(kRememberedSection, kRememberedKey, "", kRememberedCapacity);
  // A relative host path would depend on the current folder, so it counts as nothing remembered.
  if (host.empty() || host.front() != '/' || host.size() >= kRememberedCapacity) return std::nullopt;
  const std::string folder = WithBackslash(platform::fullPathName(platform::fromHostPath(host)));
  // The limit is checked on the finished program form, closing backslash included, because that is
  // the text the callers use.
  if (folder.size() > platform::kMaxPath) return std::nullopt;
  return folder;
}

int RememberL2Dir(std::string_view folder) {
  const std::string config = platform::userConfigDirectory();
  if (config.empty()) return ENOENT;
  // The configuration folder is the user's own: made private when missing.
  if (!platform::isDirectory(config)) platform::createDirectory(config, 0700);
  // The outer folder has to come first, as this one is made inside it. A failure of either
  // creation is not reported here; it shows when the file is opened.
  if (!platform::isDirectory(config + "\\ladder")) platform::createDirectory(config + "\\ladder");
  const std::string file = RememberedL2File();

  std::string host = platform::toHostPath(folder);
  // "/home/u/l2/" is stored as "/home/u/l2", and RememberedL2Dir adds the closing backslash again.
  // The root "/" keeps its only character.
  if (host.size() > 1 && host.back() == '/') host.pop_back();
  platform::TextWriter writer;
  errno = 0;
  if (!writer.open(file, platform::TextWriter::Link::kWriteThrough)) {
    // The writer's own error goes first, then errno, then EIO, so that a failed open cannot return
    // 0 and pass for success.
    if (writer.errorNumber() != 0) return writer.errorNumber();
    return errno != 0 ? errno : EIO;
  }
  writer.writeBytes("[" + std::string(kRememberedSection) + "]\n" + kRememberedKey + "=" + host + "\n");
  if (!writer.commit()) return writer.errorNumber() != 0 ? writer.errorNumber() : EIO;
  return 0;
}

L2Dir FindL2Dir(const std::optional<std::string>& named) {
  L2Dir found;
  if (named) {
    found.source = L2DirSource::kNamed;
    found.folder = WithBackslash(*named);
    return found;
  }
  const std::string own = FolderOf(platform::programPath());
  // A program that was not installed takes its own folder even without a settings file there; just
  // the installed one goes on to the remembered folder.
  if (HoldsL2Settings(own) || !IsInstalledProgram()) {
    found.source = L2DirSource::kProgramFolder;
    found.folder = own;
    return found;
  }
  if (const std::optional<std::string> remembered = RememberedL2Dir()) {
    if (HoldsL2Settings(*remembered)) {
      found.source = L2DirSource::kRemembered;
      found.folder = *remembered;
      return found;
    }
    // The source stays kUnknown and folder stays empty; the stale path is handed back separately
    // so that the caller can still name it.
    found.remembered = *remembered;
  }
  return found;
}

// Just the folder part is replaced: \bin\tool with the folder \l2 becomes \l2\tool. FindL2Dir
// judges by the program path, so it has to run before this call to see where the program was
// started.
void UseL2Dir(std::string_view folder) {
  const std::string& program = platform::programPath();
  const std::size_t slash = platform::lastBackslash(program);
  const std::string name = slash == std::string::npos ? program : program.substr(slash + 1);
  platform::setProgramPath(WithBackslash(std::string(folder)) + name);
}
