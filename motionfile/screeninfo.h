// The editors' view settings carried through the converter: read from and
// written to "Info:" blocks, with a presence bit per setting.
#pragma once

#include <cstddef>
#include <cstdint>

#include "motion/vec3d.h"
#include "platform/files.h"
#include "text/tokenreader.h"

class ScreenInfo {
 public:
  // Presence bits: a setting is written only when its bit is set.
  static constexpr std::uint32_t kDisplayScale = 0x001;
  static constexpr std::uint32_t kDisplayOffset = 0x002;
  static constexpr std::uint32_t kMeshFlag = 0x004;
  static constexpr std::uint32_t kMeshSpacing = 0x008;
  static constexpr std::uint32_t kShowStatus = 0x010;
  static constexpr std::uint32_t kShowAttr = 0x020;
  static constexpr std::uint32_t kGridFlag = 0x040;
  static constexpr std::uint32_t kGridSpacing = 0x080;
  static constexpr std::uint32_t kRotSpacing = 0x100;
  static constexpr std::uint32_t kScaleSpacing = 0x200;
  static constexpr std::uint32_t kCurrentFrame = 0x400;

  ScreenInfo() = default;
  ScreenInfo(const ScreenInfo&) = default;
  ScreenInfo& operator=(const ScreenInfo&) = default;
  virtual ~ScreenInfo() = default;

  // `token` is the caller's token buffer of `capacity` bytes holding the
  // current token. Unless it is "Info:" (any case) nothing is read, the buffer
  // stays as it is and the result is false. Otherwise the block is read and
  // the result is true; the buffer then holds the first token after the block,
  // or is empty at the end of the input. Malformed values are dropped.
  bool readBlock(TokenReader& reader, char* token, std::size_t capacity);
  // Writes "Info:" and a line per present setting; nothing at all when no
  // setting is present. Always 1: the caller checks the file's error state.
  int writeBlock(platform::TextWriter& file) const;

  std::uint32_t presence = 0;
  double DisplayScale = 0.0;
  Vec3d DisplayOffset;
  std::int32_t MeshFlag = 0;
  std::int32_t MeshSpacing = 0;
  std::int32_t ShowStatus = 0;
  std::int32_t ShowAttr = 0;
  std::int32_t GridFlag = 0;
  std::int32_t GridSpacing = 0;
  std::int32_t RotSpacing = 0;
  std::int32_t ScaleSpacing = 0;
  std::int32_t CurrentFrame = 0;
};
