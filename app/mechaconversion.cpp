// The mecha conversion and the L1-to-L2 path mapping.
#include "app/mechaconversion.h"

#include <cerrno>
#include <optional>
#include <string>
#include <vector>

#include "app/appstate.h"
#include "app/chooser.h"
#include "app/conversioncontext.h"
#include "app/conversionprompts.h"
#include "app/l2lock.h"
#include "app/manyfiles.h"
#include "platform/format.h"
#include "app/ladderapp.h"
#include "app/progress.h"
#include "app/statusline.h"
#include "config/paths.h"
#include "platform/files.h"
#include "platform/commitgroup.h"
#include "platform/sjis.h"
#include "platform/translation.h"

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

std::string targetPath(std::string_view named, std::string_view l1Dir, std::string_view l1Folder,
                       std::string_view l2Folder, std::string_view extension) {
  // "..\" in a chosen or named path must not carry the target out of the L2
  // folder: the path is mapped as it finally names its file.
  const std::string collapsed = CollapseDots(named);
  const std::string_view source = collapsed;
  std::string_view relative;
  if (hasPrefix(source, l1Folder)) {
    relative = source.substr(l1Folder.size());
  } else if (hasPrefix(source, l1Dir)) {
    relative = source.substr(l1Dir.size());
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

// Whether a collapsed path still has a ".." component (leading ones of a
// relative path).
bool climbsOut(std::string_view path) {
  std::size_t begin = 0;
  for (std::size_t i = 0; i <= path.size(); ++i) {
    if (i < path.size() && platform::isLeadByte(path[i]) && i + 1 < path.size()) {
      ++i;
      continue;
    }
    if (i == path.size() || path[i] == '\\') {
      if (path.substr(begin, i - begin) == "..") return true;
      begin = i + 1;
    }
  }
  return false;
}

// Tells the user of a failed copy; the outcome says the same.
ConversionOutcome reportCopyFailure(ConversionPrompts& prompts, std::string_view target, int errorNumber,
                                    ConversionResult result) {
  const std::string text = platform::formatText(platform::trSjis("Could not copy mecha %s : %s"),
                                                platform::displayPath(target).c_str(),
                                                platform::errorText(errorNumber).c_str());
  prompts.reportFailure(text);
  return {result, text, errorNumber};
}

}  // namespace

void RunMechaConversion(ConversionContext& run) {
  std::vector<std::string> sources;
  const int chosen = ChooseFiles({.owner = MainFrameWindow(),
                                  .flags = platform::kOfnFileMustExist | platform::kOfnHideReadOnly,
                                  .filter = platform::trSjis("KIRO-L1 mechas(*.FSC)|*.FSC|"),
                                  .initialDirectory = run.l1().L1MechaDir,
                                  .extension = "FSC",
                                  .prompt = platform::trSjis("Choose the mecha design file to convert")},
                                 sources);
  if (chosen != kChooserChosen) return;
  ConvertManyFiles(run, sources, ManyFilesKind::kDesigns);
}

std::string MechaTargetPath(const ConversionContext& run, std::string_view source) {
  return targetPath(source, run.settings().L1Dir, run.l1().L1MechaDir, run.settings().MechaDir, ".L2P");
}

std::string MotionTargetPath(const ConversionContext& run, std::string_view source) {
  return targetPath(source, run.settings().L1Dir, run.l1().L1MotionDir, run.settings().MotionDir, ".L2M");
}

std::string ThumbnailPath(std::string_view path) { return replaceExtension(path, ".BMP"); }

std::string CollapseDots(std::string_view path) {
  std::string result;
  if (path.size() >= 2 && path[1] == ':' && !platform::isLeadByte(path[0])) {
    result = std::string(path.substr(0, 2));
    path.remove_prefix(2);
  }
  const bool absolute = !path.empty() && (path[0] == '\\' || path[0] == '/');
  std::vector<std::string> kept;
  std::string current;
  bool endsAtFolder = false;  // "a\", "a\." and "a\.." all name a folder
  const auto flush = [&]() {
    if (current == "." || current == "..") endsAtFolder = true;
    if (current == "..") {
      if (!kept.empty() && kept.back() != "..") {
        kept.pop_back();
      } else if (!absolute) {
        kept.push_back(current);
      }
    } else if (!current.empty() && current != ".") {
      kept.push_back(current);
    }
    current.clear();
  };
  for (std::size_t i = 0; i < path.size(); ++i) {
    if (path[i] == '\\' || path[i] == '/') {
      flush();
      endsAtFolder = true;
      continue;
    }
    endsAtFolder = false;
    current.push_back(path[i]);
    if (platform::isLeadByte(path[i]) && i + 1 < path.size()) current.push_back(path[++i]);
  }
  flush();
  if (absolute) result += '\\';
  for (std::size_t k = 0; k < kept.size(); ++k) {
    if (k > 0) result += '\\';
    result += kept[k];
  }
  if (endsAtFolder && !kept.empty()) result += '\\';
  return result;
}

int TargetRefusal(std::string_view target, std::string_view l2Folder) {
  if (target.size() > platform::kMaxPath || ThumbnailPath(target).size() > platform::kMaxPath) return ENAMETOOLONG;
  const std::string collapsed = CollapseDots(target);
  if (climbsOut(collapsed)) return EPERM;
  if (l2Folder.empty()) return 0;
  std::string folder = CollapseDots(l2Folder);
  if (!EndsWithBackslash(folder)) folder += '\\';
  if (!platform::startsWithIgnoreCase(collapsed, folder) || collapsed.size() == folder.size()) return EPERM;
  return 0;
}

int CreateTargetFolder(std::string_view target, platform::FolderListings* listings) {
  const std::size_t slash = platform::lastBackslash(target);
  if (slash == std::string_view::npos) return 0;
  const std::string_view folder = target.substr(0, slash);
  // The root of a drive or of the file system is always there.
  if (folder.empty() || (folder.size() == 2 && folder[1] == ':')) return 0;
  return CreateDirectories(folder, listings) ? 0 : errno;
}

std::string_view WithoutPrefix(std::string_view path, std::string_view prefix) {
  return hasPrefix(path, prefix) ? path.substr(prefix.size()) : path;
}

bool CreateDirectories(std::string_view path, platform::FolderListings* listings) {
  if (EndsWithBackslash(path)) path.remove_suffix(1);
  // The step that failed is the one to report: a folder that is there (EEXIST)
  // or one whose parent could not be made (ENOENT, also for a drive) is no news.
  int firstError = 0;
  const auto create = [&](std::string_view folder) {
    if (platform::createDirectory(folder, 0777, listings)) return;
    if (errno != EEXIST && errno != ENOENT && firstError == 0) firstError = errno;
  };
  for (std::size_t i = 0; i < path.size(); ++i) {
    if (platform::isLeadByte(path[i])) {
      ++i;  // its trail byte may be a backslash
      continue;
    }
    if (path[i] == '\\' && i > 0) create(path.substr(0, i));
  }
  create(path);
  if (platform::isDirectory(path, listings)) return true;
  errno = firstError != 0 ? firstError : (platform::fileExists(path, listings) ? ENOTDIR : ENOENT);
  return false;
}

std::optional<ConversionOutcome> PrepareMechaCopy(ConversionContext& run, std::string_view target,
                                                  std::string_view source) {
  SetProgressLine(kStatusLineId, platform::trSjis("Converting the mecha files"));
  SetProgressLine(kTargetLineId, platform::displayPath(WithoutPrefix(target, run.settings().MechaDir)));
  SetProgressLine(kSourceLineId, platform::displayPath(WithoutPrefix(source, run.l1().L1MechaDir)));

  // A target (or its thumbnail) longer than a path may be cannot be written
  // faithfully, and one outside the L2 mecha folder not at all: rather than
  // cut it into some other name or write elsewhere, the file is refused with
  // the same message as a failed copy. So is one whose folder cannot be made.
  if (const int refusal = TargetRefusal(target, run.settings().MechaDir); refusal != 0) {
    return reportCopyFailure(run.prompts(), target, refusal, ConversionResult::kRefused);
  }
  if (const int folderError = CreateTargetFolder(target, &run.listings()); folderError != 0) {
    return reportCopyFailure(run.prompts(), target, folderError, ConversionResult::kRefused);
  }

  if (platform::fileExists(target, &run.listings())) {
    const std::string question =
        platform::formatText(platform::trSjis("Mecha %s already exists. Overwrite it?"),
                             platform::displayPath(target).c_str());
    const int answer = run.prompts().askOverwrite(ConvertedFile::kMecha, target, question);
    if (answer == platform::kIdNo) return ConversionOutcome{ConversionResult::kKept, {}, 0};
    if (answer != platform::kIdYes) return ConversionOutcome{ConversionResult::kCancelled, {}, 0};
  }
  return std::nullopt;
}

ConversionOutcome FinishMechaCopy(ConversionContext& run, ConversionPrompts& prompts, std::string_view target,
                                  std::string_view source, MechaCopies* copies) {
  // Copied alone, the design and its thumbnail still go to the disk together.
  std::optional<MechaCopies> own;
  if (copies == nullptr) copies = &own.emplace(run, prompts);
  const std::string targetThumbnail = ThumbnailPath(target);

  // The copy replaces the target only once it is complete, so a failure
  // leaves an existing L2 file as it was; its thumbnail is then left alone
  // too, keeping the pair together.
  if (!copies->add(source, target, false)) {
    const int errorNumber = errno;
    return reportCopyFailure(prompts, target, errorNumber, ConversionResult::kFailed);
  }
  // A missing thumbnail is no error; one that is there but could not be
  // copied is reported like the mecha (the old L2 thumbnail stays whole).
  ConversionOutcome outcome;
  const std::string sourceThumbnail = ThumbnailPath(source);
  if (!copies->add(sourceThumbnail, targetThumbnail, true)) {
    const int errorNumber = errno;
    if (platform::fileExists(sourceThumbnail, &run.listings())) {
      outcome = reportCopyFailure(prompts, targetThumbnail, errorNumber, ConversionResult::kWritten);
    }
  }
  if (!own) return outcome;
  ConversionOutcome committed = own->commit();
  const bool ended = committed.result == ConversionResult::kFailed || committed.result == ConversionResult::kKept;
  return ended ? committed : outcome;
}

ConversionOutcome CopyMechaFile(ConversionContext& run, std::string_view target, std::string_view source,
                                MechaCopies* copies) {
  if (std::optional<ConversionOutcome> ended = PrepareMechaCopy(run, target, source)) return *ended;
  return FinishMechaCopy(run, run.prompts(), target, source, copies);
}

MechaCopies::MechaCopies(ConversionContext& run) : MechaCopies(run, run.prompts()) {}

MechaCopies::MechaCopies(ConversionContext& run, ConversionPrompts& prompts)
    : prompts_(prompts), listings_(run.listings()), group_(&run.listings()) {}

bool MechaCopies::add(std::string_view source, std::string_view target, bool thumbnail) {
  using Existing = platform::CommitGroup::Existing;
  const Existing existing = thumbnail                           ? Existing::kKeepWithPrevious
                            : prompts_.keepsEveryExistingFile() ? Existing::kKeep
                                                                : Existing::kReplace;
  // A thumbnail goes with its design: no more readable than it either.
  if (!thumbnail) designMode_ = platform::permissionBits(source, &listings_);
  const std::optional<unsigned> alsoMode = thumbnail ? designMode_ : std::nullopt;
  if (!group_.copy(source, target, platform::CommitGroup::FailedCopy::kLeftOut, existing, alsoMode)) return false;
  members_.push_back({std::string(target), thumbnail});
  return true;
}

ConversionOutcome MechaCopies::commit() {
  if (members_.empty()) return {};
  group_.commit();
  // Every member from the first the commit could not rename is as it was;
  // that first one is what the user is told of, as one failed copy would be.
  // A mecha that another program wrote meanwhile is kept, with its thumbnail.
  ConversionOutcome outcome;
  for (std::size_t i = 0; i < members_.size() && i < group_.renamed(); ++i) {
    if (members_[i].thumbnail) continue;
    if (group_.kept(i)) {
      prompts_.keptExisting(ConvertedFile::kMecha, members_[i].target);
      outcome.result = ConversionResult::kKept;
    } else {
      prompts_.written(ConvertedFile::kMecha, members_[i].target);
    }
  }
  // A commit that failed only at a folder's sync after every rename left every
  // target new, but not sure to outlast a power cut: that is told too.
  if (group_.errorNumber() != 0) {
    const std::size_t failed = group_.renamed() < members_.size() ? group_.renamed() : 0;
    outcome = reportCopyFailure(prompts_, members_[failed].target, group_.errorNumber(), ConversionResult::kFailed);
  }
  members_.clear();
  return outcome;
}
