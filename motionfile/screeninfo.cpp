// Reading and writing the "Info:" view-settings block.
#include "motionfile/screeninfo.h"

#include <optional>
#include <string_view>

#include "config/numbers.h"
#include "platform/sjis.h"
#include "text/triple.h"

namespace {

// The integer settings: keyword, presence bit and field.
struct IntegerSetting {
  const char* keyword;
  std::uint32_t bit;
  std::int32_t ScreenInfo::*field;
};

constexpr IntegerSetting kIntegerSettings[] = {
    {"MeshFlag:", ScreenInfo::kMeshFlag, &ScreenInfo::MeshFlag},
    {"MeshSpacing:", ScreenInfo::kMeshSpacing, &ScreenInfo::MeshSpacing},
    {"ShowStatus:", ScreenInfo::kShowStatus, &ScreenInfo::ShowStatus},
    {"ShowAttr:", ScreenInfo::kShowAttr, &ScreenInfo::ShowAttr},
    {"GridFlag:", ScreenInfo::kGridFlag, &ScreenInfo::GridFlag},
    {"GridSpacing:", ScreenInfo::kGridSpacing, &ScreenInfo::GridSpacing},
    {"RotSpacing:", ScreenInfo::kRotSpacing, &ScreenInfo::RotSpacing},
    {"ScaleSpacing:", ScreenInfo::kScaleSpacing, &ScreenInfo::ScaleSpacing},
    {"CurrentFrame:", ScreenInfo::kCurrentFrame, &ScreenInfo::CurrentFrame},
};

// Token buffer of the vector value: 63 bytes plus terminator.
constexpr std::size_t kVectorTokenCapacity = 64;

// "( x y z )", each a token of its own; stops early at a missing "(", at a ")"
// or at a token that is no number, keeping the components read so far.
Vec3d readVector(TokenReader& reader) {
  char token[kVectorTokenCapacity];
  reader.nextToken(token, sizeof token);
  if (std::string_view(token) != "(") return {};
  return toVec3d(readTriple(reader, token, sizeof token, strtodReal));
}

}  // namespace

bool ScreenInfo::readBlock(TokenReader& reader, char* token, std::size_t capacity) {
  if (!platform::equalsIgnoreCase(token, "Info:")) return false;
  while (reader.nextToken(token, capacity) != 0) {
    if (platform::equalsIgnoreCase(token, "DisplayOffset:")) {
      // Stored even when the vector is missing or cut short.
      DisplayOffset = readVector(reader);
      presence |= kDisplayOffset;
      continue;
    }
    if (platform::equalsIgnoreCase(token, "DisplayScale:")) {
      reader.nextToken(token, capacity);
      if (std::optional<double> scale = strtodReal(token)) {
        DisplayScale = *scale;
        presence |= kDisplayScale;
      }
      continue;
    }
    const IntegerSetting* setting = nullptr;
    for (const auto& candidate : kIntegerSettings) {
      if (platform::equalsIgnoreCase(token, candidate.keyword)) setting = &candidate;
    }
    if (!setting) return true;  // the first token after the block
    reader.nextToken(token, capacity);
    if (std::optional<std::int32_t> value = leadingDigits(token)) {
      this->*setting->field = *value;
      presence |= setting->bit;
    }
  }
  return true;
}

int ScreenInfo::writeBlock(platform::TextWriter& file) const {
  if (presence == 0) return 1;
  file.print("Info:\n");
  if (presence & kDisplayOffset) {
    file.print("\tDisplayOffset: ( %7.3lf %7.3lf %7.3lf )\n", DisplayOffset.x, DisplayOffset.y, DisplayOffset.z);
  }
  if (presence & kDisplayScale) file.print("\tDisplayScale: %14.12lf\n", DisplayScale);
  if (presence & kMeshFlag) file.print("\tMeshFlag: %d\n", MeshFlag);
  if (presence & kMeshSpacing) file.print("\tMeshSpacing: %d\n", MeshSpacing);
  if (presence & kShowStatus) file.print("\tShowStatus: %d\n", ShowStatus);
  if (presence & kShowAttr) file.print("\tShowAttr: %d\n", ShowAttr);
  if (presence & kGridFlag) file.print("\tGridFlag: %d\n", GridFlag);
  if (presence & kGridSpacing) file.print("\tGridSpacing: %d\n", GridSpacing);
  if (presence & kRotSpacing) file.print("\tRotSpacing: %d\n", RotSpacing);
  if (presence & kScaleSpacing) file.print("\tScaleSpacing: %d\n", ScaleSpacing);
  if (presence & kCurrentFrame) file.print("\tCurrentFrame: %d\n", CurrentFrame);
  return 1;
}
