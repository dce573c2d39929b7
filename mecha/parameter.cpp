// The pose parameter's copies, its text form, and reading it back.
#include "mecha/parameter.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

#include "config/numbers.h"
#include "text/triple.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// The text form gives angles in degrees; the conversions are evaluated in this
// order so that written and read values match the toolset's.
double toDegrees(double radians) { return radians * (1.0 / kPi) * 180.0; }
double toRadians(double degrees) { return degrees * kPi * (1.0 / 180.0); }

// Tokens of the text form: 127 bytes plus terminator.
constexpr std::size_t kTokenCapacity = 128;

bool isToken(const char* token, std::string_view text) { return std::string_view(token) == text; }

// A triple after its "(": a ")" or a token that is no number stops it early,
// the remaining values staying 0; after the third value the closing ")" is
// consumed unseen.
Vec3d readEntry(TokenReader& reader, char* token) {
  return toVec3d(readTriple(reader, token, kTokenCapacity, strtodReal));
}

}  // namespace

MechanicParameter::MechanicParameter(const MechanicParameter& other)
    : count(other.count), capacity(other.count), positionCount(other.positionCount),
      rotationCount(other.rotationCount) {
  if (count <= 0) {
    count = capacity = 0;
    return;
  }
  entries = std::make_unique<Vec3d[]>(count);
  std::copy(other.entries.get(), other.entries.get() + count, entries.get());
}

MechanicParameter& MechanicParameter::operator=(const MechanicParameter& other) {
  if (this == &other) return *this;
  int sourceCount = std::max(other.count, 0);
  if (capacity < sourceCount) {
    entries = std::make_unique<Vec3d[]>(sourceCount);
    capacity = sourceCount;
  }
  std::copy(other.entries.get(), other.entries.get() + sourceCount, entries.get());
  count = sourceCount;
  positionCount = other.positionCount;
  rotationCount = other.rotationCount;
  return *this;
}

MechanicParameter::MechanicParameter(MechanicParameter&& other) noexcept
    : entries(std::move(other.entries)),
      count(std::exchange(other.count, 0)),
      capacity(std::exchange(other.capacity, 0)),
      positionCount(std::exchange(other.positionCount, 0)),
      rotationCount(std::exchange(other.rotationCount, 0)) {}

MechanicParameter& MechanicParameter::operator=(MechanicParameter&& other) noexcept {
  if (this == &other) return *this;
  entries = std::move(other.entries);
  count = std::exchange(other.count, 0);
  capacity = std::exchange(other.capacity, 0);
  positionCount = std::exchange(other.positionCount, 0);
  rotationCount = std::exchange(other.rotationCount, 0);
  return *this;
}

void MechanicParameter::append(const Vec3d& entry) {
  if (count >= capacity) {
    const int grownCapacity = capacity < kGrowth ? kGrowth : 2 * capacity;
    auto grown = std::make_unique<Vec3d[]>(grownCapacity);
    std::copy(entries.get(), entries.get() + count, grown.get());
    entries = std::move(grown);
    capacity = grownCapacity;
  }
  entries[count++] = entry;
}

bool MechanicParameter::read(TokenReader& reader) {
  count = positionCount = rotationCount = 0;
  tooManyEntries = false;
  auto fail = [this] {
    count = positionCount = rotationCount = 0;
    return false;
  };
  char token[kTokenCapacity];
  if (reader.nextToken(token, sizeof token) == 0 || !isToken(token, "(")) return fail();
  if (reader.nextToken(token, sizeof token) == 0) return fail();
  if (std::optional<std::int32_t> positions = leadingDigits(token)) {
    positionCount = *positions;
    if (reader.nextToken(token, sizeof token) == 0) return fail();
    if (std::optional<std::int32_t> rotations = leadingDigits(token)) {
      rotationCount = *rotations;
      if (reader.nextToken(token, sizeof token) == 0) return fail();
    }
  }

  // The token after each triple is its successor's "(" or the closing ")";
  // the end of the input simply ends the reading.
  bool more = true;
  const auto tooMany = [this, &fail] {
    if (count < kMaxEntries) return false;
    fail();
    tooManyEntries = true;
    return true;
  };
  while (more && count < positionCount && isToken(token, "(")) {
    if (tooMany()) return false;
    append(readEntry(reader, token));
    more = reader.nextToken(token, sizeof token) != 0;
  }
  while (more && isToken(token, "(")) {
    if (tooMany()) return false;
    Vec3d degrees = readEntry(reader, token);
    append({toRadians(degrees.x), toRadians(degrees.y), toRadians(degrees.z)});
    more = reader.nextToken(token, sizeof token) != 0;
  }
  rotationCount = count - positionCount;
  return true;
}

void MechanicParameter::write(platform::TextWriter& file) const {
  // Only entries that exist are written, however many the counts promise, and
  // the counts written are theirs: a cut-short reading (fewer position triples
  // than declared, a negative rotation count) would not read back, and every
  // block after it in a motion file would be lost.
  int existing = std::max(0, std::min(count, capacity));
  int positions = std::clamp(positionCount, 0, existing);
  file.print("(");
  file.print(" %d %d", positions, existing - positions);
  for (int i = 0; i < positions; ++i) {
    file.print(" ( %4.0lf %4.0lf %4.0lf )", entries[i].x, entries[i].y, entries[i].z);
  }
  for (int i = positions; i < existing; ++i) {
    file.print(" ( %4.0lf %4.0lf %4.0lf )", toDegrees(entries[i].x), toDegrees(entries[i].y), toDegrees(entries[i].z));
  }
  file.print(" )\n");
}
