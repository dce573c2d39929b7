// INI profiles: the input read as the toolset's settings file beside the
// program, then as a profile (every key of the sections it names), a key
// written and read back with every other key unchanged, a section cleared.
// Every state of the file is given a modification time in the past once it is
// written, so that its reads go through the parse the profiles keep for a file
// that has settled.
//
// Each state of the file is read once through a snapshot, whose lookups are
// those of every single read; single reads of a key chosen by the input must
// give the snapshot's answers.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <set>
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

constexpr std::string_view kMissing = "\x01missing";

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

// Every key of the sections (the first 64 of each) with its value, each
// value read as an integer too; a section named twice alike is read once.
std::vector<Entry> entriesOf(const platform::ProfileSnapshot& state, const std::vector<std::string>& sections) {
  std::vector<Entry> entries;
  std::set<std::string> done;
  for (const std::string& section : sections) {
    if (!done.insert(section).second) continue;
    std::vector<std::string> keys = state.getKeys(section);
    for (std::size_t i = 0; i < keys.size() && i < 64; ++i) {
      entries.push_back({section, keys[i], state.getString(section, keys[i], kMissing)});
      state.getInt(section, keys[i], -7);
    }
  }
  return entries;
}

// Single reads of the file give what its snapshot gives.
void checkSingleReads(const std::string& file, const platform::ProfileSnapshot& state, std::string_view section,
                      std::string_view key) {
  fuzz::check(platform::getProfileKeys(file, section) == state.getKeys(section),
              "a single read lists the keys the snapshot lists");
  fuzz::check(platform::getProfileString(file, section, key, kMissing) == state.getString(section, key, kMissing),
              "a single read gives the value the snapshot gives");
  fuzz::check(platform::getProfileInt(file, section, key, -7) == state.getInt(section, key, -7),
              "a single read gives the integer the snapshot gives");
}

// Same section and key as far as the profile can tell.
bool sameEntry(const Entry& entry, std::string_view section, std::string_view key) {
  return platform::equalsIgnoreCase(trimmed(entry.section), trimmed(section)) &&
         platform::equalsIgnoreCase(trimmed(entry.key), trimmed(key));
}

void checkUnchanged(const platform::ProfileSnapshot& state, const std::vector<Entry>& before,
                    std::string_view section, std::string_view key, bool wholeSection, const char* what) {
  for (const Entry& entry : before) {
    if (wholeSection ? platform::equalsIgnoreCase(trimmed(entry.section), trimmed(section))
                     : sameEntry(entry, section, key)) {
      continue;
    }
    fuzz::check(state.getString(entry.section, entry.key, kMissing) == entry.value, what);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  constexpr std::string_view kName = "prog\\rezir2.ini";
  std::string file = fuzz::writeFile(kName, text);
  fuzz::settleFile(kName);
  platform::setProgramPath(fuzz::folder() + "prog\\ladder");
  LoadToolsetSettings();

  std::vector<std::string> sections = sectionsOf(text);
  const platform::ProfileSnapshot input(file);
  std::vector<Entry> before = entriesOf(input, sections);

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
  checkSingleReads(file, input, section, key);

  std::vector<Entry> afterWrite;
  if (platform::writeProfileString(file, section, key, value)) {
    fuzz::settleFile(kName);
    std::string back = platform::getProfileString(file, section, key, kMissing);
    if (back != value) {
      std::fprintf(stderr, "section [%s] key [%s] value [%s] read [%s]\n", section.c_str(), key.c_str(),
                   value.c_str(), back.c_str());
      fuzz::fail("a key written reads back as written");
    }
    const platform::ProfileSnapshot written(file);
    checkSingleReads(file, written, section, key);
    checkUnchanged(written, before, section, key, false, "writing a key leaves every other key as it was");
    afterWrite = entriesOf(written, sections);
  } else {
    fuzz::check(fuzz::readFile(kName) == text, "a refused write leaves the file as it was");
    afterWrite = std::move(before);
  }

  if (platform::clearProfileSection(file, section)) {
    fuzz::settleFile(kName);
    fuzz::check(platform::getProfileKeys(file, section).empty(), "a cleared section has no keys");
    const platform::ProfileSnapshot cleared(file);
    fuzz::check(cleared.getKeys(section).empty(), "a cleared section has no keys");
    checkUnchanged(cleared, afterWrite, section, "", true, "clearing a section leaves the other sections as they were");
  }
  return 0;
}
