// INI profiles: reading and writing `[section]` / `key=value` settings files
// the way the toolset's settings have always been read and written.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Capacity of a string read from a profile (buffers of 260 characters).
constexpr std::size_t kProfileCapacity = 259;

// The value of `key` in `section` of the profile `file` (a program path):
// trimmed of blanks, a matching pair of enclosing " or ' removed, cut to
// `capacity` bytes without splitting a two-byte character. A missing file,
// section or key gives `defaultValue` (cut the same way). Section and key names
// match ignoring ASCII case; the first matching section and key win.
std::string getProfileString(std::string_view file, std::string_view section, std::string_view key,
                             std::string_view defaultValue, std::size_t capacity = kProfileCapacity);

// The value as an integer: leading blanks, an optional sign, then decimal
// digits or 0x and hexadecimal digits; a value without digits gives 0, a
// missing file, section or key `defaultValue`. Larger values wrap at 32 bits.
int getProfileInt(std::string_view file, std::string_view section, std::string_view key,
                  int defaultValue);

// The names of the keys of the first matching section, in file order.
std::vector<std::string> getProfileKeys(std::string_view file, std::string_view section);

// Sets `key` of `section` to `value`: the value of the key's line is replaced in
// place, or `key=value` is added after the last line of the section, or the
// section is added at the end of the file, or the file is created. Every other
// byte stays; lines written end with CR LF; the file is replaced atomically, so
// a failed write leaves it as it was. Names and values holding a line break,
// a key holding '=', a section holding ']' and names ending in the first byte
// of a two-byte character are refused (false).
bool writeProfileString(std::string_view file, std::string_view section, std::string_view key,
                        std::string_view value);

// Removes every section named `section` (ignoring case), header and lines.
// A missing file or section is no error.
bool clearProfileSection(std::string_view file, std::string_view section);

struct ProfileParse;

// One state of a profile, read once: for reading many keys as they stood
// together (the settings at loading) without looking at the file again for
// each. Its answers are those the functions above give for the file as it
// was when the snapshot was made; a missing or unreadable file gives every
// default.
class ProfileSnapshot {
 public:
  // The toolset's files are read as they are; a file of the program's own
  // may pass over a UTF-8 byte-order mark before its first line.
  enum class ByteOrderMark { kRead, kSkipped };

  explicit ProfileSnapshot(std::string_view file, ByteOrderMark mark = ByteOrderMark::kRead);

  std::string getString(std::string_view section, std::string_view key, std::string_view defaultValue,
                        std::size_t capacity = kProfileCapacity) const;
  int getInt(std::string_view section, std::string_view key, int defaultValue) const;
  std::vector<std::string> getKeys(std::string_view section) const;

 private:
  std::shared_ptr<const ProfileParse> parsed_;
};

}  // namespace platform
