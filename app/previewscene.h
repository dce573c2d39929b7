// What the preview draws of a file at a frame: an L1 motion (*.FRM) evaluated
// as the conversion evaluates it, an L1 design (*.FSC) from its own camera,
// or an L2 motion (*.L2M) from the rows of its body's tables.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/previewprojection.h"
#include "mecha/mechanic.h"
#include "mecha/ref.h"
#include "motion/transform.h"
#include "motionfile/scene.h"

class ConversionContext;

// One object of a frame: its posed wireframe placed in the world.
struct PreviewObject {
  int number = 0;                        // from 1, in the file's order of objects
  const Wireframe* wireframe = nullptr;  // the posed mecha's; null for an object without one
  Transform placement;                   // the mecha's space to the world's
  Vec3d position;
};

struct PreviewFrame {
  int frame = 0;
  PreviewCamera camera;
  std::vector<PreviewObject> objects;  // the objects whose frame range holds the frame
};

// The rows of one table of an L2 body, nine numbers a row for the camera's
// and the motion tables.
struct PreviewTable {
  std::vector<double> numbers;
  int width = 0;
  long long rows() const { return width > 0 ? static_cast<long long>(numbers.size()) / width : 0; }
  const double* row(long long index) const { return numbers.data() + index * width; }
};

class PreviewMotion {
 public:
  // The file read along run's folders, every mecha looked up without asking;
  // null with the reason (UTF-8) when it cannot be previewed.
  static std::unique_ptr<PreviewMotion> read(ConversionContext& run, const std::string& file, std::string& problem);

  PreviewMotion(const PreviewMotion&) = delete;
  PreviewMotion& operator=(const PreviewMotion&) = delete;
  ~PreviewMotion();

  // Frames 1 to frameCount() (1 for a design).
  int frameCount() const { return count_; }
  // The frame, its objects posed; the result's wireframes stay valid until
  // the next call.
  PreviewFrame frame(int frame);
  // The mechas, units and shapes the file needs that were not found (program form).
  const std::vector<std::string>& missingMechas() const { return missing_; }

  // An L2 motion's tables: the camera's (width 0 when it has none), and each
  // object's motion table; for tests.
  const PreviewTable& cameraTable() const { return cameraTable_; }

 private:
  enum class Kind { kL1Motion, kDesign, kL2Motion };
  // The values an object of an L2 body takes where it reads no table.
  struct L2Object {
    PreviewTable motion;      // position, angles (about z, y, x, degrees), scale
    PreviewTable parameters;  // three numbers an entry; the rows of its pose
    std::vector<std::vector<bool>> absent;  // per parameter row, entries the row lacks
    std::vector<bool> rotation;             // per entry: a rotation (else a position)
    bool movesFromTable = false, turnsFromTable = false, scalesFromTable = false;
    Vec3d position, angles, scale{1.0, 1.0, 1.0};  // angles in degrees about x, y, z
    long long first = 0, last = -1;
  };

  PreviewMotion() = default;
  bool readL2Body(const std::string& bytes, std::string& problem);
  PreviewFrame l1Frame(int frame);
  PreviewFrame l2Frame(int frame);

  Kind kind_ = Kind::kL1Motion;
  int count_ = 1;
  std::optional<Scene> scene_;
  Ref<Mechanic> design_;
  std::vector<std::string> missing_;
  // L2: the body's tables and fixed values.
  PreviewTable cameraTable_;
  Vec3d cameraPosition_, targetPosition_;
  bool cameraMovesFromTable_ = false;
  bool targetMovesFromTable_ = false;
  double eyeAngle_ = 0.0;
  std::vector<L2Object> l2Objects_;
};

// The placement of an object at position, turned by angles (radians about x,
// y and z: about x first) and scaled: the transform the L2 body's mov, rotz,
// roty, rotx and scal make.
Transform previewPlacement(const Vec3d& position, const Vec3d& angles, const Vec3d& scale);
