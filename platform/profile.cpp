// INI profiles on top of the file layer. A profile is parsed once and the
// parse reused while the file keeps its state (identity, size, modification
// time), so reads see the file as it is now without reading it again for every
// key; writes rebuild the bytes with only the touched line changed, replace
// the file atomically and drop the parses kept.
#include "platform/profile.h"

#include <cerrno>
#include <cstdint>
#include <ctime>
#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>

#include "platform/files.h"
#include "platform/sjis.h"

namespace platform {

namespace {

constexpr std::string_view kLineEnd = "\r\n";

bool isBlank(char ch) { return ch == ' ' || ch == '\t'; }

std::string_view trim(std::string_view text) {
  while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
  return text;
}

std::string_view unquote(std::string_view value) {
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
    return value.substr(1, value.size() - 2);
  return value;
}

struct Line {
  enum Kind { kBlank, kComment, kSection, kKey, kOther };
  Kind kind = kOther;
  std::size_t begin = 0;       // first byte of the line
  std::size_t contentEnd = 0;  // end of the text, before CR LF or LF
  std::size_t end = 0;         // after the line feed, if any
  bool terminated = false;     // ends with a line feed
  std::string_view name;       // section or key name, trimmed
  std::size_t valueBegin = 0;  // key lines: the byte after '='
};

Line classify(std::string_view data, std::size_t begin, std::size_t contentEnd) {
  Line line;
  line.begin = begin;
  line.contentEnd = contentEnd;
  std::string_view content = data.substr(begin, contentEnd - begin);
  std::size_t p = 0;
  while (p < content.size() && isBlank(content[p])) ++p;
  if (p == content.size()) {
    line.kind = Line::kBlank;
    return line;
  }
  if (content[p] == ';') {
    line.kind = Line::kComment;
    return line;
  }
  if (content[p] == '[') {
    std::string_view rest = content.substr(p + 1);
    std::size_t close = findFirst(rest, ']');
    line.kind = Line::kSection;
    line.name = trim(rest.substr(0, close));
    return line;
  }
  std::size_t equals = findFirst(content, '=', p);
  if (equals == std::string_view::npos) return line;
  line.kind = Line::kKey;
  line.name = trim(content.substr(p, equals - p));
  line.valueBegin = begin + equals + 1;
  return line;
}

// Lines end at line feeds; a carriage return before one is not part of the
// text, nor is one that ends a file cut short after it.
std::vector<Line> splitLines(std::string_view data) {
  std::vector<Line> lines;
  std::size_t begin = 0;
  while (begin < data.size()) {
    std::size_t feed = data.find('\n', begin);
    bool terminated = feed != std::string_view::npos;
    std::size_t stop = terminated ? feed : data.size();
    std::size_t contentEnd = (stop > begin && data[stop - 1] == '\r') ? stop - 1 : stop;
    Line line = classify(data, begin, contentEnd);
    line.terminated = terminated;
    line.end = terminated ? feed + 1 : data.size();
    lines.push_back(line);
    begin = line.end;
  }
  return lines;
}

}  // namespace

// A profile's bytes and their lines, whose names point into the bytes: built
// in place and never moved.
struct ProfileParse {
  std::string data;
  std::vector<Line> lines;
  // For reading many keys of a large file without a search through its lines
  // for each: the first header of each section name, and the first line of
  // each key in it, by their names folded as compareIgnoreCase folds them.
  std::unordered_map<std::string, std::size_t> sections;
  std::unordered_map<std::string, std::size_t> keys;  // "header index\nkey"
};

namespace {

enum class Loaded { kRead, kMissing, kFailed };

struct CachedProfile {
  std::string file;
  FileState state;
  std::shared_ptr<const ProfileParse> parsed;
};

// The few profiles read last (the settings file and the L1 one at start-up).
constexpr std::size_t kCachedProfiles = 4;
// How long ago a file must have been modified for its parse to be kept.
constexpr long long kSettledSeconds = 2;
std::string keyOf(std::size_t header, std::string_view key) {
  return std::to_string(header) + "\n" + foldIgnoringCase(key);
}

// Splits the profile's bytes into lines and indexes them.
void parseLines(ProfileParse& parse) {
  parse.lines = splitLines(parse.data);
  std::size_t header = std::string_view::npos;
  for (std::size_t i = 0; i < parse.lines.size(); ++i) {
    const Line& line = parse.lines[i];
    if (line.kind == Line::kSection) {
      // Only the first section of a name is ever looked into.
      header = parse.sections.try_emplace(foldIgnoringCase(line.name), i).second ? i : std::string_view::npos;
    } else if (line.kind == Line::kKey && header != std::string_view::npos) {
      parse.keys.try_emplace(keyOf(header, line.name), i);
    }
  }
}

std::vector<CachedProfile>& profileCache() {
  static std::vector<CachedProfile> cache;
  return cache;
}

Loaded loadProfile(std::string_view file, std::shared_ptr<const ProfileParse>& parsed) {
  parsed.reset();
  const std::optional<FileState> before = fileState(file);
  std::vector<CachedProfile>& cache = profileCache();
  if (before) {
    for (const CachedProfile& entry : cache) {
      if (entry.state == *before && entry.file == file) {
        parsed = entry.parsed;
        return Loaded::kRead;
      }
    }
  }
  BinaryFile in;
  if (!in.open(file)) return fileExists(file) ? Loaded::kFailed : Loaded::kMissing;
  auto fresh = std::make_shared<ProfileParse>();
  char buffer[65536];
  while (std::size_t n = in.read(buffer, sizeof buffer)) fresh->data.append(buffer, n);
  parseLines(*fresh);
  parsed = fresh;
  // Kept only when the file did not change while it was read, and when its
  // modification time is a while ago: file times advance in steps of a few
  // milliseconds, so a file rewritten in place just now could change again
  // without its state telling.
  const std::optional<FileState> after = fileState(file);
  if (before && after && *before == *after && after->modifiedSeconds + kSettledSeconds < std::time(nullptr)) {
    std::erase_if(cache, [&](const CachedProfile& entry) { return entry.file == file; });
    if (cache.size() >= kCachedProfiles) cache.erase(cache.begin());
    cache.push_back({std::string(file), *after, parsed});
  }
  return Loaded::kRead;
}

// The bytes of a profile, for rewriting it.
Loaded loadProfile(std::string_view file, std::string& data) {
  std::shared_ptr<const ProfileParse> parsed;
  const Loaded loaded = loadProfile(file, parsed);
  data = parsed ? parsed->data : std::string();
  return loaded;
}

// Position in `lines` of the first header named `section`, or npos.
std::size_t findSection(const std::vector<Line>& lines, std::string_view section, std::size_t from = 0) {
  section = trim(section);
  for (std::size_t i = from; i < lines.size(); ++i)
    if (lines[i].kind == Line::kSection && equalsIgnoreCase(lines[i].name, section)) return i;
  return std::string_view::npos;
}

// One past the last line of the section whose header is at `header`.
std::size_t sectionEnd(const std::vector<Line>& lines, std::size_t header) {
  std::size_t i = header + 1;
  while (i < lines.size() && lines[i].kind != Line::kSection) ++i;
  return i;
}

std::size_t findKey(const std::vector<Line>& lines, std::size_t header, std::string_view key) {
  key = trim(key);
  std::size_t end = sectionEnd(lines, header);
  for (std::size_t i = header + 1; i < end; ++i)
    if (lines[i].kind == Line::kKey && equalsIgnoreCase(lines[i].name, key)) return i;
  return std::string_view::npos;
}

// The raw value (trimmed, unquoted) of the key, or false when there is none
// (nor a file).
bool lookUp(const ProfileParse* parsed, std::string_view section, std::string_view key, std::string& value) {
  if (parsed == nullptr) return false;
  const std::string_view data = parsed->data;
  const std::vector<Line>& lines = parsed->lines;
  const auto header = parsed->sections.find(foldIgnoringCase(trim(section)));
  if (header == parsed->sections.end()) return false;
  const auto at = parsed->keys.find(keyOf(header->second, trim(key)));
  if (at == parsed->keys.end()) return false;
  const Line& line = lines[at->second];
  value = std::string(unquote(trim(data.substr(line.valueBegin, line.contentEnd - line.valueBegin))));
  return true;
}

int digitValue(char ch) {
  if (ch >= '0' && ch <= '9') return ch - '0';
  if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
  if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
  return 99;
}

int parseInteger(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && isBlank(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  unsigned base = 10;
  if (i + 2 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X') &&
      digitValue(text[i + 2]) < 16) {
    base = 16;
    i += 2;
  }
  std::uint32_t value = 0;
  for (; i < text.size(); ++i) {
    unsigned digit = static_cast<unsigned>(digitValue(text[i]));
    if (digit >= base) break;
    value = value * base + digit;
  }
  if (negative) value = 0u - value;
  return static_cast<int>(value);
}

bool holdsLineBreak(std::string_view text) { return text.find_first_of("\r\n") != std::string_view::npos; }

// True when the text ends in the first byte of a two-byte character: written
// as a name, it would take the "]" or "=" after it for its second byte.
bool endsInsideCharacter(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (!isLeadByte(text[i])) continue;
    if (i + 1 == text.size()) return true;
    ++i;
  }
  return false;
}

bool commitProfile(std::string_view file, std::string_view data) {
  // Whatever the write does, no parse of the file before it is used again (a
  // link may name a file kept under another name).
  profileCache().clear();
  // A profile kept elsewhere and linked in is updated where it lives.
  TextWriter out;
  if (!out.open(file, TextWriter::Link::kWriteThrough)) {
    errno = out.errorNumber();
    return false;
  }
  out.writeBytes(data);
  if (out.commit()) return true;
  errno = out.errorNumber();
  return false;
}

// What must precede lines added after `line`: a line end if it has none.
std::string_view completion(std::string_view data, const Line& line) {
  if (line.terminated) return {};
  return (line.end > line.begin && data[line.end - 1] == '\r') ? std::string_view("\n") : kLineEnd;
}

}  // namespace

ProfileSnapshot::ProfileSnapshot(std::string_view file, ByteOrderMark mark) {
  std::shared_ptr<const ProfileParse> parsed;
  if (loadProfile(file, parsed) != Loaded::kRead) return;
  constexpr std::string_view kMark = "\xEF\xBB\xBF";
  if (mark == ByteOrderMark::kSkipped && std::string_view(parsed->data).starts_with(kMark)) {
    // A parse of its own: the cached one is the file's as the toolset reads it.
    auto skipped = std::make_shared<ProfileParse>();
    skipped->data = parsed->data.substr(kMark.size());
    parseLines(*skipped);
    parsed = std::move(skipped);
  }
  parsed_ = std::move(parsed);
}

std::string ProfileSnapshot::getString(std::string_view section, std::string_view key,
                                       std::string_view defaultValue, std::size_t capacity) const {
  std::string value;
  if (!lookUp(parsed_.get(), section, key, value)) return cutText(defaultValue, capacity);
  return cutText(value, capacity);
}

int ProfileSnapshot::getInt(std::string_view section, std::string_view key, int defaultValue) const {
  std::string value;
  if (!lookUp(parsed_.get(), section, key, value)) return defaultValue;
  return parseInteger(value);
}

std::vector<std::string> ProfileSnapshot::getKeys(std::string_view section) const {
  std::vector<std::string> keys;
  if (!parsed_) return keys;
  const std::vector<Line>& lines = parsed_->lines;
  std::size_t header = findSection(lines, section);
  if (header == std::string_view::npos) return keys;
  std::size_t end = sectionEnd(lines, header);
  for (std::size_t i = header + 1; i < end; ++i)
    if (lines[i].kind == Line::kKey) keys.emplace_back(lines[i].name);
  return keys;
}

std::string getProfileString(std::string_view file, std::string_view section, std::string_view key,
                             std::string_view defaultValue, std::size_t capacity) {
  return ProfileSnapshot(file).getString(section, key, defaultValue, capacity);
}

int getProfileInt(std::string_view file, std::string_view section, std::string_view key, int defaultValue) {
  return ProfileSnapshot(file).getInt(section, key, defaultValue);
}

std::vector<std::string> getProfileKeys(std::string_view file, std::string_view section) {
  return ProfileSnapshot(file).getKeys(section);
}

bool writeProfileString(std::string_view file, std::string_view section, std::string_view key,
                        std::string_view value) {
  if (holdsLineBreak(section) || holdsLineBreak(key) || holdsLineBreak(value)) return false;
  if (findFirst(section, ']') != std::string_view::npos || findFirst(key, '=') != std::string_view::npos)
    return false;
  // A key that would read back as a comment or a header could never be found.
  std::string_view keyName = trim(key);
  if (!keyName.empty() && (keyName.front() == ';' || keyName.front() == '[')) return false;
  if (endsInsideCharacter(trim(section)) || endsInsideCharacter(keyName)) return false;

  std::string data;
  Loaded loaded = loadProfile(file, data);
  if (loaded == Loaded::kFailed) return false;

  std::string keyLine = std::string(keyName) + "=" + std::string(value) + std::string(kLineEnd);
  std::vector<Line> lines = splitLines(data);
  std::size_t header = findSection(lines, section);
  if (header == std::string_view::npos) {
    std::string updated = data;
    if (!lines.empty()) updated += completion(data, lines.back());
    updated += "[" + std::string(trim(section)) + "]" + std::string(kLineEnd) + keyLine;
    return commitProfile(file, updated);
  }

  std::size_t at = findKey(lines, header, key);
  if (at != std::string_view::npos) {
    const Line& line = lines[at];
    std::string updated = data.substr(0, line.valueBegin);
    updated += value;
    updated += std::string_view(data).substr(line.contentEnd);
    return commitProfile(file, updated);
  }

  // After the section's last line that is not blank, so that blank lines
  // separating it from the next section stay where they are.
  std::size_t last = header;
  for (std::size_t i = header + 1; i < sectionEnd(lines, header); ++i)
    if (lines[i].kind != Line::kBlank) last = i;
  const Line& line = lines[last];
  std::string updated = data.substr(0, line.end);
  updated += completion(data, line);
  updated += keyLine;
  updated += std::string_view(data).substr(line.end);
  return commitProfile(file, updated);
}

bool clearProfileSection(std::string_view file, std::string_view section) {
  std::string data;
  Loaded loaded = loadProfile(file, data);
  if (loaded == Loaded::kMissing) return true;
  if (loaded == Loaded::kFailed) return false;
  std::vector<Line> lines = splitLines(data);
  std::size_t header = findSection(lines, section);
  if (header == std::string_view::npos) return true;

  std::string updated;
  std::size_t kept = 0;  // first byte not yet copied
  while (header != std::string_view::npos) {
    std::size_t end = sectionEnd(lines, header);
    updated.append(data, kept, lines[header].begin - kept);
    kept = end < lines.size() ? lines[end].begin : data.size();
    header = findSection(lines, section, end);
  }
  updated.append(data, kept, std::string::npos);
  return commitProfile(file, updated);
}

}  // namespace platform
