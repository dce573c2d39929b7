// Parts: one shape (a plain shape or a whole mecha used as a unit) placed in a
// mecha's space; CameraParts: the camera of a mecha design.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "mecha/object.h"
#include "mecha/ref.h"
#include "motion/transform.h"
#include "motion/vec3d.h"

struct ConversionSettings;

// A placed shape. Parts of a mecha are linked in design-file order by next;
// parent is the part this one hangs from (none for a root part). A part holds
// one reference to its shape. Reference counted (1 when created); parts live
// on the heap only and are destroyed by release().
class Parts {
 public:
  // Takes over the reference held by shape (which may be empty).
  static Parts* create(Ref<Object> shape, const Vec3d& position, const Vec3d& angles, const Vec3d& scale);
  // The copy for a copied mecha: a plain shape is shared, a unit copied deeply
  // (Object::cloneForPart). The parent link is copied unchanged; the owner
  // remaps it. A source without shape gives a part at the origin with scale 1.
  // The transformed vertices are the source's when there are as many as the
  // copied shape has, else zero like the screen arrays.
  static Parts* copyOf(const Parts& source);
  // Releases every part of the list starting at first.
  static void releaseList(Parts* first);

  // Stores each index that lies within its list of the colours, textures and
  // materials of settings; an index out of range keeps the stored one.
  virtual void setAttributes(int color, int texture, int material, const ConversionSettings& settings);
  // Display only: each shape vertex minus the offset, mapped by transform and
  // truncated to integers.
  virtual void transformVertices(const Transform& transform);
  // Display only: screen x, y and depth of each mapped vertex (0, 0, -1 for a
  // vertex behind the eye or far outside the view).
  virtual void projectVertices(const Transform& transform);
  // translation(position) * fromEulerAngles(angles) * scaling(scale).
  virtual Transform localTransform() const;
  virtual void release();

  Object* shape() const { return shape_.get(); }
  const std::vector<std::int32_t>& edgeFrom() const;
  const std::vector<std::int32_t>& edgeTo() const;
  int edgeCount() const { return static_cast<int>(edgeFrom().size()); }
  int vertexCount() const { return static_cast<int>(transformedX.size()); }

  Vec3d position;
  Vec3d scale;
  Vec3d angles;  // radians; the orientation is fromEulerAngles(angles)

  // Display arrays, one entry per shape vertex.
  std::vector<std::int32_t> transformedX, transformedY, transformedZ;
  std::vector<std::int32_t> screenX, screenY, depth;

  BoundingBox box;
  std::int32_t triangleCount = 0;
  Vec3d offset;  // subtracted from every shape vertex; set for units only
  int colorIndex = 0;
  int textureIndex = 0;
  int materialIndex = 0;
  Parts* parent = nullptr;
  Parts* next = nullptr;

 protected:
  Parts(Ref<Object> shape, const Vec3d& position, const Vec3d& angles, const Vec3d& scale);
  explicit Parts(const Parts& source);
  Parts& operator=(const Parts&) = delete;
  virtual ~Parts() = default;

  void allocateDisplayArrays(int vertexCount);

 private:
  Ref<Object> shape_;
  int referenceCount_ = 1;
};

// Owns a list of parts linked by next and releases it when it goes away.
class PartsList {
 public:
  PartsList() = default;
  ~PartsList() { clear(); }
  PartsList(PartsList&& other) noexcept;
  PartsList& operator=(PartsList&& other) noexcept;
  PartsList(const PartsList&) = delete;
  PartsList& operator=(const PartsList&) = delete;

  Parts* first() const { return first_; }
  int size() const { return size_; }
  bool empty() const { return first_ == nullptr; }
  // Takes over part (with no next) and links it after the last one.
  void append(Parts* part);
  void clear();

 private:
  Parts* first_ = nullptr;
  Parts* last_ = nullptr;
  int size_ = 0;
};

// The camera of a mecha design: a part without shape whose position is the eye;
// angles and scale follow from eye and target (aimAt). Its display figure is
// the outline of the view pyramid.
class CameraParts : public Parts {
 public:
  static constexpr double kDefaultViewAngle = 1.0471975511965976;  // pi / 3, 60 degrees

  // Eye and target with the default view angle.
  static CameraParts* create(const Vec3d& eye, const Vec3d& target);
  // Eye, view angle and target of source; angles and scale derived again.
  static CameraParts* copyOf(const CameraParts& source);

  // Stores target; angles look from the eye along target - eye with Z up, and
  // the scale is 0.002 times the distance on all three axes.
  void aimAt(const Vec3d& target);
  // Stores the full opening angle (radians) and rebuilds the figure.
  void setViewAngle(double angle);

  const Vec3d& eye() const { return position; }
  void setEye(const Vec3d& eye) { position = eye; }
  const Vec3d& target() const { return target_; }
  double viewAngle() const { return viewAngle_; }

  struct Point {
    std::int32_t x, y, z;
    friend bool operator==(const Point&, const Point&) = default;
  };
  const std::array<Point, 6>& figure() const { return figure_; }
  static constexpr int kFigureEdges = 5;  // point 0 joined to points 1 to 5

  void transformVertices(const Transform& transform) override;
  void projectVertices(const Transform& transform) override;
  Transform localTransform() const override;

 private:
  CameraParts(const Vec3d& eye, const Vec3d& target, double viewAngle);

  Vec3d target_;
  double viewAngle_ = kDefaultViewAngle;
  std::array<Point, 6> figure_{};
};

// value truncated toward zero to a 32-bit integer, clamped to its range (0 for NaN).
std::int32_t truncateToInt32(double value);
