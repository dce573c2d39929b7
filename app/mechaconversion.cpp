// The mecha conversion and the L1-to-L2 path mapping.
#include "app/mechaconversion.h"

#include <cerrno>

#include "app/appstate.h"
#include "app/chooser.h"
#include "platform/format.h"
#include "app/ladderapp.h"
#include "app/progress.h"
#include "config/l1installation.h"
#include "config/paths.h"
#include "config/settings.h"
#include "platform/files.h"
#include "platform/sjis.h"

namespace {

bool hasPrefix(std::string_view path, std::string_view prefix) {
  return !prefix.empty() && platform::startsWithIgnoreCase(path, prefix);
}

// The start of the file name: after the last backslash (never a trail byte).
std::size_t fileNameStart(std::string_view path) {
  const std::size_t slash = platform::lastBackslash(path);
  return slash == std::string_view::npos ? 0 : slash + 1;
}

// path with the file name's extension (from its last "." on) replaced by
// extension, or extension appended; folders are never searched for the ".".
std::string replaceExtension(std::string_view path, std::string_view extension) {
  const std::size_t nameStart = fileNameStart(path);
  const std::size_t dot = platform::findLast(path.substr(nameStart), '.');
  std::string result(dot == std::string_view::npos ? path : path.substr(0, nameStart + dot));
  result += extension;
  return result;
}

std::string targetPath(std::string_view source, std::string_view l1Folder, std::string_view l2Folder,
                       std::string_view extension) {
  std::string_view relative;
  if (hasPrefix(source, l1Folder)) {
    relative = source.substr(l1Folder.size());
  } else if (hasPrefix(source, toolsetSettings().L1Dir)) {
    relative = source.substr(toolsetSettings().L1Dir.size());
  } else if (platform::lastBackslash(source) != std::string_view::npos) {
    relative = source.substr(fileNameStart(source));
  } else if (source.size() >= 2 && source[1] == ':') {
    relative = source.substr(2);
  } else {
    relative = source;
  }
  std::string target(l2Folder);
  target += relative;
  return replaceExtension(target, extension);
}

void reportCopyFailure(std::string_view target, int errorNumber) {
  const std::string text = platform::formatText(platform::sjis("メカ %s のコピーに失敗しました : %s"),
                                                platform::displayPath(target).c_str(),
                                                platform::errorText(errorNumber).c_str());
  platform::messageBox(DialogOwner(), text, kApplicationName, platform::kMbOk | platform::kMbIconExclamation);
}

}  // namespace

void RunMechaConversion() {
  std::string source;
  const int chosen = ChooseFile(MainFrameWindow(), source, platform::kOfnFileMustExist | platform::kOfnHideReadOnly,
                                platform::sjis("KIRO-L1 メカ(*.FSC)|*.FSC|"), {}, l1Installation().L1MechaDir, "FSC",
                                platform::sjis("コンバートするメカデザインファイルを指定してください"));
  if (chosen != kChooserChosen) return;

  OpenProgressDialog();
  CopyMechaFile(MechaTargetPath(source), source);
  CloseProgressDialog();
}

std::string MechaTargetPath(std::string_view source) {
  return targetPath(source, l1Installation().L1MechaDir, toolsetSettings().MechaDir, ".L2P");
}

std::string MotionTargetPath(std::string_view source) {
  return targetPath(source, l1Installation().L1MotionDir, toolsetSettings().MotionDir, ".L2M");
}

std::string ThumbnailPath(std::string_view path) { return replaceExtension(path, ".BMP"); }

std::string_view WithoutPrefix(std::string_view path, std::string_view prefix) {
  return hasPrefix(path, prefix) ? path.substr(prefix.size()) : path;
}

bool CreateDirectories(std::string_view path) {
  if (EndsWithBackslash(path)) path.remove_suffix(1);
  for (std::size_t i = 0; i < path.size(); ++i) {
    if (platform::isLeadByte(path[i])) {
      ++i;  // its trail byte may be a backslash
      continue;
    }
    if (path[i] == '\\' && i > 0) platform::createDirectory(path.substr(0, i));
  }
  platform::createDirectory(path);
  return platform::isDirectory(path);
}

int CopyMechaFile(std::string_view target, std::string_view source) {
  SetProgressLine(kStatusLineId, platform::sjis("メカファイルのコンバート中"));
  SetProgressLine(kTargetLineId, platform::displayPath(WithoutPrefix(target, toolsetSettings().MechaDir)));
  SetProgressLine(kSourceLineId, platform::displayPath(WithoutPrefix(source, l1Installation().L1MechaDir)));

  // A target (or its thumbnail) longer than a path may be cannot be written
  // faithfully: rather than cut it into some other name, the file is refused
  // with the same message as a failed copy.
  const std::string targetThumbnail = ThumbnailPath(target);
  if (target.size() > platform::kMaxPath || targetThumbnail.size() > platform::kMaxPath) {
    reportCopyFailure(target, ENAMETOOLONG);
    return 1;
  }

  const std::size_t slash = platform::lastBackslash(target);
  if (slash != std::string_view::npos) CreateDirectories(target.substr(0, slash));

  if (platform::fileExists(target)) {
    const std::string question =
        platform::formatText(platform::sjis("メカ %s はすでに存在します。上書きしますか?"),
                             platform::displayPath(target).c_str());
    const int answer = platform::messageBox(DialogOwner(), question, kApplicationName, platform::kMbYesNoCancel);
    if (answer == platform::kIdNo) return 1;
    if (answer != platform::kIdYes) return 0;
  }

  // The copy replaces the target only once it is complete, so a failure
  // leaves an existing L2 file as it was; its thumbnail is then left alone
  // too, keeping the pair together.
  if (!platform::copyFile(source, target)) {
    const int errorNumber = errno;
    reportCopyFailure(target, errorNumber);
    return 1;
  }
  // A missing thumbnail is no error; one that is there but could not be
  // copied is reported like the mecha (the old L2 thumbnail stays whole).
  const std::string sourceThumbnail = ThumbnailPath(source);
  if (!platform::copyFile(sourceThumbnail, targetThumbnail)) {
    const int errorNumber = errno;
    if (platform::fileExists(sourceThumbnail)) reportCopyFailure(targetThumbnail, errorNumber);
  }
  return 1;
}
