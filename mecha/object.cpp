// Reading one shape object of a shape file into its integer wireframe.
#include "mecha/object.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <unordered_map>
#include <unordered_set>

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

struct VertexKey {
  std::int32_t x, y, z;
  friend bool operator==(const VertexKey&, const VertexKey&) = default;
};

struct VertexKeyHash {
  std::size_t operator()(const VertexKey& key) const {
    std::uint64_t h = static_cast<std::uint32_t>(key.x);
    h = h * 0x9E3779B97F4A7C15ULL ^ static_cast<std::uint32_t>(key.y);
    h = h * 0x9E3779B97F4A7C15ULL ^ static_cast<std::uint32_t>(key.z);
    return static_cast<std::size_t>(h ^ (h >> 29));
  }
};

// Appends vertices and edges to a wireframe while the object is read. The
// hash indexes give the same indices, order and counts as searching the lists
// from the start, without quadratic time on large objects.
class WireframeBuilder {
 public:
  explicit WireframeBuilder(Wireframe& wireframe) : wireframe_(wireframe) {}

  // Index of the vertex (x, y, z), appending it when it is new.
  int findVertex(std::int32_t x, std::int32_t y, std::int32_t z) {
    auto [entry, added] = vertexIndex_.try_emplace(VertexKey{x, y, z}, wireframe_.vertexCount());
    if (added) {
      wireframe_.x.push_back(x);
      wireframe_.y.push_back(y);
      wireframe_.z.push_back(z);
    }
    return entry->second;
  }

  // Adds the edge between a and b, smaller index first, unless a equals b or
  // the edge is already there.
  void addEdge(int a, int b) {
    if (a == b) return;
    if (a > b) std::swap(a, b);
    std::uint64_t key = (static_cast<std::uint64_t>(static_cast<std::uint32_t>(a)) << 32) |
                        static_cast<std::uint32_t>(b);
    if (!edges_.insert(key).second) return;
    wireframe_.edgeFrom.push_back(a);
    wireframe_.edgeTo.push_back(b);
  }

 private:
  Wireframe& wireframe_;
  std::unordered_map<VertexKey, int, VertexKeyHash> vertexIndex_;
  std::unordered_set<std::uint64_t> edges_;
};

// Consumes the further numbers of a vertex; false when a ")" or the end of the
// input came among them (the primitive ends there).
bool skipFurtherNumbers(TokenReader& reader, int count) {
  ShapeToken token;
  for (int i = 0; i < count; ++i) {
    if (!token.read(reader) || token.is(")")) return false;
  }
  return true;
}

enum class VertexRead { complete, closed };

// Reads x, y and z, each from its own token as the integer its leading decimal
// part gives; closed when a ")" (or the end) comes in place of a coordinate.
VertexRead readCoordinates(TokenReader& reader, std::int32_t (&coordinates)[3]) {
  ShapeToken token;
  for (std::int32_t& coordinate : coordinates) {
    if (!token.read(reader) || token.is(")")) return VertexRead::closed;
    coordinate = leadingInteger(token.view());
  }
  return VertexRead::complete;
}

// kind "(" vertex vertex ... ")", after the word "prim". A ")" that cuts a
// vertex short drops that vertex and closes the primitive; one among a vertex's
// further numbers keeps the vertex and closes the primitive.
void readPrimitive(TokenReader& reader, WireframeBuilder& builder, std::int32_t& triangleCount) {
  ShapeToken token;
  if (!token.read(reader)) return;
  int further = furtherNumbers(token);
  if (further < 0) return;  // the rest passes through the statement loop
  if (!token.read(reader) || !token.is("(")) return;

  std::int32_t coordinates[3] = {0, 0, 0};
  if (readCoordinates(reader, coordinates) == VertexRead::closed) return;
  int first = builder.findVertex(coordinates[0], coordinates[1], coordinates[2]);
  int previous = first;
  std::int32_t vertices = 1;
  if (skipFurtherNumbers(reader, further)) {
    while (readCoordinates(reader, coordinates) == VertexRead::complete) {
      int vertex = builder.findVertex(coordinates[0], coordinates[1], coordinates[2]);
      builder.addEdge(previous, vertex);
      previous = vertex;
      if (vertices < INT32_MAX) ++vertices;
      if (!skipFurtherNumbers(reader, further)) break;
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
      readPrimitive(reader, builder, wireframe_.triangleCount);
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
