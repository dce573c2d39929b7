// The motion conversion: the command of button 102 and the driver that reads
// the frame file, converts the mechas it uses and writes the L2 motion file.
#include "app/motionconversion.h"

#include <cerrno>
#include <string>

#include "app/appstate.h"
#include "app/chooser.h"
#include "app/conversionprompts.h"
#include "platform/format.h"
#include "app/ladderapp.h"
#include "app/mechaconversion.h"
#include "app/progress.h"
#include "config/l1installation.h"
#include "config/settings.h"
#include "mecha/mechanic.h"
#include "mecha/modelmemory.h"
#include "motion/motion.h"
#include "motionfile/framereader.h"
#include "motionfile/motionwriter.h"
#include "motionfile/scene.h"
#include "platform/files.h"
#include "platform/sjis.h"
#include "platform/ui.h"
#include "text/path.h"

namespace {

void showFailure(const std::string& text) {
  conversionPrompts().reportFailure(text);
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
const Mechanic* unwritableMecha(const Motion* objects) {
  for (const Motion* object = objects; object != nullptr; object = object->next) {
    if (!object->mecha) continue;
    const std::string& recorded = object->mecha->fileName();
    if (!isWritableName(recorded) || !isWritableName(MechaTargetPath(recorded))) return object->mecha.get();
  }
  return nullptr;
}

// Converts every mecha file the scene's objects show, each once; every object's
// copy then refers to the L2 file, also when the user kept an existing one.
// False when the user cancelled or a copy failed.
bool convertMechas(Scene& scene) {
  for (Motion* object = scene.objects(); object != nullptr; object = object->next) {
    if (!object->mecha) continue;
    std::string recorded = object->mecha->fileName();
    std::string mechaTarget = MechaTargetPath(recorded);
    if (!mechaDealtWith(scene.objects(), object, mechaTarget)) {
      if (CopyMechaFile(mechaTarget, recorded) == 0) return false;
    }
    pointAtCopy(*object->mecha, mechaTarget);
  }
  return true;
}

}  // namespace

void RunMotionConversion() {
  std::string source;
  int chosen = ChooseFile({.owner = MainFrameWindow(),
                           .flags = platform::kOfnFileMustExist | platform::kOfnHideReadOnly,
                           .filter = platform::sjis("KIRO-L1 モーション(*.FRM)|*.FRM|"),
                           .initialDirectory = l1Installation().L1MotionDir,
                           .extension = "FRM",
                           .prompt = platform::sjis("コンバートするモーションファイルを指定してください")},
                          source);
  if (chosen != kChooserChosen) return;

  OpenProgressDialog();
  ConvertMotionFile(MotionTargetPath(source), source);
  CloseProgressDialog();
}

int ConvertMotionFile(std::string_view target, std::string_view source) {
  SetProgressLine(kStatusLineId, platform::sjis("モーションファイルのコンバート中"));
  SetProgressLine(kTargetLineId, platform::displayPath(WithoutPrefix(target, toolsetSettings().MotionDir)));
  SetProgressLine(kSourceLineId, platform::displayPath(WithoutPrefix(source, l1Installation().L1MotionDir)));

  std::string targetPath(target);
  std::string sourcePath(source);
  // Refused as a mecha target is: too long, outside the L2 motion folder, or
  // in a folder that cannot be made.
  int refusal = TargetRefusal(targetPath, toolsetSettings().MotionDir);
  if (refusal == 0) refusal = CreateTargetFolder(targetPath);
  if (refusal != 0) {
    showFailure(platform::formatText(platform::sjis("モーションファイルの保存に失敗しました : %s"),
                                     platform::errorText(refusal).c_str()));
    return 1;
  }

  if (platform::fileExists(targetPath)) {
    std::string question = platform::formatText(platform::sjis("モーション %s はすでに存在します。上書きしますか?"),
                                                platform::displayPath(targetPath).c_str());
    int answer = conversionPrompts().askOverwrite(ConvertedFile::kMotion, targetPath, question);
    if (answer == platform::kIdNo) return 1;
    if (answer != platform::kIdYes) return 0;
  }

  // The folders this conversion reads and writes with, taken from the settings once.
  const ConversionSettings settings = conversionSettingsOf(toolsetSettings());
  Path searchPath;
  searchPath.useSettings(settings);
  searchPath.append(l1Installation().L1MechaDir);
  FrameFileResult read = ReadFrameFile(sourcePath, searchPath, settings);
  if (!read.scene) {
    const char* format = modelMemory().refused()
                             ? "モーションファイル %s のメカは 1 GB を超えるメモリを使うため、読み込めませんでした"
                             : "モーションファイル %s を読み込めませんでした";
    showFailure(platform::formatText(platform::sjis(format), platform::displayPath(sourcePath).c_str()));
    return 1;
  }
  Scene& scene = *read.scene;

  // A name that would break the L2 file's lines: nothing is copied or written.
  if (const Mechanic* unwritable = unwritableMecha(scene.objects())) {
    showFailure(platform::formatText(platform::sjis("メカ名 %s は制御文字か \" を含むため、L2 のモーションファイルに書けません"),
                                     visibleName(platform::displayPath(unwritable->fileName())).c_str()));
    return 0;
  }

  if (!convertMechas(scene)) return 0;
  if (!WriteMotionFile(scene, settings, targetPath)) {
    showFailure(LastWriteError());
    return 0;
  }
  conversionPrompts().written(ConvertedFile::kMotion, targetPath);

  // A missing thumbnail is not reported; one that is there but could not be
  // copied is (the old L2 thumbnail stays whole).
  const std::string sourceThumbnail = ThumbnailPath(sourcePath);
  const std::string targetThumbnail = ThumbnailPath(targetPath);
  if (!platform::copyFile(sourceThumbnail, targetThumbnail)) {
    const int errorNumber = errno;
    if (platform::fileExists(sourceThumbnail)) {
      showFailure(platform::formatText(platform::sjis("サムネイル %s のコピーに失敗しました : %s"),
                                       platform::displayPath(targetThumbnail).c_str(),
                                       platform::errorText(errorNumber).c_str()));
    }
  }
  return 1;
}
