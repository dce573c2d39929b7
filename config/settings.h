// The toolset-wide settings of KIRO-L2, read from "rezir2.ini" beside the
// program. The application owns the copy a run works with and passes it down.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "config/attributes.h"

// A window placement as the toolset's other programs keep it: five numbers,
// all -1 while none was read.
struct WindowRect {
  int left = -1;
  int top = -1;
  int right = -1;
  int bottom = -1;
  int state = -1;
};

// One entry of the parts menu: its title, its comment, and its catalog file
// (CatalogDir followed by the file named in the entry).
struct PartsName {
  std::string name;
  std::string comment;
  std::string file;
};

// The programs of the toolset whose window placements the settings file keeps,
// each in a section of its own; the mecha editor's section also holds the parts menu.
enum class ToolWindow { kMechaEditor, kMotionEditor, kShapeViewer, kFileChooser };
constexpr std::size_t kToolWindowCount = 4;
const char* ToolWindowSection(ToolWindow window);

// Section "RAZI": the renderer's folders and files.
struct RaziSettings {
  std::string ExecDir;
  std::string BGDir;
  std::string AGCDir;
  std::string AFMDir;
  std::string AtrFile;
  std::string ColFile;
  std::string AtrDir;
};

// Section "Direct3D": the Direct3D viewer's folders and files.
struct Direct3DSettings {
  std::string ExecDir;
  std::string BGDir;
  std::string AtrFile;
  std::string AtrDir;
};

struct ToolsetSettings {
  std::string ProgramDir;  // the program's folder, ending with a backslash

  // Section "KIRO-L2", normalised: folders end with a backslash, files do not.
  std::string ExecDir;
  std::string PartsDir;
  std::string SimplePartsDir;
  std::string MechaDir;
  std::string ConnectionDir;
  std::string MotionDir;
  std::string AtrFile;
  std::string CatalogDir;
  std::string BGDir;
  std::string AtrDir;
  std::string TempDir;

  RaziSettings RAZI;
  Direct3DSettings D3D;

  std::string RendOption;   // "$" macros expanded
  std::string RendCatalog;  // "$" macros expanded
  std::string RendColor;
  std::string RendLight;
  std::string ColorChangeAtr;                // as read
  std::vector<std::string> ColorChangeList;  // ColorChangeAtr split into names
  int PCRAZI = 2;    // 3 when the renderer is present
  int Direct3D = 0;  // 1 when the Direct3D viewer is present
  bool Expert = false;

  std::string L1Dir;  // as read; the L1 installation once it is located

  std::array<WindowRect, kToolWindowCount> windowRects;
  std::vector<PartsName> partsMenu;

  std::vector<AttrColor> colors;
  std::vector<AttrTexture> textures;
  std::vector<AttrMaterial> materials;
};

// What reading and writing a conversion's files take from the settings: the L2
// folders mechas, connections and shapes are looked up in (and mecha paths are
// written relative to), and the attribute names of design files. A run builds
// it once from its settings; a conversion given other values runs with those
// instead.
struct ConversionSettings {
  std::string ExecDir;
  std::string PartsDir;
  std::string SimplePartsDir;
  std::string MechaDir;
  std::string ConnectionDir;
  std::string MotionDir;
  std::vector<AttrColor> colors;
  std::vector<AttrTexture> textures;
  std::vector<AttrMaterial> materials;
};
ConversionSettings conversionSettingsOf(const ToolsetSettings& settings);

// The settings read from "rezir2.ini" in the folder of the program's path
// (ProgramDir); a missing file gives every default, so every folder becomes
// ProgramDir.
ToolsetSettings LoadToolsetSettings();
// Writes settings.L1Dir as key "L1Dir" of section "KIRO-L2" of the settings file.
bool SaveL1Dir(const ToolsetSettings& settings);

// Writers for the toolset's other programs: each sets the value in settings
// and writes it to the settings file.
bool SaveRendOption(ToolsetSettings& settings, std::string_view value);
bool SaveRendColor(ToolsetSettings& settings, std::string_view value);
bool SaveRendLight(ToolsetSettings& settings, std::string_view value);
bool SaveWindowRect(ToolsetSettings& settings, ToolWindow window, const WindowRect& rect);

// "$B", "$P" and "$X" (any case) become the BGDir, PartsDir and ExecDir of
// settings; "$" before any other character becomes that character; a final
// "$" stays.
std::string ExpandDirMacros(std::string_view text, const ToolsetSettings& settings);
// At most 256 names separated by a comma, or by white space optionally
// followed by one comma.
std::vector<std::string> SplitColorChangeList(std::string_view text);
// Five numbers separated by white space; fewer than four leave all at -1.
WindowRect ParseWindowRect(std::string_view text);
