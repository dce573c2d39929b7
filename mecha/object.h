// Object: one named shape of a shape file, reference counted and shared by the
// parts that stand on it; also the base of a loaded mecha (a unit's shape).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "mecha/ref.h"

class TokenReader;

// Largest and smallest x, y and z of a set of integer vertices; with none,
// -32767 for the largest and 32767 for the smallest.
struct BoundingBox {
  std::int32_t maxX = -32767;
  std::int32_t minX = 32767;
  std::int32_t maxY = -32767;
  std::int32_t minY = 32767;
  std::int32_t maxZ = -32767;
  std::int32_t minZ = 32767;

  void include(std::int32_t x, std::int32_t y, std::int32_t z);
  friend bool operator==(const BoundingBox&, const BoundingBox&) = default;
};

// The integer wireframe the toolset's display draws: distinct vertices, distinct
// edges (the smaller vertex index first) and the bounding box.
struct Wireframe {
  std::vector<std::int32_t> x, y, z;
  std::vector<std::int32_t> edgeFrom, edgeTo;
  BoundingBox box;
  std::int32_t triangleCount = 0;  // sum over the primitives of (vertices - 2)

  int vertexCount() const { return static_cast<int>(x.size()); }
  int edgeCount() const { return static_cast<int>(edgeFrom.size()); }
  void clear() { *this = Wireframe(); }
  // Recomputes box from the vertices.
  void computeBox();
};

// A shape: its name, the file it came from and its wireframe.
//
// Names are significant to kNameCapacity (31) bytes: a longer name in a shape
// file is stored cut to 31 bytes (never inside a two-byte character), and a
// requested name is cut the same way before it is compared, so the two still
// meet. Source file names are kept up to kFileNameCapacity (255) bytes.
//
// Reference counted: a new object has count 1; release() destroys it when the
// count falls to zero or below. Objects live on the heap only (made by read()
// or by derived classes' factories).
class Object {
 public:
  static constexpr std::size_t kNameCapacity = 31;
  static constexpr std::size_t kFileNameCapacity = 255;

  // Reads one object body from reader, positioned just after the word "obj":
  // "suf" name "{" statements "}". The result is invalid (isValid() false) when
  // "suf" or the "{" after the name is missing.
  static Ref<Object> read(TokenReader& reader);

  virtual bool isMechanic() const { return false; }
  virtual ~Object() = default;
  virtual Object* addRef();
  virtual void release();
  // What a copied part takes as its shape: a plain shape shares itself.
  virtual Object* cloneForPart();

  // True when the body was opened with "{".
  bool isValid() const { return valid_; }
  const std::string& name() const { return name_; }
  const std::string& sourceFile() const { return sourceFile_; }
  void setSourceFile(std::string_view fileName);
  // The wireframe of the present placement; one that a pose change left stale
  // is rebuilt here, when somebody looks at it, rather than at every change.
  const Wireframe& wireframe() const {
    if (wireframeStale_) const_cast<Object*>(this)->rebuildWireframe();
    return wireframe_;
  }
  int referenceCount() const { return referenceCount_; }

  // name cut to the significant length of object names.
  static std::string significantName(std::string_view name);

 protected:
  Object() = default;
  // Copies name, source file and wireframe; the copy has its own count of 1.
  Object(const Object& source)
      : name_(source.name_), sourceFile_(source.sourceFile_), wireframe_(source.wireframe_), valid_(source.valid_) {}
  Object& operator=(const Object&) = delete;

  void setName(std::string_view name) { name_ = significantName(name); }
  // Rebuilds wireframe_ and clears wireframeStale_; a plain shape never goes stale.
  virtual void rebuildWireframe() { wireframeStale_ = false; }

  std::string name_;
  std::string sourceFile_;
  Wireframe wireframe_;
  bool wireframeStale_ = false;
  bool valid_ = false;

 private:
  void readBody(TokenReader& reader);

  int referenceCount_ = 1;
};
