// Reading one shape object of a shape file into its integer wireframe.
#include "mecha/object.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <vector>

#include "config/numbers.h"
#include "mecha/token.h"
#include "platform/sjis.h"
#include "text/tokenreader.h"

namespace {

// Tokens of shape files: 127 bytes and the terminator.
using ShapeToken = Token<128>;

// Further numbers after x, y and z of each vertex, by primitive kind; -1 for a
// word that is no primitive kind.
int furtherNumbers(const ShapeToken& kind) {
  if (kind.is("poly")) return 0;
  if (kind.is("shade")) return 3;
  if (kind.is("uvpoly")) return 2;
  if (kind.is("uvshade")) return 5;
  return -1;
}

std::uint64_t mix(std::uint64_t h) {
  h ^= h >> 33;
  h *= 0xFF51AFD7ED558CCDULL;
  h ^= h >> 33;
  h *= 0xC4CEB9FE1A85EC53ULL;
  h ^= h >> 33;
  return h;
}

// Open-addressing hash set of entries that carry their own key; Entry has an
// `empty()` test and a default value that is empty. The table is kept at most
// half full, so lookups touch one or two neighbouring slots.
template <class Entry>
class FlatIndex {
 public:
  // The slot of the entry equal to probe, or the empty slot where it belongs.
  Entry& slotFor(const Entry& probe, std::uint64_t hash) {
    std::size_t mask = slots_.size() - 1;
    for (std::size_t i = static_cast<std::size_t>(hash) & mask;; i = (i + 1) & mask) {
      Entry& slot = slots_[i];
      if (slot.empty() || slot.sameKey(probe)) return slot;
    }
  }
  // Call after filling an empty slot; doubles the table when half full.
  void added() {
    if (++size_ * 2 < slots_.size()) return;
    std::vector<Entry> old(slots_.size() * 2);
    old.swap(slots_);
    std::size_t mask = slots_.size() - 1;
    for (const Entry& entry : old) {
      if (entry.empty()) continue;
      std::size_t i = static_cast<std::size_t>(entry.hash()) & mask;
      while (!slots_[i].empty()) i = (i + 1) & mask;
      slots_[i] = entry;
    }
  }

 private:
  std::vector<Entry> slots_ = std::vector<Entry>(64);
  std::size_t size_ = 0;
};

struct VertexSlot {
  std::int32_t x = 0, y = 0, z = 0;
  std::int32_t index = -1;  // position in the vertex list; -1 for an empty slot

  bool empty() const { return index < 0; }
  bool sameKey(const VertexSlot& other) const { return x == other.x && y == other.y && z == other.z; }
  std::uint64_t hash() const {
    std::uint64_t h = mix(static_cast<std::uint32_t>(x));
    h = mix(h ^ static_cast<std::uint32_t>(y));
    return mix(h ^ static_cast<std::uint32_t>(z));
  }
};

struct EdgeSlot {
  static constexpr std::uint64_t kEmpty = ~std::uint64_t{0};
  std::uint64_t ends = kEmpty;  // smaller index in the high half

  bool empty() const { return ends == kEmpty; }
  bool sameKey(const EdgeSlot& other) const { return ends == other.ends; }
  std::uint64_t hash() const { return mix(ends); }
};

// Appends vertices and edges to a wireframe while the object is read. The
// hash indexes give the same indices, order and counts as searching the lists
// from the start, without quadratic time on large objects.
class WireframeBuilder {
 public:
  explicit WireframeBuilder(Wireframe& wireframe) : wireframe_(wireframe) {}

  // Index of the vertex (x, y, z), appending it when it is new.
  int findVertex(std::int32_t x, std::int32_t y, std::int32_t z) {
    VertexSlot probe{x, y, z, 0};
    VertexSlot& slot = vertices_.slotFor(probe, probe.hash());
    if (!slot.empty()) return slot.index;
    slot = VertexSlot{x, y, z, wireframe_.vertexCount()};
    int index = slot.index;
    wireframe_.x.push_back(x);
    wireframe_.y.push_back(y);
    wireframe_.z.push_back(z);
    vertices_.added();
    return index;
  }

  // Adds the edge between a and b, smaller index first, unless a equals b or
  // the edge is already there.
  void addEdge(int a, int b) {
    if (a == b) return;
    if (a > b) std::swap(a, b);
    EdgeSlot probe{(static_cast<std::uint64_t>(static_cast<std::uint32_t>(a)) << 32) | static_cast<std::uint32_t>(b)};
    EdgeSlot& slot = edges_.slotFor(probe, probe.hash());
    if (!slot.empty()) return;
    slot = probe;
    wireframe_.edgeFrom.push_back(a);
    wireframe_.edgeTo.push_back(b);
    edges_.added();
  }

 private:
  Wireframe& wireframe_;
  FlatIndex<VertexSlot> vertices_;
  FlatIndex<EdgeSlot> edges_;
};

// Consumes the further numbers of a vertex; false when a ")" or the end of the
// input came among them (the primitive ends there). `token` is the primitive's
// buffer, shared by its vertices.
bool skipFurtherNumbers(TokenReader& reader, ShapeToken& token, int count) {
  for (int i = 0; i < count; ++i) {
    if (!token.read(reader) || token.is(")")) return false;
  }
  return true;
}

enum class VertexRead { complete, closed };

// Reads x, y and z, each from its own token as the integer its leading decimal
// part gives; closed when a ")" (or the end) comes in place of a coordinate.
VertexRead readCoordinates(TokenReader& reader, ShapeToken& token, std::int32_t (&coordinates)[3]) {
  for (std::int32_t& coordinate : coordinates) {
    if (!token.read(reader) || token.is(")")) return VertexRead::closed;
    coordinate = leadingInteger(token.view());
  }
  return VertexRead::complete;
}

// kind "(" vertex vertex ... ")", after the word "prim", read through the
// body's token buffer (its content is not needed after). A ")" that cuts a
// vertex short drops that vertex and closes the primitive; one among a vertex's
// further numbers keeps the vertex and closes the primitive.
void readPrimitive(TokenReader& reader, ShapeToken& token, WireframeBuilder& builder, std::int32_t& triangleCount) {
  if (!token.read(reader)) return;
  int further = furtherNumbers(token);
  if (further < 0) return;  // the rest passes through the statement loop
  if (!token.read(reader) || !token.is("(")) return;

  std::int32_t coordinates[3] = {0, 0, 0};
  if (readCoordinates(reader, token, coordinates) == VertexRead::closed) return;
  int first = builder.findVertex(coordinates[0], coordinates[1], coordinates[2]);
  int previous = first;
  std::int32_t vertices = 1;
  if (skipFurtherNumbers(reader, token, further)) {
    while (readCoordinates(reader, token, coordinates) == VertexRead::complete) {
      int vertex = builder.findVertex(coordinates[0], coordinates[1], coordinates[2]);
      builder.addEdge(previous, vertex);
      previous = vertex;
      if (vertices < INT32_MAX) ++vertices;
      if (!skipFurtherNumbers(reader, token, further)) break;
    }
  }
  builder.addEdge(previous, first);
  std::int64_t total = static_cast<std::int64_t>(triangleCount) + vertices - 2;
  triangleCount = static_cast<std::int32_t>(std::clamp<std::int64_t>(total, INT32_MIN, INT32_MAX));
}

}  // namespace

void BoundingBox::include(std::int32_t x, std::int32_t y, std::int32_t z) {
  maxX = std::max(maxX, x);
  minX = std::min(minX, x);
  maxY = std::max(maxY, y);
  minY = std::min(minY, y);
  maxZ = std::max(maxZ, z);
  minZ = std::min(minZ, z);
}

void Wireframe::computeBox() {
  box = BoundingBox();
  for (std::size_t i = 0; i < x.size(); ++i) box.include(x[i], y[i], z[i]);
}

Ref<Object> Object::read(TokenReader& reader) {
  Ref<Object> object = Ref<Object>::adopt(new Object());
  object->readBody(reader);
  return object;
}

void Object::readBody(TokenReader& reader) {
  ShapeToken token;
  if (!token.read(reader) || !token.is("suf")) return;
  token.read(reader);
  setName(token.view());
  if (!token.read(reader) || !token.is("{")) return;
  valid_ = true;

  WireframeBuilder builder(wireframe_);
  while (token.read(reader) && !token.is("}")) {
    if (token.is("atr")) {
      token.read(reader);
    } else if (token.is("prim")) {
      readPrimitive(reader, token, builder, wireframe_.triangleCount);
    }
  }
  wireframe_.computeBox();
}

Object* Object::addRef() {
  ++referenceCount_;
  return this;
}

void Object::release() {
  if (--referenceCount_ <= 0) delete this;
}

Object* Object::cloneForPart() { return addRef(); }

void Object::setSourceFile(std::string_view fileName) {
  sourceFile_ = platform::cutText(fileName, kFileNameCapacity);
}

std::string Object::significantName(std::string_view name) { return platform::cutText(name, kNameCapacity); }
