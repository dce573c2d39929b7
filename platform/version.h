// Version resources: the version block of the running program's own file,
// looked up by the keys of the version functions.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/resource.h"

namespace platform {

// A file's version resource, owned by the caller.
class VersionData {
 public:
  explicit VersionData(VersionBlock block) : block_(std::move(block)) {}
  const VersionBlock& block() const { return block_; }

 private:
  VersionBlock block_;
};

// The version resource of fileName (program form). Only the running program's
// own file (programPath(), compared ignoring ASCII case) has one, and only
// when the registered resources hold a version block; any other file has none.
std::optional<VersionData> readFileVersionInfo(std::string_view fileName);

// Looks a value up, keys matched ignoring ASCII case:
// - "\VarFileInfo\Translation": the translation table as bytes, each entry a
//   16-bit language then a 16-bit code page, little-endian (so the first four
//   bytes read as one little-endian 32-bit value have the code page in the high
//   half);
// - "\StringFileInfo\<8 hex digits>\<name>": the string value, without a
//   terminator.
// Nothing when there is no such value.
std::optional<std::string> queryVersionValue(const VersionData& data, std::string_view key);

}  // namespace platform
