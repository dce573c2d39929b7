// Mechanic: a loaded mecha (parts with parent links, camera, named poses and
// view settings of one design or shape file), and the run-wide cache of mecha
// files behind loadMecha.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "mecha/object.h"
#include "mecha/parameter.h"
#include "mecha/parts.h"
#include "mecha/ref.h"
#include "motionfile/screeninfo.h"

class Path;
struct ModelStore;

// A mecha. Its name is the file's base name up to the first full stop, in
// lower case, cut to 31 bytes (Object::kNameCapacity); its file name is the
// full name of the design or shape file (at most 255 bytes: loadMecha refuses
// longer names rather than cut them). The wireframe of the Object base is the
// union of the parts' transformed wireframes. Reference counted like every
// Object; lives on the heap only.
class Mechanic : public Object {
 public:
  using Parameter = MechanicParameter;

  // Units nest at most this many levels below a mecha. Every level holds deep
  // copies of the levels below it, so a design whose units nest without end
  // (a chain of a thousand files) would take the machine's memory; deeper
  // units are left out as a missing unit is.
  static constexpr int kMaxUnitDepth = 16;

  // The named poses of a design file: up to kSlots slots, each a name (or
  // none) and a parameter; count is the highest slot read + 1.
  struct PoseInfo {
    static constexpr int kSlots = 32;

    PoseInfo() = default;
    PoseInfo(const PoseInfo& source) { *this = source; }
    // Copies count and the slots below it; the other slots lose their names.
    PoseInfo& operator=(const PoseInfo& source);

    int count = 0;
    std::array<Parameter, kSlots> parameters;
    std::array<std::optional<std::string>, kSlots> names;
  };

  // A mecha around parts (taken over) read from fileName. Without a camera one
  // is made with eye (1000, 0, 0) and target (0, 0, 0); poses and view settings
  // are copied when given. Reference count 1.
  static Ref<Mechanic> create(PartsList parts, std::string_view fileName, Ref<CameraParts> camera,
                              const PoseInfo* poses, const ScreenInfo* viewSettings);
  // A copy of source with its own parts (plain shapes shared, units copied)
  // whose parent links point into the copy. Not in the cache. Count 1.
  static Ref<Mechanic> copyOf(const Mechanic& source);

  bool isMechanic() const override { return true; }
  Mechanic* addRef() override {
    Object::addRef();
    return this;
  }
  // A deep copy (copyOf), so a copied unit part can be posed on its own.
  Object* cloneForPart() override;

  // name() (from Object) is the name of the mecha's function in the frame language.
  const std::string& fileName() const { return sourceFile_; }
  // The motion conversion points a copy at the converted file.
  void setFileName(std::string_view fileName) { setSourceFile(fileName); }

  // True when at least one part's shape is itself a mecha (the mecha is posable).
  bool hasUnits() const { return hasUnits_; }
  // Levels of units below this mecha: 0 without units, else 1 + the deepest
  // of its units. Never more than kMaxUnitDepth (see loadMecha).
  int unitDepth() const { return unitDepth_; }
  // Bytes a deep copy of this mecha takes (copyOf): the mecha, its camera,
  // wireframe, poses and parts, and the copies of its units at every level.
  long long copyBytes() const { return copyBytes_; }
  // Bytes a part placing shape adds to the mecha it joins: the part with its
  // display arrays and its share of the mecha's wireframe (a unit's own copy
  // not included).
  static long long placedPartBytes(const Object& shape);
  // The present pose: the positions of the root parts, then each part's
  // rotation (a root's own angles, a child's relative to its parent).
  Parameter defaultParameter() const;
  // Poses the parts from parameter (root positions, relative rotations);
  // entries it lacks keep the present values. The display wireframe follows
  // when it is next looked at.
  void applyParameter(const Parameter& parameter);
  // Rebuilds the wireframe from the parts' present placement.
  void updateWireframe();

  const PartsList& parts() const { return parts_; }
  int partCount() const { return parts_.size(); }
  CameraParts& camera() const { return *camera_; }
  const PoseInfo& poses() const { return poses_; }
  const ScreenInfo& viewSettings() const { return viewSettings_; }

  // The mecha name for a file name: base name up to its first full stop, ASCII
  // letters in lower case, cut to 31 bytes.
  static std::string nameForFile(std::string_view fileName);

 private:
  Mechanic() = default;
  Mechanic(const Mechanic& source);

  void computeHasUnits();
  void computeCopyBytes();
  void rebuildWireframe() override { updateWireframe(); }

  bool hasUnits_ = false;
  int unitDepth_ = 0;
  long long copyBytes_ = 0;
  PoseInfo poses_;
  ScreenInfo viewSettings_;
  Ref<CameraParts> camera_;
  PartsList parts_;
};

// One entry of the mecha cache: the full file name and one reference to its mecha.
struct MechaFile {
  std::string fileName;
  Ref<Mechanic> mecha;
};

// The mecha files loaded in this run, newest first, keyed by full file name
// compared ignoring ASCII case. It also knows which files are being read at
// the moment, so that a design reaching itself again through its units is cut
// there instead of recursing.
class MechaCache {
 public:
  Mechanic* find(std::string_view fileName) const;
  void add(std::string_view fileName, Ref<Mechanic> mecha);
  std::size_t size() const { return files_.size(); }
  // Forgets every entry (releasing the cache's references); for tests.
  void clear() { files_.clear(); }
  // Forgets every entry but the `count` oldest; for the fuzz targets, which
  // keep the files of their sample installation from one input to the next.
  void keepOldest(std::size_t count) {
    if (count < files_.size()) files_.erase(files_.begin() + static_cast<std::ptrdiff_t>(count), files_.end());
  }

  bool isBeingRead(std::string_view fileName) const;
  // Files being read at the moment, the outermost first.
  std::size_t readingDepth() const { return reading_.size(); }
  void beginReading(std::string_view fileName) { reading_.emplace_back(fileName); }
  void endReading() {
    if (!reading_.empty()) reading_.pop_back();
  }

 private:
  std::vector<MechaFile> files_;  // oldest first
  std::vector<std::string> reading_;
};

// The mecha of the design, connection or shape file name, located along a
// copy of path with the MechaDir and ConnectionDir of path's settings appended (a missing
// design or connection file may bring up the missing-file question; a shape
// file is looked up without asking). Each file is read once into store's
// caches; the result carries one reference for the caller, the cache keeps its own. Nothing
// when the file cannot be located or read, when its full name is longer than
// 255 bytes, when the file is already being read further up the present chain
// of units (a cycle), or when that chain already holds kMaxUnitDepth files
// below the outermost one; nothing is cached then. Nothing either, and
// nothing cached, once the reading has passed the model's memory budget
// (store.memory.refused(), mecha/modelmemory.h).
Ref<Mechanic> loadMecha(std::string_view name, const Path& path, ModelStore& store);
