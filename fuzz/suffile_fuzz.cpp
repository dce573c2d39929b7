// Shape files: the file read through getShape (first object and by name), with
// the shapes' wireframes checked for consistency.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/support.h"
#include "mecha/object.h"
#include "mecha/suffile.h"
#include "platform/sjis.h"

namespace {

void checkWireframe(const Object& object) {
  const Wireframe& w = object.wireframe();
  fuzz::check(w.y.size() == w.x.size() && w.z.size() == w.x.size(), "vertex arrays of one length");
  fuzz::check(w.edgeTo.size() == w.edgeFrom.size(), "edge arrays of one length");
  for (int i = 0; i < w.edgeCount(); ++i) {
    fuzz::check(w.edgeFrom[i] >= 0 && w.edgeFrom[i] < w.edgeTo[i] && w.edgeTo[i] < w.vertexCount(),
                "an edge joins two distinct vertices, the smaller index first");
  }
  for (int i = 0; i < w.vertexCount(); ++i) {
    fuzz::check(w.box.minX <= w.x[i] && w.x[i] <= w.box.maxX && w.box.minY <= w.y[i] && w.y[i] <= w.box.maxY &&
                    w.box.minZ <= w.z[i] && w.z[i] <= w.box.maxZ,
                "the bounding box holds every vertex");
  }
  fuzz::check(object.name().size() <= Object::kNameCapacity, "names are kept to 31 bytes");
  fuzz::check(object.isValid(), "only valid objects are kept");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The target's cache, emptied before every input.
  static ShapeCache shapes;
  shapes.clear();
  std::string file = fuzz::writeFile("SHAPE.SUF", data, size);

  Ref<Object> first = getShape(shapes, file);
  const SufFile* cached = shapes.fetch(file);
  fuzz::check(static_cast<bool>(first) == (cached != nullptr), "a first shape exactly when the file is kept");
  if (!cached) return 0;
  fuzz::check(!cached->empty() && cached->objects().size() <= SufFile::kMaxObjects, "1 to 31 objects kept");
  fuzz::check(cached->objects().front().get() == first.get(), "the first shape is the first object");
  for (const Ref<Object>& object : cached->objects()) {
    checkWireframe(*object);
    // Asking by name, in another case, finds an object of that name.
    std::string upper = object->name();
    for (std::size_t i = 0; i < upper.size(); ++i) {
      if (platform::isLeadByte(upper[i])) {
        ++i;  // a trail byte is no letter
      } else if (upper[i] >= 'a' && upper[i] <= 'z') {
        upper[i] = static_cast<char>(upper[i] - 'a' + 'A');
      }
    }
    Ref<Object> byName = getShape(shapes, file, upper);
    fuzz::check(static_cast<bool>(byName), "every object kept is found by its name");
  }
  // The same file under a lower-case name is the same cache entry.
  std::string lower = file.substr(0, file.size() - 4) + ".suf";
  fuzz::check(shapes.fetch(lower) == cached, "the cache ignores the case of the name");
  return 0;
}
