// Loaded mechas: construction and copying, poses, the display wireframe, and
// the cache of mecha files behind loadMecha.
#include "mecha/mechanic.h"

#include <algorithm>
#include <memory>
#include <functional>
#include <unordered_map>
#include <utility>

#include "config/settings.h"
#include "mecha/designreader.h"
#include "mecha/modelmemory.h"
#include "mecha/modelstore.h"
#include "mecha/suffile.h"
#include "motion/transform.h"
#include "platform/sjis.h"
#include "platform/translation.h"
#include "text/path.h"

namespace {

// The frame of a part without its scale.
Transform frameOf(const Parts& part) { return compose(translation(part.position), fromEulerAngles(part.angles)); }

// True only for a three-letter extension with at least one byte before the full stop: "A.SUF"
// passes, ".SUF" (four bytes) does not. The extension is passed without its full stop.
bool hasExtension(std::string_view name, std::string_view extension) {
  return name.size() > 4 && name[name.size() - 4] == '.' &&
         platform::equalsIgnoreCase(name.substr(name.size() - 3), extension);
}

// Marks a file as being read for as long as the reading runs.
class ReadingGuard {
 public:
  ReadingGuard(MechaCache& cache, std::string_view fileName) : cache_(cache) { cache_.beginReading(fileName); }
  // Takes off the newest name whatever it is, so guards on one cache must end in the reverse order
  // of their making, as nested local objects do.
  ~ReadingGuard() { cache_.endReading(); }
  ReadingGuard(const ReadingGuard&) = delete;
  ReadingGuard& operator=(const ReadingGuard&) = delete;

 private:
  MechaCache& cache_;
};

}  // namespace

// Slots from count upwards keep their old parameters and only lose their names, so a reader has to
// go by count. The copy constructor runs this on an empty object.
Mechanic::PoseInfo& Mechanic::PoseInfo::operator=(const PoseInfo& source) {
  if (this == &source) return *this;
  count = source.count;
  for (int slot = 0; slot < kSlots; ++slot) {
    if (slot < count) {
      parameters[slot] = source.parameters[slot];
      names[slot] = source.names[slot];
    } else {
      names[slot].reset();
    }
  }
  return *this;
}

// For "C:\MECHA\Robo.v2.L2P" the base is "Robo.v2.L2P", the cut at its first full stop leaves
// "Robo", and folding gives "robo".
std::string Mechanic::nameForFile(std::string_view fileName) {
  std::size_t slash = platform::lastBackslash(fileName);
  std::string_view base = slash == std::string_view::npos ? fileName : fileName.substr(slash + 1);
  std::size_t dot = platform::findFirst(base, '.');
  if (dot != std::string_view::npos) base = base.substr(0, dot);
  std::string name;
  name.reserve(base.size());
  for (std::size_t i = 0; i < base.size(); ++i) {
    // The second byte of a Shift-JIS pair can have the value of an ASCII capital. Both bytes are
    // copied as they stand, since folding the second would turn the pair into another character. A
    // lead byte with nothing after it is handled as a single byte.
    if (platform::isLeadByte(base[i]) && i + 1 < base.size()) {
      name.push_back(base[i]);
      name.push_back(base[++i]);
    } else {
      name.push_back(platform::foldAscii(base[i]));
    }
  }
  return significantName(name);
}

Ref<Mechanic> Mechanic::create(PartsList parts, std::string_view fileName, Ref<CameraParts> camera,
                               const PoseInfo* poses, const ScreenInfo* viewSettings) {
  Ref<Mechanic> mecha = Ref<Mechanic>::adopt(new Mechanic());
  mecha->valid_ = true;
  mecha->setSourceFile(fileName);
  mecha->setName(nameForFile(fileName));
  mecha->parts_ = std::move(parts);
  // From here on camera_ is never null, which camera() and the copy constructor rely on when they
  // dereference it.
  mecha->camera_ = camera ? std::move(camera)
                          : Ref<CameraParts>::adopt(CameraParts::create(Vec3d{1000.0, 0.0, 0.0}, Vec3d{}));
  if (poses != nullptr) mecha->poses_ = *poses;
  if (viewSettings != nullptr) mecha->viewSettings_ = *viewSettings;
  mecha->computeHasUnits();
  mecha->updateWireframe();
  // Comes last because it adds up the name, file name, poses and wireframe set above.
  mecha->computeCopyBytes();
  return mecha;
}

// Works in three steps: copy the parts in list order, make sure their transformed vertices are
// right, then turn the parent links from source parts to copies. Until that last step a copy's
// parent is still looked up as an address in the source.
Mechanic::Mechanic(const Mechanic& source)
    : Object(source),
      poses_(source.poses_),
      viewSettings_(source.viewSettings_),
      camera_(Ref<CameraParts>::adopt(CameraParts::copyOf(*source.camera_))) {
  // Each source part with its copy, ordered by the source part's address.
  std::vector<std::pair<const Parts*, Parts*>> copies;
  copies.reserve(static_cast<std::size_t>(std::max(source.parts_.size(), 0)));
  for (const Parts* part = source.parts_.first(); part != nullptr; part = part->next) {
    Parts* copy = Parts::copyOf(*part);
    copies.emplace_back(part, copy);
    parts_.append(copy);
  }
  // The copies stand where their sources stand, so a source whose wireframe
  // is up to date (and whose units' are) has the copy's already: the
  // wireframe came with the Object, and each part's transformed vertices are
  // its source's. A stale one is rebuilt from the parts.
  bool current = !source.wireframeStale_;
  // Posing a unit marks only that unit as stale, not the mecha that holds it, so the source's own
  // flag is not enough and the flags of its placed units are checked too.
  for (const auto& [part, copy] : copies) {
    if (part->shape() != nullptr && part->shape()->isMechanic() &&
        static_cast<const Mechanic*>(part->shape())->wireframeStale_) {
      current = false;
    }
  }
  if (current) {
    for (const auto& [part, copy] : copies) {
      if (copy->shape() == nullptr) continue;
      // A part copy has taken its source's vertices already wherever their
      // counts agree with its shape's (Parts::copyOf).
      if (copy->transformedX.size() == part->transformedX.size() &&
          copy->transformedY.size() == part->transformedY.size() &&
          copy->transformedZ.size() == part->transformedZ.size()) {
        continue;
      }
      copy->transformedX = part->transformedX;
      copy->transformedY = part->transformedY;
      copy->transformedZ = part->transformedZ;
    }
  }

  // Sorting by address lets each parent be found by binary search instead of a walk through all
  // parts. std::less is used because the built-in comparison of pointers to separate objects has
  // no guaranteed order.
  std::sort(copies.begin(), copies.end(), [](const auto& a, const auto& b) { return std::less<>()(a.first, b.first); });
  for (Parts* copy = parts_.first(); copy != nullptr; copy = copy->next) {
    if (copy->parent == nullptr) continue;
    auto found = std::lower_bound(copies.begin(), copies.end(), static_cast<const Parts*>(copy->parent),
                                  [](const auto& entry, const Parts* key) { return std::less<>()(entry.first, key); });
    // lower_bound gives the first entry not below the key, which may be a different part, hence
    // the equality test. A parent outside the source's list becomes null, which makes the copy a
    // root.
    copy->parent = found == copies.end() || found->first != copy->parent ? nullptr : found->second;
  }
  computeHasUnits();
  if (!current) updateWireframe();
  computeCopyBytes();
}

Ref<Mechanic> Mechanic::copyOf(const Mechanic& source) { return Ref<Mechanic>::adopt(new Mechanic(source)); }

// The base version hands back the same object with one more reference; this one hands back a new
// object. In both cases the caller receives one reference to release.
Object* Mechanic::cloneForPart() { return new Mechanic(*this); }

// Reads the depth stored in each unit, so units must be complete before they are placed. Units of
// depth 0 and 2 give max(1, 3) = 3 here.
void Mechanic::computeHasUnits() {
  hasUnits_ = false;
  unitDepth_ = 0;
  for (const Parts* part = parts_.first(); part != nullptr; part = part->next) {
    if (part->shape() == nullptr || !part->shape()->isMechanic()) continue;
    hasUnits_ = true;
    unitDepth_ = std::max(unitDepth_, 1 + static_cast<const Mechanic*>(part->shape())->unitDepth_);
  }
}

namespace {

// A vector's block on the heap.
long long blockBytes(long long elements, long long elementSize) {
  return elements > 0 ? elements * elementSize + kAllocationOverhead : 0;
}

// A part's six display arrays of 32-bit values, one entry per vertex.
long long displayArrayBytes(long long vertices) { return 6 * blockBytes(vertices, 4); }

// x, y, z and the two edge ends, 32 bits each.
long long wireframeBytes(long long vertices, long long edges) {
  return 3 * blockBytes(vertices, 4) + 2 * blockBytes(edges, 4);
}

// Common string libraries keep up to 15 characters inside the string object, which sizeof has
// already counted. A text of 16 characters costs 17 bytes with its terminator plus 16 of overhead,
// 33 in all.
long long textBytes(const std::string& text) { return text.size() > 15 ? blockBytes(text.size() + 1, 1) : 0; }

}  // namespace

// Vertices count twice, once for the part's display arrays and once for the joint wireframe. With
// 100 vertices and 150 edges that is 6 * 416 = 2496 and 3 * 416 + 2 * 616 = 2480 bytes, besides
// the part itself.
long long Mechanic::placedPartBytes(const Object& shape) {
  const Wireframe& wireframe = shape.wireframe();
  return blockBytes(1, sizeof(Parts)) + displayArrayBytes(wireframe.vertexCount()) +
         wireframeBytes(wireframe.vertexCount(), wireframe.edgeCount());
}

void Mechanic::computeCopyBytes() {
  long long bytes = blockBytes(1, sizeof(Mechanic)) + blockBytes(1, sizeof(CameraParts)) + textBytes(name_) +
                    textBytes(sourceFile_) + wireframeBytes(wireframe_.vertexCount(), wireframe_.edgeCount());
  for (int slot = 0; slot < poses_.count && slot < PoseInfo::kSlots; ++slot) {
    bytes += blockBytes(poses_.parameters[slot].count, sizeof(Vec3d));
    if (poses_.names[slot]) bytes += textBytes(*poses_.names[slot]);
  }
  for (const Parts* part = parts_.first(); part != nullptr; part = part->next) {
    bytes += blockBytes(1, sizeof(Parts)) + displayArrayBytes(part->vertexCount());
    if (part->shape() != nullptr && part->shape()->isMechanic()) {
      // The unit's figure already includes its own units, so one level is enough here. A unit
      // placed twice is counted twice, as each placing has its own copy.
      bytes += static_cast<const Mechanic*>(part->shape())->copyBytes_;
    }
  }
  copyBytes_ = bytes;
}

void Mechanic::updateWireframe() {
  wireframeStale_ = false;
  Wireframe& wireframe = wireframe_;
  wireframe.clear();
  for (Parts* part = parts_.first(); part != nullptr; part = part->next) {
    part->transformVertices(part->localTransform());
    // Must be read before the part's vertices are appended, because a part numbers its edge ends
    // from 0. After a first part with 8 vertices, the second part's edge 0-3 is stored as 8-11.
    std::int32_t base = wireframe.vertexCount();
    wireframe.x.insert(wireframe.x.end(), part->transformedX.begin(), part->transformedX.end());
    wireframe.y.insert(wireframe.y.end(), part->transformedY.begin(), part->transformedY.end());
    wireframe.z.insert(wireframe.z.end(), part->transformedZ.begin(), part->transformedZ.end());
    const std::vector<std::int32_t>& from = part->edgeFrom();
    const std::vector<std::int32_t>& to = part->edgeTo();
    // Stops at the shorter list, so every edge stored has both ends.
    for (std::size_t i = 0; i < from.size() && i < to.size(); ++i) {
      wireframe.edgeFrom.push_back(from[i] + base);
      wireframe.edgeTo.push_back(to[i] + base);
    }
    wireframe.triangleCount += part->triangleCount;
  }
  wireframe.computeBox();
}

// The layout is all root positions, then one rotation per part in list order; applyParameter reads
// the same layout. A root with two children gives 1 position and 3 rotations, four entries in all.
Mechanic::Parameter Mechanic::defaultParameter() const {
  std::vector<Vec3d> positions;
  std::vector<Vec3d> rotations;
  for (const Parts* part = parts_.first(); part != nullptr; part = part->next) {
    if (part->parent == nullptr) {
      positions.push_back(part->position);
      rotations.push_back(part->angles);
    } else {
      // Undoing the parent's frame leaves the child's rotation as seen from its parent. Scale
      // takes no part in this, because frameOf leaves it out.
      rotations.push_back(eulerAngles(compose(inverse(frameOf(*part->parent)), frameOf(*part))));
    }
  }
  Parameter parameter;
  int total = static_cast<int>(positions.size() + rotations.size());
  if (total > 0) {
    parameter.entries = std::make_unique<Vec3d[]>(static_cast<std::size_t>(total));
    parameter.capacity = total;
  }
  parameter.positionCount = static_cast<int>(positions.size());
  parameter.rotationCount = static_cast<int>(rotations.size());
  for (const Vec3d& entry : positions) parameter.append(entry);
  for (const Vec3d& entry : rotations) parameter.append(entry);
  return parameter;
}

void Mechanic::applyParameter(const Parameter& parameter) {
  // An empty parameter changes nothing, so the wireframe does not become stale either.
  if (parameter.count <= 0) return;
  wireframeStale_ = true;

  std::vector<Parts*> parts;
  for (Parts* part = parts_.first(); part != nullptr; part = part->next) parts.push_back(part);
  std::size_t partCount = parts.size();

  // Every child's offset and rotation from its parent is taken before anything moves. Taken after
  // the roots had moved, it would mix a new parent frame with an old child frame.
  std::vector<Vec3d> relativePosition(partCount);
  std::vector<Vec3d> relativeRotation(partCount);
  for (std::size_t i = 0; i < partCount; ++i) {
    const Parts& part = *parts[i];
    if (part.parent == nullptr) {
      relativeRotation[i] = part.angles;
      continue;
    }
    Transform relative = compose(inverse(frameOf(*part.parent)), frameOf(part));
    relativePosition[i] = relative.row[3];
    relativeRotation[i] = eulerAngles(relative);
  }

  long long root = 0;
  for (Parts* part : parts) {
    if (part->parent != nullptr) continue;
    // Tested against both the declared number of positions and the entries really held. A root
    // without an entry stays where it is, but is still counted.
    if (root < parameter.positionCount && root < parameter.count) part->position = parameter.entryOrZero(static_cast<int>(root));
    ++root;
  }

  for (std::size_t i = 0; i < partCount; ++i) {
    // The rotation of part i follows all positions: with 1 position, part 2 uses entry 3. The sum
    // is made in 64 bits so that a large positionCount cannot overflow.
    long long index = static_cast<long long>(parameter.positionCount) + static_cast<long long>(i);
    if (static_cast<long long>(i) >= parameter.rotationCount || index >= parameter.count) break;
    // A negative positionCount puts the first parts before entry 0. They are skipped rather than
    // ending the loop, since later parts may still reach a valid entry.
    if (index < 0) continue;
    relativeRotation[i] = parameter.entryOrZero(static_cast<int>(index));
  }

  // Pose from the roots down, depth first, each child in list order.
  std::unordered_map<const Parts*, std::size_t> indexOf;
  for (std::size_t i = 0; i < partCount; ++i) indexOf.emplace(parts[i], i);
  std::vector<std::vector<std::size_t>> children(partCount);
  std::vector<std::size_t> pending;
  for (std::size_t i = 0; i < partCount; ++i) {
    if (parts[i]->parent == nullptr) continue;
    auto parent = indexOf.find(parts[i]->parent);
    // Posing spreads through these lists from the roots, so a part whose parent is not in the
    // list, or whose chain of parents never ends at a root, keeps its present placement.
    if (parent != indexOf.end()) children[parent->second].push_back(i);
  }
  for (std::size_t i = 0; i < partCount; ++i) {
    if (parts[i]->parent != nullptr) continue;
    parts[i]->angles = relativeRotation[i];
    // The stack gives back its last entry first, so children go on in reverse to come off in list
    // order. An explicit stack also keeps long parent chains from using up the call stack.
    pending.assign(children[i].rbegin(), children[i].rend());
    while (!pending.empty()) {
      std::size_t child = pending.back();
      pending.pop_back();
      Parts& part = *parts[child];
      // The parent has already been placed when its child comes off the stack, so this uses its
      // new frame. A child 5 along y from a root moved to (10, 0, 0) without rotation lands at
      // (10, 5, 0).
      Transform placed = compose(frameOf(*part.parent), compose(translation(relativePosition[child]),
                                                                fromEulerAngles(relativeRotation[child])));
      part.position = placed.row[3];
      part.angles = eulerAngles(placed);
      pending.insert(pending.end(), children[child].rbegin(), children[child].rend());
    }
  }
}

// Returns a borrowed pointer, valid while the entry stays in the cache; a caller that keeps it
// must take its own reference. If a name was added twice, the later entry wins.
Mechanic* MechaCache::find(std::string_view fileName) const {
  for (auto file = files_.rbegin(); file != files_.rend(); ++file) {
    if (platform::equalsIgnoreCase(file->fileName, fileName)) return file->mecha.get();
  }
  return nullptr;
}

void MechaCache::add(std::string_view fileName, Ref<Mechanic> mecha) {
  files_.push_back(MechaFile{std::string(fileName), std::move(mecha)});
}

bool MechaCache::isBeingRead(std::string_view fileName) const {
  for (const std::string& reading : reading_) {
    if (platform::equalsIgnoreCase(reading, fileName)) return true;
  }
  return false;
}

Ref<Mechanic> loadMecha(std::string_view name, const Path& path, ModelStore& store) {
  // Once the budget refused, nothing more is located (no question is asked).
  ModelMemory& memory = store.memory;
  ModelMemoryScope budget(memory);
  // Opening the outermost scope clears an earlier refusal, so this stops only loads made inside a
  // scope that is already open.
  if (memory.refused()) return nullptr;
  const ConversionSettings& settings = path.settings();
  Path searchPath(path);
  searchPath.append(settings.MechaDir);
  searchPath.append(settings.ConnectionDir);

  std::optional<std::string> located;
  if (hasExtension(name, "SUF")) {
    located = searchPath.locateQuietly(name);
  } else if (hasExtension(name, "L2C")) {
    located = searchPath.locate(nullptr, name, platform::trSjis("Connection files(*.l2c)|*.l2c|"));
  } else {
    // Takes every other name too, including one without an extension.
    located = searchPath.locate(nullptr, name, platform::trSjis("Mecha design files(*.l2p)|*.l2p|"));
  }
  if (!located || located->size() > Object::kFileNameCapacity) return nullptr;

  MechaCache& cache = store.mechas;
  if (Mechanic* cached = cache.find(*located)) return Ref<Mechanic>::share(cached);
  // A file enters the cache only once it is complete, so a design that reaches itself again is
  // missed by the cache lookup and caught here.
  if (cache.isBeingRead(*located)) return nullptr;
  // The outermost file sees depth 0 and the sixteenth level below it sees 16, which still passes;
  // a file that sees 17 is refused.
  if (cache.readingDepth() > static_cast<std::size_t>(Mechanic::kMaxUnitDepth)) return nullptr;
  // Must follow the two tests above, or the file would find itself being read. Its destructor
  // removes the name on every return below.
  ReadingGuard reading(cache, *located);
  if (!memory.take(static_cast<long long>(sizeof(Mechanic)))) return nullptr;

  Path filePath(searchPath);
  filePath.prepend(*located);
  Ref<Mechanic> mecha;
  if (hasExtension(*located, "SUF")) {
    filePath.append(settings.ExecDir);
    filePath.append(settings.SimplePartsDir);
    std::optional<std::string> shapeFile =
        filePath.locate(nullptr, *located, platform::trSjis("Shape files(*.suf)|*.suf|"), "SUF");
    if (!shapeFile) return nullptr;
    Ref<Object> shape = getShape(store.shapes, *shapeFile);
    // The cost is counted before the part is made, and the null test comes first because the cost
    // is worked out from the shape.
    if (!shape || !memory.take(Mechanic::placedPartBytes(*shape))) return nullptr;
    PartsList parts;
    // A shape file becomes a mecha of a single root part at the origin, without rotation and at
    // scale 1.
    parts.append(Parts::create(std::move(shape), Vec3d{}, Vec3d{}, Vec3d{1.0, 1.0, 1.0}));
    mecha = Mechanic::create(std::move(parts), *located, nullptr, nullptr, nullptr);
  } else {
    MechaDesign design;
    if (!readMechaDesign(*located, filePath, design, store)) return nullptr;
    // A design that lost a part to the budget is not the design; it is not kept.
    if (memory.refused()) return nullptr;
    mecha = Mechanic::create(std::move(design.parts), *located, std::move(design.camera), &design.poses,
                             &design.viewSettings);
  }

  // The pointer is taken before the reference moves into the cache. The cache's reference then
  // keeps the mecha alive while a second one is made for the caller.
  Mechanic* result = mecha.get();
  cache.add(*located, std::move(mecha));
  return Ref<Mechanic>::share(result);
}
