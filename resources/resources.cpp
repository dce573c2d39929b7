// The application's resource script as data: dialog templates in dialog
// units, the program icon, and the version block.
#include "resources/resources.h"

#include <iterator>
#include <string_view>

#include "platform/sjis.h"
#include "platform/translation.h"

namespace {

using platform::ControlKind;
using platform::ControlTemplate;
using platform::DialogTemplate;
using platform::kNoControlId;
using platform::sjis;
using platform::trSjis;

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
  // The rows are 24 units apart, a height of 20 and a gap of 4: the last ends at 76 + 20 = 96,
  // which leaves 4 of the dialog's 100 below it. Another row needs a greater height too.
  dialog.controls = {
      {ControlKind::PushButton, 101, trSjis("Convert a KIRO-L1 mecha"), 4, 4, 124, 20},
      {ControlKind::PushButton, 102, trSjis("Convert a KIRO-L1 motion"), 4, 28, 124, 20},
      {ControlKind::PushButton, 2, trSjis("Exit"), 4, 52, 124, 20},
      // What the last conversion came to; empty before the first.
      {ControlKind::StaticLeft, kMainStatusLineId, "", 4, 76, 124, 20},
  };
  return dialog;
}

DialogTemplate progressDialog() {
  DialogTemplate dialog;
  dialog.id = kProgressDialogResource;
  dialog.caption = trSjis("KIRO-L1 to KIRO-L2 Data Converter");
  dialog.fontName = sjis(kDialogFont);
  dialog.fontPointSize = 9;
  dialog.width = 182;
  dialog.height = 69;
  dialog.centered = true;
  dialog.visible = true;
  // Labels and values share a right edge at 180 of the 182 units: 4 + 176 for the full rows, 36 +
  // 144 for the values beside "From" and "To". Those two labels have no id because their text is
  // fixed here.
  dialog.controls = {
      {ControlKind::StaticLeft, 257, trSjis("KIRO-L1 to KIRO-L2 Data Converter"), 4, 4, 176, 12},
      {ControlKind::StaticLeft, kNoControlId, trSjis("From"), 4, 20, 28, 12},
      {ControlKind::StaticLeft, 258, "Text2", 36, 20, 144, 12},
      {ControlKind::StaticLeft, kNoControlId, trSjis("To"), 4, 36, 28, 12},
      {ControlKind::StaticLeft, 259, "Text3", 36, 36, 144, 12},
      // The rows of the motion file written so far.
      {ControlKind::ProgressBar, kProgressBarId, "", 4, 52, 176, 10},
  };
  return dialog;
}

DialogTemplate aboutDialog() {
  DialogTemplate dialog;
  dialog.id = kAboutDialogResource;
  dialog.caption = trSjis("About ladder");
  // The about box is drawn in the system's dialog font.
  dialog.fontName = "MS Sans Serif";
  dialog.fontPointSize = 8;
  dialog.width = 204;
  dialog.height = 65;
  dialog.modalFrame = true;
  ControlTemplate icon{ControlKind::Icon, kNoControlId, "", 2, 2, 0, 0};
  // Set apart because the initializer above ends before iconId; it must name an icon that
  // buildResources puts in the table.
  icon.iconId = kApplicationIconResource;
  // These texts stay on screen where the version block lacks the values for them. The order
  // matters as well: the about box's test reads the static texts in template order.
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
  // The array's own bounds give the count, so the generated include may hold more or fewer images
  // without a change here.
  icon.images.assign(std::begin(kApplicationIconImages), std::end(kApplicationIconImages));
  return icon;
}

// The version and the copyright line are the build's (the project states them).
platform::VersionBlock versionBlock() {
  platform::VersionBlock block;
  // This pair and the string table's key below must agree: language 0x0409 and code page 0x04E4
  // joined as eight hex digits give "040904E4". If only one is changed, a lookup that builds its
  // key from the translation finds no strings.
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
  // The flag decides whether the program has a version resource at all; with it false, the strings
  // in version are not found.
  table.hasVersion = true;
  table.version = versionBlock();
  return table;
}

}  // namespace

const platform::ResourceTable& ladderResources() {
  // The dialogs' texts are in the run's language: one table for each.
  if (platform::programLanguage() == platform::Language::kEnglish) {
    // Built on the first call in this language and kept until the program ends, so the reference
    // may be registered without a copy. The texts are translated during that build, hence the
    // language must be set before the first call.
    static const platform::ResourceTable english = buildResources();
    return english;
  }
  static const platform::ResourceTable japanese = buildResources();
  return japanese;
}
