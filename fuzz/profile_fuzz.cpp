// INI profiles: the input read as a profile (every key of the sections it
// names), a key written and read back with every other key unchanged, a section
// cleared; and the input read as the toolset's settings file. Every file is
// given a modification time in the past once it is written, so that its reads
// go through the parse the profiles keep for a file that has settled.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "config/settings.h"
#include "fuzz/support.h"
#include "platform/files.h"
#include "platform/profile.h"
#include "platform/sjis.h"

namespace {

struct Entry {
  std::string section;
  std::string key;
  std::string value;
};

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// Section names as a reader would spot them; a name guessed wrong simply has
// no keys, which the checks below accept.
std::vector<std::string> sectionsOf(std::string_view text) {
  std::vector<std::string> sections{"KIRO-L2", "Attribute"};
  std::size_t begin = 0;
  while (begin < text.size() && sections.size() < 12) {
    std::size_t end = text.find('\n', begin);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = trimmed(text.substr(begin, end - begin));
    if (!line.empty() && line.front() == '[') {
      std::size_t close = line.find(']');
      std::string_view name = trimmed(line.substr(1, close == std::string_view::npos ? line.size() : close - 1));
      if (name.find('\r') == std::string_view::npos) sections.emplace_back(name);
    }
    begin = end + 1;
  }
  return sections;
}

std::vector<Entry> entriesOf(const std::string& file, const std::vector<std::string>& sections) {
  std::vector<Entry> entries;
  for (const std::string& section : sections) {
    std::vector<std::string> keys = platform::getProfileKeys(file, section);
    for (std::size_t i = 0; i < keys.size() && i < 64; ++i) {
      entries.push_back({section, keys[i], platform::getProfileString(file, section, keys[i], "\x01missing")});
      platform::getProfileInt(file, section, keys[i], -7);
    }
  }
  return entries;
}

// Same section and key as far as the profile can tell.
bool sameEntry(const Entry& entry, std::string_view section, std::string_view key) {
  return platform::equalsIgnoreCase(trimmed(entry.section), trimmed(section)) &&
         platform::equalsIgnoreCase(trimmed(entry.key), trimmed(key));
}

void checkUnchanged(const std::string& file, const std::vector<Entry>& before, std::string_view section,
                    std::string_view key, bool wholeSection, const char* what) {
  for (const Entry& entry : before) {
    if (wholeSection ? platform::equalsIgnoreCase(trimmed(entry.section), trimmed(section))
                     : sameEntry(entry, section, key)) {
      continue;
    }
    std::string now = platform::getProfileString(file, entry.section, entry.key, "\x01missing");
    fuzz::check(now == entry.value, what);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string file = fuzz::writeFile("FUZZ.INI", text);
  fuzz::settleFile("FUZZ.INI");
  std::vector<std::string> sections = sectionsOf(text);
  std::vector<Entry> before = entriesOf(file, sections);

  // A key and a value chosen by the input: a printable value with no blanks or
  // quotes at its ends, which a profile gives back exactly.
  std::uint32_t hash = 2166136261u;
  for (std::size_t i = 0; i < size; ++i) hash = (hash ^ data[i]) * 16777619u;
  const std::string& section = sections[hash % sections.size()];
  std::string key = before.empty() || hash % 3 == 0 ? "Key" + std::to_string(hash % 97)
                                                    : before[(hash / 3) % before.size()].key;
  std::string value;
  for (std::size_t i = 0; i < size && value.size() < 120; i += 3) {
    char ch = static_cast<char>(0x20 + data[i] % 0x5F);
    value.push_back(ch);
  }
  while (!value.empty() && (value.back() == ' ' || value.back() == '"' || value.back() == '\'')) value.pop_back();
  while (!value.empty() && (value.front() == ' ' || value.front() == '"' || value.front() == '\'')) value.erase(0, 1);

  if (platform::writeProfileString(file, section, key, value)) {
    fuzz::settleFile("FUZZ.INI");
    std::string back = platform::getProfileString(file, section, key, "\x01missing");
    if (back != value) {
      std::fprintf(stderr, "section [%s] key [%s] value [%s] read [%s]\n", section.c_str(), key.c_str(),
                   value.c_str(), back.c_str());
      fuzz::fail("a key written reads back as written");
    }
    checkUnchanged(file, before, section, key, false, "writing a key leaves every other key as it was");
  } else {
    fuzz::check(fuzz::readFile("FUZZ.INI") == text, "a refused write leaves the file as it was");
  }

  std::vector<Entry> afterWrite = entriesOf(file, sections);
  if (platform::clearProfileSection(file, section)) {
    fuzz::settleFile("FUZZ.INI");
    fuzz::check(platform::getProfileKeys(file, section).empty(), "a cleared section has no keys");
    checkUnchanged(file, afterWrite, section, "", true, "clearing a section leaves the other sections as they were");
  }

  // The same bytes as the toolset's settings file beside the program.
  fuzz::writeFile("prog\\rezir2.ini", text);
  fuzz::settleFile("prog\\rezir2.ini");
  platform::setProgramPath(fuzz::folder() + "prog\\ladder");
  LoadToolsetSettings();
  resetToolsetSettings();
  return 0;
}
