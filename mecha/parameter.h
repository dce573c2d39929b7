// A pose parameter: positions of a mecha's root parts followed by the rotation
// of every part relative to its parent, with its text form.
#pragma once

#include <memory>

#include "motion/vec3d.h"
#include "platform/files.h"
#include "text/tokenreader.h"

// The value type that Mechanic names Parameter. Entries [0, positionCount) are
// positions in model units, the entries after them rotation angle triples in
// radians. Every loop over the entries stops at `count`: the two counts are
// kept as read and may promise entries that are not there (rotationCount is
// negative when fewer position triples were read than declared).
class MechanicParameter {
 public:
  // The storage's first size while reading; it doubles whenever it is full,
  // so that reading a long entry list stays linear.
  static constexpr int kGrowth = 4;
  // The most entries one parameter reads: a mecha has one per part and root,
  // a few hundred at most. A text form with more is refused (a damaged or
  // hostile file), before it takes the memory of millions.
  static constexpr int kMaxEntries = 100000;

  MechanicParameter() = default;
  // Allocates exactly `count` entries.
  MechanicParameter(const MechanicParameter& other);
  // Copies the counts and entries; the storage is replaced only when its
  // capacity is below the source's count, and then holds exactly that many.
  MechanicParameter& operator=(const MechanicParameter& other);
  // Take over other's storage and counts, leaving it empty (as a new one).
  MechanicParameter(MechanicParameter&& other) noexcept;
  MechanicParameter& operator=(MechanicParameter&& other) noexcept;
  ~MechanicParameter() = default;

  // Entry i, or (0, 0, 0) when there is no such entry.
  Vec3d entryOrZero(int i) const {
    if (i < 0 || i >= count || i >= capacity || !entries) return {};
    return entries[i];
  }
  // Appends an entry, growing the storage to kGrowth entries, or to twice its
  // size, when it is full.
  void append(const Vec3d& entry);

  // Reads the text form "( P R ( x y z ) ... )": P position triples in model
  // units, then rotation triples in degrees. Fails, leaving no entries and both
  // counts 0, when the first token is not "(" or the input ends before the
  // first triple, and also, with tooManyEntries set, when it holds more than
  // kMaxEntries triples (the reading stops at the first one past the bound).
  // The rotation count becomes count - positionCount whatever R said. The
  // storage is kept for reuse.
  bool read(TokenReader& reader);
  // Writes the text form: "( P R", each existing entry as " ( x y z )" with
  // rotations in degrees, all rounded to whole numbers, then " )" and a line
  // feed.
  void write(platform::TextWriter& file) const;

  std::unique_ptr<Vec3d[]> entries;
  int count = 0;          // entries in use
  int capacity = 0;       // entries allocated
  int positionCount = 0;  // leading position entries, one per root part
  int rotationCount = 0;  // rotation entries, one per part
  // The last read() failed for passing kMaxEntries; copies leave it unset.
  bool tooManyEntries = false;
};
