// The handle through which the toolset's settings files are read and written:
// a profile file and its current section.
#pragma once

#include <string>
#include <string_view>
#include <vector>

class ProfileSection {
 public:
  explicit ProfileSection(std::string_view file, std::string_view section = {});

  void SetSection(std::string_view section);
  const std::string& file() const { return file_; }
  const std::string& section() const { return section_; }

  // At most 259 characters; the default when the file, section or key is missing.
  std::string ReadString(std::string_view key, std::string_view defaultValue = {}) const;
  int ReadInt(std::string_view key, int defaultValue) const;
  // The key names of the section, in file order.
  std::vector<std::string> ReadKeys() const;
  bool WriteString(std::string_view key, std::string_view value) const;
  // Writes the decimal text of `value`.
  bool WriteInt(std::string_view key, int value) const;
  // Removes the whole section from the file.
  bool ClearSection() const;

 private:
  std::string file_;     // at most 259 characters
  std::string section_;  // at most 259 characters
};
