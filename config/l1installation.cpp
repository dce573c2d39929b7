// Locating the L1 installation and reading its settings file.
#include "config/l1installation.h"

#include <cerrno>

#include "config/paths.h"
#include "config/profilesection.h"
#include "config/settings.h"
#include "platform/files.h"
#include "platform/sjis.h"
#include "platform/translation.h"
#include "platform/ui.h"

namespace {

// The L1 chooser program marks a folder as an L1 installation.
constexpr const char* kL1Marker = "PIK.EXE";
constexpr const char* kL1SettingsFile = "VIREV1.INI";
constexpr const char* kL1Section = "KIRO-L1";

// First run: a VIREV1 folder beside the program's folder, else the parent of
// the program's folder; ends with a backslash.
std::string guessL1Dir() {
  const std::string& program = platform::programPath();
  std::size_t slash = platform::lastBackslash(program);
  std::string folder = slash == std::string::npos ? std::string() : program.substr(0, slash);
  std::size_t parentSlash = platform::lastBackslash(folder);
  std::string parent = parentSlash == std::string::npos ? folder : folder.substr(0, parentSlash);
  std::string guess = parent + "\\VIREV1";
  if (!platform::isDirectory(guess)) guess = parent;
  return platform::cutText(guess + "\\", platform::kMaxPath);
}

// Asks for the L1 settings file; the folder it is in, without the closing
// backslash, or false when the user cancelled.
bool askForL1Dir(const std::string& initialDir, std::string& folder) {
  platform::TOpenSaveDialog::TData data;
  data.Flags = platform::kOfnHideReadOnly;
  data.Filter = platform::trSjis("Settings files(*.INI)|*.INI|");
  data.InitialDir = initialDir;
  data.FileName = kL1SettingsFile;
  data.Title = platform::trSjis("Choose VIREV1.INI in the folder where KIRO-L1 is installed");
  platform::TFileOpenDialog dialog(nullptr, data);
  if (dialog.Execute() != platform::kIdOk) return false;
  std::size_t slash = platform::lastBackslash(data.FileName);
  folder = slash == std::string::npos ? std::string() : data.FileName.substr(0, slash);
  return true;
}

}  // namespace

std::string MakeL1DirPath(std::string_view value, std::string_view l1Dir) { return JoinPath(l1Dir, value, true); }

L1Installation ReadL1Installation(std::string_view l1Dir) {
  L1Installation installation;
  ProfileSection l1Settings(std::string(l1Dir) + kL1SettingsFile, kL1Section);
  installation.L1MechaDir = MakeL1DirPath(l1Settings.ReadString("MechaDir", "mecha"), l1Dir);
  installation.L1MotionDir = MakeL1DirPath(l1Settings.ReadString("MotionDir", "motion"), l1Dir);
  return installation;
}

bool LocateL1Installation(ToolsetSettings& settings, L1Installation& installation) {
  std::string candidate = settings.L1Dir;
  if (candidate.empty()) candidate = guessL1Dir();
  if (!platform::fileExists(candidate + kL1Marker) && !askForL1Dir(candidate, candidate)) return false;

  // A relative folder is where the marker was looked for: against the current
  // directory. Put after the stored L1Dir instead, a relative L1Dir that is
  // itself stored would grow by its own length at every start.
  if (!IsAbsolutePath(candidate)) candidate = platform::cutText(platform::fullPathName(candidate), platform::kMaxPath);
  std::string located = MakeL1DirPath(candidate, settings.L1Dir);
  int saveError = 0;
  if (!platform::equalsIgnoreCase(located, settings.L1Dir)) {
    settings.L1Dir = located;
    errno = 0;
    if (!SaveL1Dir(settings)) saveError = errno != 0 ? errno : EIO;
  }

  installation = ReadL1Installation(settings.L1Dir);
  installation.settingsSaveError = saveError;
  return true;
}
