// The motion conversion: the command of button 102 and the driver that reads
// the frame file, converts the mechas it uses and writes the L2 motion file.
#include "app/motionconversion.h"

#include <cerrno>
#include <string>
#include <utility>

#include "app/appstate.h"
#include "app/chooser.h"
#include "app/conversioncontext.h"
#include "app/conversionprompts.h"
#include "app/l2lock.h"
#include "app/manyfiles.h"
#include "platform/format.h"
#include "app/ladderapp.h"
#include "app/mechaconversion.h"
#include "app/missingfiles.h"
#include "app/progress.h"
#include "app/statusline.h"
#include "mecha/mechanic.h"
#include "motion/motion.h"
#include "motionfile/framereader.h"
#include "motionfile/motionwriter.h"
#include "motionfile/scene.h"
#include "platform/commitgroup.h"
#include "platform/files.h"
#include "platform/sjis.h"
#include "platform/translation.h"
#include "platform/ui.h"
#include "text/path.h"

namespace {

// Tells the user of what went wrong; the outcome says the same.
ConversionOutcome showFailure(ConversionPrompts& prompts, ConversionResult result, const std::string& text,
                              int systemError = 0) {
  prompts.reportFailure(text);
  return {result, text, systemError};
}

// The motion could not be written: the writer's text for the error.
ConversionOutcome showWriteFailure(ConversionPrompts& prompts, int errorNumber) {
  const MotionWriteResult failed = MotionWriteFailure(errorNumber);
  return showFailure(prompts, ConversionResult::kFailed, failed.error, failed.errorNumber);
}

// Points an object's own mecha copy at its L2 file. A target longer than a
// mecha can record would be cut into the name of some other file; such a mecha
// keeps the path it was loaded from, which still names the same design.
void pointAtCopy(Mechanic& mecha, const std::string& mechaTarget) {
  if (mechaTarget.size() > Object::kFileNameCapacity) return;
  mecha.setFileName(mechaTarget);
}

// Whether an object before `object` in the list has already dealt with its mecha:
// the very same mecha, or one recorded under the same file or under the same L2 target.
bool mechaDealtWith(const Motion* objects, const Motion* object, const std::string& mechaTarget) {
  const Mechanic& mecha = *object->mecha;
  for (const Motion* earlier = objects; earlier != object; earlier = earlier->next) {
    if (!earlier->mecha) continue;
    if (earlier->mecha.get() == &mecha) return true;
    const std::string& recorded = earlier->mecha->fileName();
    if (platform::equalsIgnoreCase(recorded, mecha.fileName())) return true;
    if (platform::equalsIgnoreCase(recorded, mechaTarget)) return true;
  }
  return false;
}

// The name as the user can read it: each control character as its code in
// angle brackets ("<0D>").
std::string visibleName(std::string_view name) {
  std::string text;
  for (char ch : name) {
    unsigned char byte = static_cast<unsigned char>(ch);
    if (byte < 0x20 || byte == 0x7F) {
      text += platform::formatText("<%02X>", byte);
    } else {
      text += ch;
    }
  }
  return text;
}

// The first mecha of the scene whose file or L2 target cannot be named in the
// L2 motion file, or nothing.
const Mechanic* unwritableMecha(const ConversionContext& run, const Motion* objects) {
  for (const Motion* object = objects; object != nullptr; object = object->next) {
    if (!object->mecha) continue;
    const std::string& recorded = object->mecha->fileName();
    if (!isWritableName(recorded) || !isWritableName(MechaTargetPath(run, recorded))) return object->mecha.get();
  }
  return nullptr;
}

// Why a frame file the reader gave no scene cannot be converted.
ConversionOutcome unreadable(const FrameFileResult& read, const std::string& sourcePath) {
  if (read.parameterRefused) {
    return {ConversionResult::kRefused,
            platform::formatText(platform::trSjis("The motion file %s has a parameter key of more than %d entries, more "
                                                  "than any mecha has, and was not read"),
                                 platform::displayPath(sourcePath).c_str(), MechanicParameter::kMaxEntries),
            0};
  }
  const char* format = read.memoryRefused
                           ? platform::trSjis("Could not read motion file %s: its mechas would use more than 1 GB of memory")
                           : platform::trSjis("Could not read motion file %s");
  return {ConversionResult::kRefused,
          platform::formatText(format, platform::displayPath(sourcePath).c_str()),
          read.memoryRefused ? ENOMEM : 0};
}

// Why a mecha that unwritableMecha found keeps the motion from being written.
ConversionOutcome unwritable(const Mechanic& mecha) {
  return {ConversionResult::kFailed,
          platform::formatText(platform::trSjis("Mecha name %s holds a control character or \", which an L2 motion file cannot hold"),
                               visibleName(platform::displayPath(mecha.fileName())).c_str()),
          EINVAL};
}

// The outcome of a write the writer refused or failed.
ConversionOutcome writeFailure(const MotionWriteResult& written) {
  ConversionOutcome failed{ConversionResult::kFailed, written.error, written.errorNumber};
  failed.frames = written.frames;
  return failed;
}

// Tells the user of an outcome found before anything was written.
ConversionOutcome shown(ConversionPrompts& prompts, ConversionOutcome outcome) {
  prompts.reportFailure(outcome.reason);
  return outcome;
}

// Converts every mecha file the scene's objects show, each once; every object's
// copy then refers to the L2 file, also when the user kept an existing one.
// False when the user cancelled; a copy that failed was reported and the
// motion still refers to the L2 file.
// The copies go to the disk together once every mecha is dealt with (those
// made before a cancel too).
bool convertMechas(ConversionContext& run, Scene& scene) {
  MechaCopies copies(run);
  for (Motion* object = scene.objects(); object != nullptr; object = object->next) {
    if (!object->mecha) continue;
    std::string recorded = object->mecha->fileName();
    std::string mechaTarget = MechaTargetPath(run, recorded);
    if (!mechaDealtWith(scene.objects(), object, mechaTarget)) {
      if (CopyMechaFile(run, mechaTarget, recorded, &copies).result == ConversionResult::kCancelled) {
        copies.commit();
        return false;
      }
    }
    pointAtCopy(*object->mecha, mechaTarget);
  }
  copies.commit();
  return true;
}

// The progress dialog's lines for the motion from source to target.
void showMotionLines(const ConversionContext& run, std::string_view target, std::string_view source) {
  SetProgressLine(kStatusLineId, platform::trSjis("Converting the motion file"));
  SetProgressLine(kTargetLineId, platform::displayPath(WithoutPrefix(target, run.settings().MotionDir)));
  SetProgressLine(kSourceLineId, platform::displayPath(WithoutPrefix(source, run.l1().L1MotionDir)));
}

}  // namespace

void RunMotionConversion(ConversionContext& run) {
  std::vector<std::string> sources;
  const int chosen = ChooseFiles({.owner = MainFrameWindow(),
                                  .flags = platform::kOfnFileMustExist | platform::kOfnHideReadOnly,
                                  .filter = platform::trSjis("KIRO-L1 motions(*.FRM)|*.FRM|"),
                                  .initialDirectory = run.l1().L1MotionDir,
                                  .extension = "FRM",
                                  .prompt = platform::trSjis("Choose the motion file to convert")},
                                 sources);
  if (chosen != kChooserChosen) return;
  ConvertManyFiles(run, sources, ManyFilesKind::kMotions);
}

PreparedMotion PrepareMotionConversion(ConversionContext& run, std::string_view target, std::string_view source) {
  PreparedMotion prepared;
  const auto ended = [&prepared](ConversionOutcome outcome) {
    prepared.outcome = std::move(outcome);
    return std::move(prepared);
  };
  showMotionLines(run, target, source);

  prepared.target = std::string(target);
  prepared.source = std::string(source);
  const std::string& targetPath = prepared.target;
  const std::string& sourcePath = prepared.source;
  // Refused as a mecha target is: too long, outside the L2 motion folder, or
  // in a folder that cannot be made.
  int refusal = TargetRefusal(targetPath, run.settings().MotionDir);
  if (refusal == 0) refusal = CreateTargetFolder(targetPath, &run.listings());
  if (refusal != 0) {
    const MotionWriteResult refused = MotionWriteFailure(refusal);
    return ended(showFailure(run.prompts(), ConversionResult::kRefused, refused.error, refusal));
  }

  if (platform::fileExists(targetPath, &run.listings())) {
    std::string question = platform::formatText(platform::trSjis("Motion %s already exists. Overwrite it?"),
                                                platform::displayPath(targetPath).c_str());
    int answer = run.prompts().askOverwrite(ConvertedFile::kMotion, targetPath, question);
    if (answer == platform::kIdNo) return ended({ConversionResult::kKept, {}, 0});
    if (answer != platform::kIdYes) return ended({ConversionResult::kCancelled, {}, 0});
  }

  FrameFileResult read = ReadFrameFile(sourcePath, run.l1SearchPath(), run.conversion(), run.models());
  if (!read.scene) return ended(shown(run.prompts(), unreadable(read, sourcePath)));
  Scene& scene = *read.scene;

  // A name that would break the L2 file's lines: nothing is copied or written.
  if (const Mechanic* mecha = unwritableMecha(run, scene.objects()))
    return ended(shown(run.prompts(), unwritable(*mecha)));

  if (!convertMechas(run, scene)) return ended({ConversionResult::kCancelled, {}, 0});
  prepared.scene = std::move(read.scene);
  return prepared;
}

ConversionOutcome FinishMotionConversion(const ConversionSettings& settings, const MotionWriteOptions& writing,
                                         ConversionPrompts& prompts, PreparedMotion& prepared, bool watched) {
  if (prepared.outcome) return *prepared.outcome;
  Scene& scene = *prepared.scene;
  const std::string& targetPath = prepared.target;
  const std::string& sourcePath = prepared.source;
  // The motion and its thumbnail go to the disk together.
  using Existing = platform::CommitGroup::Existing;
  platform::CommitGroup files(writing.listings);
  // A new motion and its thumbnail are no more readable than the frame file.
  const std::optional<unsigned> sourceMode = platform::permissionBits(sourcePath, writing.listings);
  platform::TextWriter& motion =
      files.write(targetPath, platform::TextWriter::Link::kReplace,
                  prompts.keepsEveryExistingFile() ? Existing::kKeep : Existing::kReplace, sourceMode);
  const auto write = [&](const MotionWriteOptions& options) {
    return WriteMotionInto(motion, scene, settings, targetPath, options);
  };
  if (const MotionWriteResult written = watched ? WriteShowingProgress(writing, write) : write(writing); !written) {
    files.abandon();
    return shown(prompts, writeFailure(written));
  }
  // A missing thumbnail is not reported; one that is there but could not be
  // copied is (the old L2 thumbnail stays whole).
  const std::string sourceThumbnail = ThumbnailPath(sourcePath);
  const std::string targetThumbnail = ThumbnailPath(targetPath);
  int thumbnailError = 0;
  if (!files.copy(sourceThumbnail, targetThumbnail, platform::CommitGroup::FailedCopy::kLeftOut,
                  Existing::kKeepWithPrevious, sourceMode)) {
    const int errorNumber = errno;
    if (platform::fileExists(sourceThumbnail, writing.listings)) thumbnailError = errorNumber;
  }
  files.commit();
  if (files.renamed() == 0) return showWriteFailure(prompts, files.errorNumber());
  // Another program wrote the motion meanwhile: it is kept, with its thumbnail.
  if (files.kept(0)) {
    prompts.keptExisting(ConvertedFile::kMotion, targetPath);
    return {ConversionResult::kKept, {}, 0};
  }
  prompts.written(ConvertedFile::kMotion, targetPath);
  // Every file renamed but a folder's sync failed: the motion is there, but
  // not sure to outlast a power cut.
  if (files.errorNumber() != 0 && files.renamed() == files.size()) return showWriteFailure(prompts, files.errorNumber());
  // The thumbnail the commit could not rename is as it was.
  if (thumbnailError == 0 && files.errorNumber() != 0) thumbnailError = files.errorNumber();
  if (thumbnailError != 0) {
    return showFailure(prompts, ConversionResult::kWritten,
                       platform::formatText(platform::trSjis("Could not copy thumbnail %s : %s"),
                                            platform::displayPath(targetThumbnail).c_str(),
                                            platform::errorText(thumbnailError).c_str()),
                       thumbnailError);
  }
  return {};
}

ConversionOutcome ConvertMotionFile(ConversionContext& run, std::string_view target, std::string_view source) {
  PreparedMotion prepared = PrepareMotionConversion(run, target, source);
  if (prepared.outcome) return *prepared.outcome;
  // The write is the longest step: the dialog shows the motion again, not
  // the last mecha copied, with a bar of the rows written.
  showMotionLines(run, prepared.target, prepared.source);
  return FinishMotionConversion(run.conversion(), run.writing(), run.prompts(), prepared, true);
}

MotionRehearsal RehearseMotionConversion(
    ConversionContext& run, std::string_view target, std::string_view source,
    const std::function<void(const std::string& mechaTarget, const std::string& mechaSource)>& copyMecha) {
  MotionRehearsal rehearsal;
  const std::string targetPath(target);
  const std::string sourcePath(source);
  // The folder the conversion would make is not made: a folder that cannot be
  // made shows only when it is.
  if (const int refusal = TargetRefusal(targetPath, run.settings().MotionDir); refusal != 0) {
    rehearsal.outcome = ConversionOutcome{ConversionResult::kRefused, MotionWriteFailure(refusal).error, refusal};
    return rehearsal;
  }
  if (platform::fileExists(targetPath, &run.listings())) {
    const std::string question = platform::formatText(platform::trSjis("Motion %s already exists. Overwrite it?"),
                                                      platform::displayPath(targetPath).c_str());
    const int answer = run.prompts().askOverwrite(ConvertedFile::kMotion, targetPath, question);
    if (answer == platform::kIdNo) rehearsal.outcome = ConversionOutcome{ConversionResult::kKept, {}, 0};
    if (answer != platform::kIdNo && answer != platform::kIdYes)
      rehearsal.outcome = ConversionOutcome{ConversionResult::kCancelled, {}, 0};
    if (rehearsal.outcome) return rehearsal;
  }

  rehearsal.reachedReading = true;
  MissingFiles missing(run.models().mechas, run.questions());
  Path searchPath = run.l1SearchPath();
  searchPath.useQuestions(&missing);
  FrameFileResult read = ReadFrameFile(sourcePath, searchPath, run.conversion(), run.models());
  rehearsal.missingMechas = missing.mechas;
  rehearsal.missingShapes = missing.shapes;
  rehearsal.missingUnits = missing.units;
  if (!read.scene) {
    rehearsal.outcome = unreadable(read, sourcePath);
    return rehearsal;
  }
  Scene& scene = *read.scene;
  rehearsal.read = true;
  rehearsal.objects = scene.objectCount();
  rehearsal.lastFrame = read.lastFrame;
  if (const Mechanic* mecha = unwritableMecha(run, scene.objects())) {
    rehearsal.outcome = unwritable(*mecha);
    return rehearsal;
  }
  for (Motion* object = scene.objects(); object != nullptr; object = object->next) {
    if (!object->mecha) continue;
    const std::string recorded = object->mecha->fileName();
    const std::string mechaTarget = MechaTargetPath(run, recorded);
    if (!mechaDealtWith(scene.objects(), object, mechaTarget)) copyMecha(mechaTarget, recorded);
    pointAtCopy(*object->mecha, mechaTarget);
  }
  // The scene's objects hold copies of the mechas: pointing them at their
  // copies changes nothing in the run's caches.
  if (const MotionWriteResult refused = MotionWriteRefusal(scene, run.conversion(), targetPath); !refused)
    rehearsal.outcome = writeFailure(refused);
  return rehearsal;
}
