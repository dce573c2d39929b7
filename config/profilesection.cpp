// Profile access bound to one file and section.
#include "config/profilesection.h"

#include "platform/files.h"
#include "platform/profile.h"
#include "platform/sjis.h"

// The section goes through SetSection so that both names are held to the same length limit.
ProfileSection::ProfileSection(std::string_view file, std::string_view section)
    : file_(platform::cutText(file, platform::kMaxPath)) {
  SetSection(section);
}

// Only the name changes; the file is not touched until the next read or write.
void ProfileSection::SetSection(std::string_view section) {
  section_ = platform::cutText(section, platform::kMaxPath);
}

// Nothing is kept in the object: each read passes the file and section names on again.
std::string ProfileSection::ReadString(std::string_view key, std::string_view defaultValue) const {
  return platform::getProfileString(file_, section_, key, defaultValue, platform::kProfileCapacity);
}

int ProfileSection::ReadInt(std::string_view key, int defaultValue) const {
  return platform::getProfileInt(file_, section_, key, defaultValue);
}

std::vector<std::string> ProfileSection::ReadKeys() const { return platform::getProfileKeys(file_, section_); }

// Const because only the file changes, not the handle; the result must be checked to notice a
// failed write.
bool ProfileSection::WriteString(std::string_view key, std::string_view value) const {
  return platform::writeProfileString(file_, section_, key, value);
}

bool ProfileSection::WriteInt(std::string_view key, int value) const {
  return WriteString(key, std::to_string(value));
}

// The section name stays set, so a later WriteString goes to the same section again.
bool ProfileSection::ClearSection() const { return platform::clearProfileSection(file_, section_); }
