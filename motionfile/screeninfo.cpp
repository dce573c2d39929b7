// Reading and writing the "Info:" view-settings block.
#include "motionfile/screeninfo.h"

#include <climits>
#include <cstdlib>
#include <string_view>

#include "platform/sjis.h"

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

bool isDigit(char ch) { return ch >= '0' && ch <= '9'; }

// The decimal number the token begins with; false unless it begins with a
// digit (so a sign is refused). Values beyond the 32-bit range stay at its top.
bool parseInteger(const char* token, std::int32_t& value) {
  if (!isDigit(token[0])) return false;
  long long number = 0;
  for (const char* p = token; isDigit(*p); ++p) {
    number = number * 10 + (*p - '0');
    if (number > INT32_MAX) number = INT32_MAX;
  }
  value = static_cast<std::int32_t>(number);
  return true;
}

// The longest prefix of the token that reads as a floating-point number.
bool parseReal(const char* token, double& value) {
  char* end = nullptr;
  double number = std::strtod(token, &end);
  if (end == token) return false;
  value = number;
  return true;
}

// "( x y z )", each a token of its own; stops early at a missing "(", at a ")"
// or at a token that is no number, keeping the components read so far.
Vec3d readVector(TokenReader& reader) {
  Vec3d vector;
  char token[kVectorTokenCapacity];
  reader.nextToken(token, sizeof token);
  if (std::string_view(token) != "(") return vector;
  for (int axis = 0; axis < 3; ++axis) {
    if (reader.nextToken(token, sizeof token) == 0) return vector;
    if (std::string_view(token) == ")") return vector;
    if (!parseReal(token, vector[axis])) return vector;
  }
  reader.nextToken(token, sizeof token);  // the closing ")"
  return vector;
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
      if (parseReal(token, DisplayScale)) presence |= kDisplayScale;
      continue;
    }
    const IntegerSetting* setting = nullptr;
    for (const auto& candidate : kIntegerSettings) {
      if (platform::equalsIgnoreCase(token, candidate.keyword)) setting = &candidate;
    }
    if (!setting) return true;  // the first token after the block
    reader.nextToken(token, capacity);
    if (parseInteger(token, this->*setting->field)) presence |= setting->bit;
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
