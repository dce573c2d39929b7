// The application's resource script as data: dialog templates in dialog
// units, the program icon, and the version block.
#include "resources/resources.h"

#include <iterator>
#include <string_view>

#include "platform/sjis.h"

namespace {

using platform::ControlKind;
using platform::ControlTemplate;
using platform::DialogTemplate;
using platform::kNoControlId;
using platform::sjis;

const char* const kDialogFont = "ＭＳ Ｐゴシック";

DialogTemplate mainDialog() {
  DialogTemplate dialog;
  dialog.id = kMainDialogResource;
  dialog.fontName = sjis(kDialogFont);
  dialog.fontPointSize = 12;
  dialog.width = 133;
  dialog.height = 100;
  dialog.child = true;
  dialog.visible = true;
  dialog.controls = {
      {ControlKind::PushButton, 101, sjis("KIRO-L1のメカをコンバートする"), 4, 4, 124, 20},
      {ControlKind::PushButton, 102, sjis("KIRO-L1のモーションをコンバートする"), 4, 28, 124, 20},
      {ControlKind::PushButton, 2, sjis("終了"), 4, 52, 124, 20},
      // What the last conversion came to; empty before the first.
      {ControlKind::StaticLeft, kMainStatusLineId, "", 4, 76, 124, 20},
  };
  return dialog;
}

DialogTemplate progressDialog() {
  DialogTemplate dialog;
  dialog.id = kProgressDialogResource;
  dialog.caption = sjis("KIRO-L1→KIRO-L2 データコンバータ");
  dialog.fontName = sjis(kDialogFont);
  dialog.fontPointSize = 9;
  dialog.width = 182;
  dialog.height = 69;
  dialog.centered = true;
  dialog.visible = true;
  dialog.controls = {
      {ControlKind::StaticLeft, 257, sjis("KIRO-L1→KIRO-L2 データコンバータ"), 4, 4, 176, 12},
      {ControlKind::StaticLeft, kNoControlId, sjis("コピー元"), 4, 20, 28, 12},
      {ControlKind::StaticLeft, 258, "Text2", 36, 20, 144, 12},
      {ControlKind::StaticLeft, kNoControlId, sjis("コピー先"), 4, 36, 28, 12},
      {ControlKind::StaticLeft, 259, "Text3", 36, 36, 144, 12},
      // The rows of the motion file written so far.
      {ControlKind::ProgressBar, kProgressBarId, "", 4, 52, 176, 10},
  };
  return dialog;
}

DialogTemplate aboutDialog() {
  DialogTemplate dialog;
  dialog.id = kAboutDialogResource;
  dialog.caption = sjis("ladder プログラムについて");
  // The about box is drawn in the system's dialog font.
  dialog.fontName = "MS Sans Serif";
  dialog.fontPointSize = 8;
  dialog.width = 204;
  dialog.height = 65;
  dialog.modalFrame = true;
  ControlTemplate icon{ControlKind::Icon, kNoControlId, "", 2, 2, 0, 0};
  icon.iconId = kApplicationIconResource;
  dialog.controls = {
      icon,
      {ControlKind::StaticCenter, 22004, "My Application", 2, 4, 200, 8},
      {ControlKind::StaticCenter, 22001, "Version", 2, 14, 200, 8},
      {ControlKind::StaticCenter, 22002, "", 2, 27, 200, 17},
      {ControlKind::StaticRight, 22003, "", 136, 55, 66, 8},
      {ControlKind::DefaultPushButton, 1, "OK", 82, 48, 40, 14},
  };
  return dialog;
}

// The desktop's icon, rendered from resources/desktop/ladder.svg when building.
#include "applicationicon.inc"

platform::IconResource applicationIcon() {
  platform::IconResource icon;
  icon.id = kApplicationIconResource;
  icon.images.assign(std::begin(kApplicationIconImages), std::end(kApplicationIconImages));
  return icon;
}

// The version and the copyright line are the build's (the project states them).
platform::VersionBlock versionBlock() {
  platform::VersionBlock block;
  block.translations = {{0x0409, 0x04E4}};
  block.stringTables = {{"040904E4",
                         {
                             {"FileDescription", "KIRO-L1 to L2 Converter"},
                             {"FileVersion", LADDER_VERSION},
                             {"InternalName", "ladder"},
                             {"LegalCopyright", LADDER_COPYRIGHT},
                             {"OriginalFilename", "ladder.EXE"},
                             {"ProductName", "ladder"},
                             {"ProductVersion", LADDER_VERSION},
                         }}};
  return block;
}

platform::ResourceTable buildResources() {
  platform::ResourceTable table;
  table.dialogs = {mainDialog(), progressDialog(), aboutDialog()};
  table.icons = {applicationIcon()};
  table.hasVersion = true;
  table.version = versionBlock();
  return table;
}

}  // namespace

const platform::ResourceTable& ladderResources() {
  static const platform::ResourceTable table = buildResources();
  return table;
}
