// Loading the toolset settings and writing their values back.
#include "config/settings.h"

#include <algorithm>
#include <cstdio>
#include <limits>

#include "config/fields.h"
#include "config/numbers.h"
#include "config/paths.h"
#include "config/profilesection.h"
#include "platform/files.h"
#include "platform/profile.h"
#include "platform/sjis.h"

namespace {

// Loads the toolset's settings into one ToolsetSettings and writes single values back.
// LoadToolsetSettings reads everything from one snapshot of the file, moving from section to
// section, and later values build on folders loaded earlier, so its order matters. The Save
// functions go the other way, each opening the file for a single key. The split, parse and expand
// helpers define the text forms; SaveWindowRect, for one, must write what ParseWindowRect accepts.
constexpr const char* kSettingsFile = "+rezir2.ini";
constexpr const char* kToolsetSection = "KIRO-L2";
constexpr std::size_t kMaxColorChangeNames = 256;

// The path comes from ProgramDir, so a save reaches the file that was loaded as long as that
// member is unchanged.
ProfileSection settingsFile(const ToolsetSettings& settings, std::string_view section) {
  return ProfileSection(ResolveProfilePath(kSettingsFile, settings.ProgramDir), section);
}

// The settings file as it was read once at loading, one section at a time:
// every value loaded comes from the same state of the file.
class SettingsReader {
 public:
  SettingsReader(std::string_view file, std::string_view section)
      : profile_(platform::cutText(file, platform::kMaxPath)) {
    SetSection(section);
  }

  // The section stays current for every later read until the next call; the same key, such as
  // ExecDir, gives different values in different sections.
  void SetSection(std::string_view section) { section_ = platform::cutText(section, platform::kMaxPath); }
  std::string ReadString(std::string_view key, std::string_view defaultValue = {}) const {
    return profile_.getString(section_, key, defaultValue);
  }
  int ReadInt(std::string_view key, int defaultValue) const { return profile_.getInt(section_, key, defaultValue); }
  std::vector<std::string> ReadKeys() const { return profile_.getKeys(section_); }

 private:
  platform::ProfileSnapshot profile_;
  std::string section_;
};

bool isWhiteSpace(char ch) { return ch == ' ' || (ch >= '\t' && ch <= '\r'); }

// The highest n for which the section holds the key `prefix` followed by n as
// "%d" writes it. Numbered entries are read from 1 up to their count, and no
// key beyond this one can be found, so the reading stops here even when a
// count is absurdly large.
int highestNumberedKey(const std::vector<std::string>& keys, std::string_view prefix) {
  int highest = 0;
  for (const std::string& key : keys) {
    // A key no longer than the prefix has no number. The count's own key may pass this test, as
    // "MenuItems" does for "Menu", but its rest "Items" fails as digits below.
    if (key.size() <= prefix.size() || !platform::startsWithIgnoreCase(key, prefix)) continue;
    std::string_view digits = std::string_view(key).substr(prefix.size());
    // Reading asks for "Menu7" and would not find "Menu07", so leading zeros are left out. Ten
    // digits are enough for the largest int, and the limit keeps the sum below within a long long.
    if (digits.front() == '0' || digits.size() > 10) continue;
    long long number = 0;
    bool allDigits = true;
    for (char ch : digits) {
      if (!isDigit(ch)) {
        allDigits = false;
        break;
      }
      number = number * 10 + (ch - '0');
    }
    if (!allDigits || number > std::numeric_limits<int>::max()) continue;
    highest = std::max(highest, static_cast<int>(number));
  }
  return highest;
}

// Reads the values of the keys prefix1 ... prefixN, N being the count under
// `countKey`; each value that `parse` accepts becomes one entry.
template <class Entry, class Parse>
void loadNumberedEntries(const SettingsReader& profile, const char* countKey, const char* prefix,
                         std::vector<Entry>& entries, Parse parse) {
  entries.clear();
  int count = profile.ReadInt(countKey, 0);
  if (count <= 0) return;
  // With a count of 1000000 and Menu3 as the highest key, the loop runs to 3. With a count of 2 it
  // stops at 2, although Menu3 exists.
  int last = std::min(count, highestNumberedKey(profile.ReadKeys(), prefix));
  entries.reserve(static_cast<std::size_t>(last));
  for (int j = 1; j <= last; ++j) {
    std::string value = profile.ReadString(prefix + std::to_string(j));
    // Refused values leave no gap: if entry 2 of 3 is refused, entry 3 lands at index 1, so an
    // index does not tell the number in the file.
    if (auto entry = parse(value)) entries.push_back(std::move(*entry));
  }
}

std::string dirValue(const SettingsReader& profile, const char* key, const std::string& programDir) {
  return MakeDirPath(profile.ReadString(key), programDir);
}
std::string fileValue(const SettingsReader& profile, const char* key, const std::string& programDir) {
  return MakeFilePath(profile.ReadString(key), programDir);
}

bool isExist(std::string_view value) { return platform::equalsIgnoreCase(value, "EXIST"); }

bool isOn(std::string_view value) {
  return platform::equalsIgnoreCase(value, "ON") || platform::equalsIgnoreCase(value, "True") ||
         platform::equalsIgnoreCase(value, "1");
}

}  // namespace

// The names are section names of the settings file, used for both loading and saving a window's
// values; changing one would lose the sizes already stored under it.
const char* ToolWindowSection(ToolWindow window) {
  switch (window) {
    case ToolWindow::kMechaEditor: return "MechaEditor";
    case ToolWindow::kMotionEditor: return "MotionEditor";
    case ToolWindow::kShapeViewer: return "ShapeViewer";
    case ToolWindow::kFileChooser: return "FileChooser";
  }
  return "";
}

// Copies the folders and attribute tables, so the result does not follow later changes to
// settings.
ConversionSettings conversionSettingsOf(const ToolsetSettings& settings) {
  ConversionSettings conversion;
  conversion.ExecDir = settings.ExecDir;
  conversion.PartsDir = settings.PartsDir;
  conversion.SimplePartsDir = settings.SimplePartsDir;
  conversion.MechaDir = settings.MechaDir;
  conversion.ConnectionDir = settings.ConnectionDir;
  conversion.MotionDir = settings.MotionDir;
  conversion.colors = settings.colors;
  conversion.textures = settings.textures;
  conversion.materials = settings.materials;
  return conversion;
}

// Replaces $b, $p and $x, in either case, by the folders in settings, which must be loaded before
// the call. With PartsDir "\l2\parts\", "$pa.txt" becomes "\l2\parts\a.txt", and "$$" gives a
// single "$".
std::string ExpandDirMacros(std::string_view text, const ToolsetSettings& settings) {
  std::string expanded;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char ch = text[i];
    // A two-byte character is copied whole, so its trail byte is not examined as a character of
    // its own.
    if (platform::isLeadByte(ch) && i + 1 < text.size()) {
      expanded += text.substr(i, 2);
      ++i;
      continue;
    }
    // A "$" at the very end has nothing to act on and stays as text.
    if (ch != '$' || i + 1 == text.size()) {
      expanded += ch;
      continue;
    }
    char macro = text[++i];
    switch (platform::foldAscii(macro)) {
      case 'b': expanded += settings.BGDir; break;
      case 'p': expanded += settings.PartsDir; break;
      case 'x': expanded += settings.ExecDir; break;
      default:
        // "$" escapes the character after it, a lead byte with its trail byte.
        expanded += macro;
        if (platform::isLeadByte(macro) && i + 1 < text.size()) expanded += text[++i];
        break;
    }
  }
  return platform::cutText(expanded, platform::kMaxPath);
}

// Names are separated by a comma, white space or both. "a b" and "a , b" give two names, "a,,b"
// gives three with an empty one in the middle, and a comma at the end adds none. Names beyond
// kMaxColorChangeNames are dropped.
std::vector<std::string> SplitColorChangeList(std::string_view text) {
  std::vector<std::string> names;
  std::size_t i = 0;
  while (names.size() < kMaxColorChangeNames) {
    while (i < text.size() && isWhiteSpace(text[i])) ++i;
    if (i == text.size()) break;
    std::size_t begin = i;
    while (i < text.size() && text[i] != ',' && !isWhiteSpace(text[i]))
      i += (platform::isLeadByte(text[i]) && i + 1 < text.size()) ? 2 : 1;
    names.emplace_back(text.substr(begin, i - begin));
    while (i < text.size() && isWhiteSpace(text[i])) ++i;
    if (i < text.size() && text[i] == ',') ++i;
  }
  return names;
}

// Reads up to five integers separated by white space and stops at the first thing that is not one.
// "10 20 300 200" gives a rectangle with state -1; "10,20,300,200" stops after 10 and gives the
// default WindowRect, as do three numbers or fewer.
WindowRect ParseWindowRect(std::string_view text) {
  int numbers[5] = {-1, -1, -1, -1, -1};
  int parsed = 0;
  std::size_t i = 0;
  while (parsed < 5) {
    while (i < text.size() && isWhiteSpace(text[i])) ++i;
    std::size_t start = i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    // A sign without a digit after it ends the reading as well.
    if (i == text.size() || !isDigit(text[i])) break;
    while (i < text.size() && isDigit(text[i])) ++i;
    numbers[parsed++] = ParseInteger(text.substr(start, i - start));
  }
  WindowRect rect;
  if (parsed <= 3) return rect;
  rect.left = numbers[0];
  rect.top = numbers[1];
  rect.right = numbers[2];
  rect.bottom = numbers[3];
  rect.state = numbers[4];
  return rect;
}

// ProgramDir comes first, since the file's own path and the relative values need it. After that a
// value is read only once the folders it builds on are there: ExecDir before TempDir, the macro
// folders before RendOption, CatalogDir before the parts menu, and both AtrDir values before the
// textures.
ToolsetSettings LoadToolsetSettings() {
  ToolsetSettings s;
  const std::string& program = platform::programPath();
  std::size_t slash = platform::lastBackslash(program);
  if (slash != std::string::npos) s.ProgramDir = JoinPath({}, std::string_view(program).substr(0, slash + 1), true);

  SettingsReader profile(ResolveProfilePath(kSettingsFile, s.ProgramDir), kToolsetSection);
  const std::string& programDir = s.ProgramDir;
  s.ExecDir = dirValue(profile, "ExecDir", programDir);
  s.PartsDir = dirValue(profile, "PartsDir", programDir);
  s.SimplePartsDir = dirValue(profile, "SimplePartsDir", programDir);
  s.MechaDir = dirValue(profile, "MechaDir", programDir);
  s.ConnectionDir = dirValue(profile, "ConnectionDir", programDir);
  s.MotionDir = dirValue(profile, "MotionDir", programDir);
  s.AtrFile = fileValue(profile, "AtrFile", programDir);
  s.CatalogDir = dirValue(profile, "CatalogDir", programDir);
  s.BGDir = dirValue(profile, "BGDir", programDir);
  s.AtrDir = dirValue(profile, "AtrDir", programDir);
  // The default is the ExecDir just loaded, so a missing TempDir means the same folder.
  s.TempDir = MakeDirPath(profile.ReadString("TempDir", s.ExecDir), programDir);

  profile.SetSection("RAZI");
  s.RAZI.ExecDir = dirValue(profile, "ExecDir", programDir);
  s.RAZI.BGDir = dirValue(profile, "BGDir", programDir);
  s.RAZI.AGCDir = dirValue(profile, "AGCDir", programDir);
  s.RAZI.AFMDir = dirValue(profile, "AFMDir", programDir);
  s.RAZI.AtrFile = fileValue(profile, "AtrFile", programDir);
  s.RAZI.ColFile = fileValue(profile, "ColFile", programDir);
  s.RAZI.AtrDir = dirValue(profile, "AtrDir", programDir);

  profile.SetSection("Direct3D");
  s.D3D.ExecDir = dirValue(profile, "ExecDir", programDir);
  s.D3D.BGDir = dirValue(profile, "BGDir", programDir);
  s.D3D.AtrFile = fileValue(profile, "AtrFile", programDir);
  s.D3D.AtrDir = dirValue(profile, "AtrDir", programDir);

  // The sections above changed the current one; without this step the keys below would be looked
  // up under Direct3D.
  profile.SetSection(kToolsetSection);
  s.RendOption = ExpandDirMacros(profile.ReadString("RendOption"), s);
  s.RendCatalog = ExpandDirMacros(profile.ReadString("RendCatalog"), s);
  s.RendColor = profile.ReadString("RendColor", platform::sjis("白"));
  s.RendLight = profile.ReadString("RendLight", platform::sjis("左上"));
  s.ColorChangeAtr = profile.ReadString("ColorChangeAtr", "BodyM,BodyD");
  s.ColorChangeList = SplitColorChangeList(s.ColorChangeAtr);
  s.PCRAZI = isExist(profile.ReadString("PC-RAZI")) ? 3 : 2;
  s.Direct3D = isExist(profile.ReadString("Direct3D")) ? 1 : 0;
  s.Expert = isOn(profile.ReadString("Expert", "0"));
  // Kept as written in the file, without being put against the program's folder like the values
  // above.
  s.L1Dir = profile.ReadString("L1Dir");

  for (std::size_t w = 0; w < kToolWindowCount; ++w) {
    profile.SetSection(ToolWindowSection(static_cast<ToolWindow>(w)));
    s.windowRects[w] = ParseWindowRect(profile.ReadString("Size"));
    // The numbered menu is read from the mecha editor's section alone; the other windows have just
    // their size read here.
    if (w != static_cast<std::size_t>(ToolWindow::kMechaEditor)) continue;
    loadNumberedEntries(profile, "MenuItems", "Menu", s.partsMenu, [&](const std::string& value) {
      std::vector<std::string> fields = SplitFields(value, 3);
      std::optional<PartsName> entry;
      // A value that does not split into three fields gives no entry. The second field is a file
      // in CatalogDir and becomes the last member of PartsName.
      if (fields.size() == 3)
        entry = PartsName{fields[0], fields[2], platform::cutText(s.CatalogDir + fields[1], platform::kMaxPath)};
      return entry;
    });
  }

  profile.SetSection("Attribute");
  loadNumberedEntries(profile, "Colors", "Color", s.colors, ParseAttrColor);
  loadNumberedEntries(profile, "Textures", "Texture", s.textures,
                      [&](const std::string& value) { return ParseAttrTexture(value, s.AtrDir, s.D3D.AtrDir); });
  loadNumberedEntries(profile, "Materials", "Material", s.materials,
                      [&](const std::string& value) { return ParseAttrMaterial(value, s.AtrDir); });
  return s;
}

// Writes the L1Dir that settings holds already, so the caller sets it first. The result tells
// whether the write succeeded.
bool SaveL1Dir(const ToolsetSettings& settings) {
  return settingsFile(settings, kToolsetSection).WriteString("L1Dir", settings.L1Dir);
}

// Memory gets the expanded text, the file the text as given. The macros thus survive in the file,
// and the next loading expands them against the folders valid then.
bool SaveRendOption(ToolsetSettings& settings, std::string_view value) {
  settings.RendOption = ExpandDirMacros(value, settings);
  return settingsFile(settings, kToolsetSection).WriteString("RendOption", value);
}

bool SaveRendColor(ToolsetSettings& settings, std::string_view value) {
  // The cut text is both kept and written, so memory and file hold the same value.
  settings.RendColor = platform::cutText(value, platform::kMaxPath);
  return settingsFile(settings, kToolsetSection).WriteString("RendColor", settings.RendColor);
}

bool SaveRendLight(ToolsetSettings& settings, std::string_view value) {
  settings.RendLight = platform::cutText(value, platform::kMaxPath);
  return settingsFile(settings, kToolsetSection).WriteString("RendLight", settings.RendLight);
}

// The new rectangle is kept in settings even when the write fails; the result reports the file
// alone.
bool SaveWindowRect(ToolsetSettings& settings, ToolWindow window, const WindowRect& rect) {
  settings.windowRects[static_cast<std::size_t>(window)] = rect;
  // Five 32-bit values take at most 11 characters each, which with four spaces and the terminator
  // makes 60.
  char text[64];
  std::snprintf(text, sizeof text, "%d %d %d %d %d", rect.left, rect.top, rect.right, rect.bottom, rect.state);
  return settingsFile(settings, ToolWindowSection(window)).WriteString("Size", text);
}
