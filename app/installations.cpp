// Finding the installations of a run of the command line.
#include "app/installations.h"

#include <cerrno>

#include "app/commandline.h"
#include "config/l1installation.h"
#include "config/l2installation.h"
#include "config/paths.h"
#include "config/settings.h"
#include "platform/fileidentity.h"
#include "platform/files.h"
#include "platform/format.h"
#include "platform/sjis.h"
#include "platform/translation.h"

namespace {

constexpr const char* kSettingsFileName = kL2SettingsFileName;
constexpr const char* kL1Marker = "PIK.EXE";
constexpr const char* kL1SettingsFileName = "VIREV1.INI";

std::string hostPath(const std::string& programPath) { return platform::toHostPath(programPath); }

std::string nameOf(const std::string& path) {
  const std::size_t slash = platform::lastBackslash(path);
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The folder an argument names, or the folder of the settings file it names.
std::optional<std::string> folderOfArgument(const std::string& option, const std::string& argument,
                                            const char* settingsFile, const char* kind, std::string& folder) {
  // TRANSLATORS: the installation's kind ("KIRO-L2"), then its option ("--l2").
  if (argument.empty())
    return platform::formatText(platform::tr("no %s installation: %s is empty"), kind, option.c_str());
  const std::string path = ProgramPathOfArgument(argument);
  if (platform::isDirectory(path) || !platform::fileExists(path)) {
    folder = WithBackslash(path);
    return std::nullopt;
  }
  if (!platform::equalsIgnoreCase(nameOf(path), settingsFile)) {
    // TRANSLATORS: the installation's kind ("KIRO-L2"), the argument given, then the installation's settings file.
    return platform::formatText(platform::tr("no %s installation: %s is neither a folder nor its %s"), kind,
                                argument.c_str(), settingsFile);
  }
  folder = FolderOf(path);
  return std::nullopt;
}

std::string notAFolder(const std::string& folder) {
  return platform::formatText(platform::tr("no KIRO-L1 installation: %s is no folder"), hostPath(folder).c_str());
}

bool sameFolder(const std::string& a, const std::string& b) {
  const std::optional<platform::FileState> stateA = platform::fileState(a);
  const std::optional<platform::FileState> stateB = platform::fileState(b);
  if (stateA && stateB) return stateA->device == stateB->device && stateA->inode == stateB->inode;
  return platform::equalsIgnoreCase(a, b);
}

}  // namespace

std::optional<std::string> UnreadableL2Folder(const std::string& folder, bool withHint) {
  const int error = L2SettingsError(folder);
  if (error == 0 || error == ENOENT || error == EISDIR) return std::nullopt;
  // TRANSLATORS: the folder, then the system's text of the error.
  const char* format = withHint ? platform::tr("no KIRO-L2 installation: the folder %s cannot be read: %s (give --l2 DIR)")
                                : platform::tr("no KIRO-L2 installation: the folder %s cannot be read: %s");
  return platform::formatText(format, hostPath(folder).c_str(), platform::systemErrorText(error).c_str());
}

std::optional<std::string> L2FolderOfArgument(const std::string& argument, std::string& folder) {
  return folderOfArgument("--l2", argument, kSettingsFileName, "KIRO-L2", folder);
}

std::optional<std::string> L1FolderOfArgument(const std::string& argument, std::string& folder) {
  if (std::optional<std::string> problem = folderOfArgument("--l1", argument, kL1SettingsFileName, "KIRO-L1", folder))
    return problem;
  if (!platform::isDirectory(folder)) return notAFolder(folder);
  if (platform::fileExists(folder + kL1Marker) || platform::fileExists(folder + kL1SettingsFileName) ||
      platform::isDirectory(ReadL1Installation(folder).L1MechaDir))
    return std::nullopt;
  // TRANSLATORS: the folder, then the two files one of which an L1 installation holds.
  return platform::formatText(platform::tr("no KIRO-L1 installation: %s holds neither %s nor %s"),
                              hostPath(folder).c_str(), kL1Marker, kL1SettingsFileName);
}

std::optional<std::string> SetUpInstallations(const std::optional<std::string>& l2Dir,
                                              const std::optional<std::string>& l1Dir, bool needL1,
                                              Installations& found) {
  // The installed program's remembered folder, else the one beside the
  // program; another installation is read as if the program stood in it.
  std::optional<std::string> named;
  if (l2Dir) {
    std::string folder;
    if (std::optional<std::string> problem = L2FolderOfArgument(*l2Dir, folder)) return problem;
    named = folder;
  }
  const L2Dir l2 = FindL2Dir(named);
  if (l2.source == L2DirSource::kUnknown) {
    if (!l2.remembered.empty()) {
      if (std::optional<std::string> unreadable = UnreadableL2Folder(l2.remembered, true)) return unreadable;
      // TRANSLATORS: the folder the installed program remembers, then the file it lacks.
      return platform::formatText(
          platform::tr("no KIRO-L2 installation: the remembered folder %s holds no %s (give --l2 DIR)"),
          hostPath(l2.remembered).c_str(), kSettingsFileName);
    }
    if (const std::string why = NoRememberedL2FileReason(); !why.empty())
      return platform::formatText(platform::tr("no KIRO-L2 installation is remembered: %s (give --l2 DIR)"),
                                  why.c_str());
    // TRANSLATORS: the file where the installed program remembers its folder.
    return platform::formatText(platform::tr("no KIRO-L2 installation is remembered in %s (give --l2 DIR)"),
                                hostPath(RememberedL2File()).c_str());
  }
  if (l2.source != L2DirSource::kProgramFolder) UseL2Dir(l2.folder);
  const std::string settingsFile = FolderOf(platform::programPath()) + kSettingsFileName;
  if (!platform::fileExists(settingsFile) || platform::isDirectory(settingsFile)) {
    if (std::optional<std::string> unreadable = UnreadableL2Folder(FolderOf(platform::programPath()), true))
      return unreadable;
    return platform::formatText(platform::tr("no KIRO-L2 installation: %s does not exist (give --l2 DIR)"),
                                hostPath(settingsFile).c_str());
  }
  found.settings = LoadToolsetSettings();
  if (!needL1) return std::nullopt;

  ToolsetSettings& settings = found.settings;
  std::string folder;
  if (l1Dir) {
    if (std::optional<std::string> problem = L1FolderOfArgument(*l1Dir, folder)) return problem;
  } else if (!settings.L1Dir.empty()) {
    folder = WithBackslash(IsAbsolutePath(settings.L1Dir) ? settings.L1Dir : platform::fullPathName(settings.L1Dir));
  } else {
    // As the dialog's first start: a VIREV1 folder beside the L2 installation.
    std::string l2 = FolderOf(platform::programPath());
    l2.pop_back();
    folder = FolderOf(l2) + "VIREV1\\";
    if (!platform::fileExists(folder + kL1Marker))
      return platform::formatText(platform::tr("no KIRO-L1 installation: L1Dir is not set in %s (give --l1 DIR)"),
                                  hostPath(settingsFile).c_str());
  }
  if (!platform::isDirectory(folder)) return notAFolder(folder);
  if (folder.size() > platform::kMaxPath)
    return platform::formatText(platform::tr("no KIRO-L1 installation: the path of %s is too long"),
                                hostPath(folder).c_str());
  // Designs and motions would be written over their own sources.
  if (sameFolder(folder, FolderOf(platform::programPath())))
    return platform::formatText(platform::tr("the KIRO-L1 and KIRO-L2 installations are one folder, %s"),
                                hostPath(folder).c_str());

  // Held for this run only: rezir2.ini is never written by the command line.
  settings.L1Dir = folder;
  found.l1 = ReadL1Installation(folder);
  return std::nullopt;
}
