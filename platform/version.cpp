// The version block of the running program, looked up by version-function keys.
#include "platform/version.h"

#include <vector>

#include "platform/files.h"
#include "platform/sjis.h"

namespace platform {

namespace {

// The components of a key such as "\StringFileInfo\040904e4\ProductName".
std::vector<std::string_view> keyComponents(std::string_view key) {
  std::vector<std::string_view> parts;
  std::size_t i = 0;
  while (i < key.size()) {
    std::size_t j = key.find('\\', i);
    if (j == std::string_view::npos) j = key.size();
    // Empty components are dropped, so the leading backslash that queryVersionValue requires, or a
    // doubled one, adds no part: "\A\\B" gives A and B.
    if (j > i) parts.push_back(key.substr(i, j - i));
    i = j + 1;
  }
  return parts;
}

// Splits each half low byte first by hand, so the result does not depend on the host's byte order:
// {0x0409, 0x04E4} becomes 09 04 E4 04.
std::string translationBytes(const std::vector<VersionTranslation>& translations) {
  std::string bytes;
  for (const VersionTranslation& entry : translations) {
    for (std::uint16_t half : {entry.language, entry.codePage}) {
      bytes.push_back(static_cast<char>(half & 0xFF));
      bytes.push_back(static_cast<char>(half >> 8));
    }
  }
  return bytes;
}

}  // namespace

std::optional<VersionData> readFileVersionInfo(std::string_view fileName) {
  const ResourceTable* resources = programResources();
  if (resources == nullptr || !resources->hasVersion) return std::nullopt;
  const std::string& own = programPath();
  // The empty check comes first because an empty fileName would otherwise equal a program path
  // that is not set and be given the version block.
  if (own.empty() || !equalsIgnoreCase(fileName, own)) return std::nullopt;
  return VersionData(resources->version);
}

std::optional<std::string> queryVersionValue(const VersionData& data, std::string_view key) {
  if (key.empty() || key.front() != '\\') return std::nullopt;
  std::vector<std::string_view> parts = keyComponents(key);
  const VersionBlock& block = data.block();

  if (parts.size() == 2 && equalsIgnoreCase(parts[0], "VarFileInfo") && equalsIgnoreCase(parts[1], "Translation")) {
    // An empty table counts as no value, so a caller never receives an empty string here.
    if (block.translations.empty()) return std::nullopt;
    return translationBytes(block.translations);
  }
  if (parts.size() != 3 || !equalsIgnoreCase(parts[0], "StringFileInfo")) return std::nullopt;
  for (const VersionStringTable& table : block.stringTables) {
    // A table with the right key but without the name does not end the search; a later table with
    // the same key is still tried, and the first match wins.
    if (!equalsIgnoreCase(table.key, parts[1])) continue;
    for (const VersionString& value : table.values) {
      if (equalsIgnoreCase(value.name, parts[2])) return value.value;
    }
  }
  return std::nullopt;
}

}  // namespace platform
