// The program's resources as data: dialog templates, icons and the version
// block, and the one place where the running program's resources are found.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Id of a control that no code addresses (a label).
inline constexpr int kNoControlId = -1;

enum class ControlKind {
  PushButton,
  DefaultPushButton,
  StaticLeft,    // left-aligned static text
  StaticCenter,  // centred static text
  StaticRight,   // right-aligned static text
  Icon,          // an icon resource, `iconId`
  ProgressBar,   // a bar filled to its position out of its range
};

constexpr bool isButton(ControlKind kind) {
  return kind == ControlKind::PushButton || kind == ControlKind::DefaultPushButton;
}
constexpr bool isStatic(ControlKind kind) {
  return kind == ControlKind::StaticLeft || kind == ControlKind::StaticCenter || kind == ControlKind::StaticRight;
}

// One control of a dialog template; positions and sizes in dialog units.
struct ControlTemplate {
  ControlKind kind = ControlKind::StaticLeft;
  int id = kNoControlId;
  std::string text;  // Shift-JIS
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  int iconId = 0;  // for ControlKind::Icon
};

struct DialogTemplate {
  int id = 0;
  std::string caption;   // Shift-JIS; empty for a dialog without a caption bar
  std::string fontName;  // Shift-JIS
  int fontPointSize = 9;
  int width = 0;  // dialog units
  int height = 0;
  bool centered = false;    // placed in the middle of the screen on creation
  bool visible = false;     // shown on creation
  bool modalFrame = false;  // the frame of a modal dialog
  bool child = false;       // the client of a frame window
  std::vector<ControlTemplate> controls;  // template order
};

// One rendering of an icon: a PNG file `size` pixels square, held by the
// program (static data).
struct IconImage {
  int size = 0;
  std::string_view png;
};

// An icon: its renderings at several sizes, smallest first.
struct IconResource {
  int id = 0;
  std::vector<IconImage> images;
};

// The version block: a translation table and string tables.
struct VersionTranslation {
  std::uint16_t language = 0;
  std::uint16_t codePage = 0;
};
struct VersionString {
  std::string name;
  std::string value;
};
struct VersionStringTable {
  std::string key;  // eight hex digits: language then code page, e.g. "040904E4"
  std::vector<VersionString> values;
};
struct VersionBlock {
  std::vector<VersionTranslation> translations;
  std::vector<VersionStringTable> stringTables;
};

struct ResourceTable {
  std::vector<DialogTemplate> dialogs;
  std::vector<IconResource> icons;
  bool hasVersion = false;  // false: the program has no version resource
  VersionBlock version;

  const DialogTemplate* findDialog(int id) const;
  const IconResource* findIcon(int id) const;
};

// The resources of the running program: registered by the entry function (and
// by tests), not owned; null until registered.
void setProgramResources(const ResourceTable* resources);
const ResourceTable* programResources();

}  // namespace platform
