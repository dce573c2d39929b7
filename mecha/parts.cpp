// Placed parts, their display wireframes, and the design camera.
#include "mecha/parts.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "config/settings.h"

namespace {

// Keeps, for each placed shape, integer copies of its vertices for the display: transformVertices
// fills the transformed arrays and projectVertices the screen arrays, each starting afresh from
// the shape's wireframe, so neither depends on the other having run. The arrays get their size
// when a part is built, and the mapping loops never grow them. PartsList chains parts through
// their next links and frees them by release(). CameraParts reuses the placement without a shape
// and maps six points of its own instead of a wireframe.
const std::vector<std::int32_t> kNoEdges;

bool withinList(int index, std::size_t size) { return index >= 0 && static_cast<std::size_t>(index) < size; }

constexpr double kDepthScale = 1073741824.0;  // 2^30
constexpr double kScreenLimit = 4096.0;

struct Projection {
  std::int32_t x = 0, y = 0, depth = -1;
};

// Both tests are written so that NaN fails them and yields the hidden mark, depth -1. Visible
// depth grows as the point comes nearer: z = 2 gives 2^30 / 2 = 536870912, and since z must exceed
// 1 the result stays within 2^30.
Projection project(const Vec3d& point) {
  if (!(point.z > 1.0)) return {};
  double sx = point.x / point.z;
  double sy = point.y / point.z;
  if (!(sx >= -kScreenLimit && sx <= kScreenLimit && sy >= -kScreenLimit && sy <= kScreenLimit)) return {};
  return {truncateToInt32(sx), truncateToInt32(sy), truncateToInt32(kDepthScale / point.z)};
}

}  // namespace

// Converting a double outside the int range is undefined in C++, so the limits are tested before
// the cast; NaN would pass both comparisons and needs its own test. -2.7 becomes -2.
std::int32_t truncateToInt32(double value) {
  if (std::isnan(value)) return 0;
  if (value >= 2147483647.0) return INT32_MAX;
  if (value <= -2147483648.0) return INT32_MIN;
  return static_cast<std::int32_t>(value);
}

Parts::Parts(Ref<Object> shape, const Vec3d& position, const Vec3d& angles, const Vec3d& scale)
    : position(position), scale(scale), angles(angles), shape_(std::move(shape)) {
  // Tests the member, as the parameter has been moved from. The box is set to zeros because a
  // default BoundingBox is inside out, its largest values below its smallest.
  if (!shape_) {
    box = BoundingBox{0, 0, 0, 0, 0, 0};
    return;
  }
  const Wireframe& wireframe = shape_->wireframe();
  allocateDisplayArrays(wireframe.vertexCount());
  box = wireframe.box;
  triangleCount = wireframe.triangleCount;
}

// next is not copied and the count starts at 1, so the copy belongs to no list until it is
// appended to one.
Parts::Parts(const Parts& source) {
  if (!source.shape_) {
    scale = {1.0, 1.0, 1.0};
    box = BoundingBox{0, 0, 0, 0, 0, 0};
    return;
  }
  position = source.position;
  angles = source.angles;
  scale = source.scale;
  offset = source.offset;
  colorIndex = source.colorIndex;
  textureIndex = source.textureIndex;
  materialIndex = source.materialIndex;
  parent = source.parent;
  box = source.box;
  shape_ = Ref<Object>::adopt(source.shape_->cloneForPart());
  const Wireframe& wireframe = shape_->wireframe();
  std::size_t count = wireframe.vertexCount() > 0 ? static_cast<std::size_t>(wireframe.vertexCount()) : 0;
  if (source.transformedX.size() == count && source.transformedY.size() == count &&
      source.transformedZ.size() == count) {
    // The copy stands where its source stands: its transformed vertices are
    // the source's, or are all mapped again when the owner rebuilds its
    // wireframe. Only the screen arrays start empty.
    transformedX = source.transformedX;
    transformedY = source.transformedY;
    transformedZ = source.transformedZ;
    for (auto* array : {&screenX, &screenY, &depth}) array->assign(count, 0);
  } else {
    allocateDisplayArrays(wireframe.vertexCount());
  }
  triangleCount = wireframe.triangleCount;
}

Parts* Parts::create(Ref<Object> shape, const Vec3d& position, const Vec3d& angles, const Vec3d& scale) {
  return new Parts(std::move(shape), position, angles, scale);
}

Parts* Parts::copyOf(const Parts& source) { return new Parts(source); }

void Parts::releaseList(Parts* first) {
  while (first != nullptr) {
    // next is read first because release() may destroy the part that holds it.
    Parts* next = first->next;
    first->release();
    first = next;
  }
}

void Parts::release() {
  if (--referenceCount_ <= 0) delete this;
}

void Parts::allocateDisplayArrays(int vertexCount) {
  // A negative count would turn into a huge size_t, so it is taken as 0.
  std::size_t count = vertexCount > 0 ? static_cast<std::size_t>(vertexCount) : 0;
  for (auto* array : {&transformedX, &transformedY, &transformedZ, &screenX, &screenY, &depth}) {
    array->assign(count, 0);
  }
}

const std::vector<std::int32_t>& Parts::edgeFrom() const {
  // Returned by reference, so the empty list has to outlive the call; a local one would dangle.
  return shape_ ? shape_->wireframe().edgeFrom : kNoEdges;
}

const std::vector<std::int32_t>& Parts::edgeTo() const { return shape_ ? shape_->wireframe().edgeTo : kNoEdges; }

void Parts::setAttributes(int color, int texture, int material, const ConversionSettings& settings) {
  if (withinList(color, settings.colors.size())) colorIndex = color;
  if (withinList(texture, settings.textures.size())) textureIndex = texture;
  if (withinList(material, settings.materials.size())) materialIndex = material;
}

void Parts::transformVertices(const Transform& transform) {
  if (!shape_) return;
  const Wireframe& wireframe = shape_->wireframe();
  // The shape may rebuild its wireframe after the arrays were sized; the shorter length keeps both
  // in bounds, and entries past it keep their old values.
  std::size_t count = std::min(transformedX.size(), wireframe.x.size());
  for (std::size_t i = 0; i < count; ++i) {
    Vec3d vertex{static_cast<double>(wireframe.x[i]), static_cast<double>(wireframe.y[i]),
                 static_cast<double>(wireframe.z[i])};
    Vec3d mapped = applyToPoint(transform, vertex - offset);
    transformedX[i] = truncateToInt32(mapped.x);
    transformedY[i] = truncateToInt32(mapped.y);
    transformedZ[i] = truncateToInt32(mapped.z);
  }
}

void Parts::projectVertices(const Transform& transform) {
  if (!shape_) return;
  const Wireframe& wireframe = shape_->wireframe();
  std::size_t count = std::min(screenX.size(), wireframe.x.size());
  for (std::size_t i = 0; i < count; ++i) {
    Vec3d vertex{static_cast<double>(wireframe.x[i]), static_cast<double>(wireframe.y[i]),
                 static_cast<double>(wireframe.z[i])};
    // transform has to lead into eye space, with z as the distance ahead, because project divides
    // by z.
    Projection p = project(applyToPoint(transform, vertex - offset));
    screenX[i] = p.x;
    screenY[i] = p.y;
    depth[i] = p.depth;
  }
}

Transform Parts::localTransform() const {
  return compose(translation(position), compose(fromEulerAngles(angles), scaling(scale)));
}

PartsList::PartsList(PartsList&& other) noexcept
    : first_(std::exchange(other.first_, nullptr)),
      last_(std::exchange(other.last_, nullptr)),
      size_(std::exchange(other.size_, 0)) {}

PartsList& PartsList::operator=(PartsList&& other) noexcept {
  if (this != &other) {
    // Releases the parts held so far before taking over the others; without the self check this
    // would destroy the very list being moved.
    clear();
    first_ = std::exchange(other.first_, nullptr);
    last_ = std::exchange(other.last_, nullptr);
    size_ = std::exchange(other.size_, 0);
  }
  return *this;
}

void PartsList::append(Parts* part) {
  if (part == nullptr) return;
  // Cuts any old chain, as only this one part is taken over. The part must not be in a list
  // already: appending the last part again would link it to itself, and releaseList would walk
  // onto a destroyed part.
  part->next = nullptr;
  if (last_ == nullptr) {
    first_ = part;
  } else {
    last_->next = part;
  }
  last_ = part;
  ++size_;
}

void PartsList::clear() {
  Parts::releaseList(std::exchange(first_, nullptr));
  last_ = nullptr;
  size_ = 0;
}

CameraParts::CameraParts(const Vec3d& eye, const Vec3d& target, double viewAngle)
    : Parts(nullptr, eye, Vec3d{}, Vec3d{1.0, 1.0, 1.0}) {
  // The base constructor returns before sizing any array when there is no shape, so they are sized
  // here to the six figure points.
  transformedX.assign(figure_.size(), 0);
  transformedY.assign(figure_.size(), 0);
  transformedZ.assign(figure_.size(), 0);
  screenX.assign(figure_.size(), 0);
  screenY.assign(figure_.size(), 0);
  depth.assign(figure_.size(), -1);
  setViewAngle(viewAngle);
  aimAt(target);
}

CameraParts* CameraParts::create(const Vec3d& eye, const Vec3d& target) {
  return new CameraParts(eye, target, kDefaultViewAngle);
}

CameraParts* CameraParts::copyOf(const CameraParts& source) {
  // Goes through the constructor, so attribute indices, parent and offset start at their defaults
  // rather than the source's.
  return new CameraParts(source.eye(), source.target(), source.viewAngle());
}

// Uses the present position, so after setEye it must be called again to bring angles and scale up
// to date. At distance 250 the scale is 0.5, which takes the figure's point at 500 to 250, the
// target's distance, and its corners at depth 5000 to ten times that. With target equal to eye the
// scale is 0.
void CameraParts::aimAt(const Vec3d& target) {
  target_ = target;
  Vec3d direction = target - position;
  angles = eulerAngles(fromDirection(direction, Vec3d{0.0, 0.0, 1.0}));
  double s = 0.002 * length(direction);
  scale = {s, s, s};
}

void CameraParts::setViewAngle(double angle) {
  viewAngle_ = angle;
  // The figure mirrors t, so a spread too wide for an int is held where -t
  // still is one.
  std::int32_t t = std::max(truncateToInt32(5000.0 * std::tan(angle / 2.0)), -INT32_MAX);
  // Three quarters of t, computed in 64 bits because 3 * t can overflow an int. For 60 degrees,
  // 5000 * tan(30 degrees) = 2886.75 gives t = 2886 and u = 8658 / 4 = 2164.
  std::int32_t u = static_cast<std::int32_t>((3LL * t) / 4);
  // The apex must stay first, since the figure's edges join point 0 to each of the others.
  figure_ = {Point{0, 0, 0},     Point{500, 0, 0},   Point{5000, t, u},
             Point{5000, t, -u}, Point{5000, -t, u}, Point{5000, -t, -u}};
}

void CameraParts::transformVertices(const Transform& transform) {
  for (std::size_t i = 0; i < figure_.size(); ++i) {
    const Point& point = figure_[i];
    Vec3d mapped = applyToPoint(transform, Vec3d{static_cast<double>(point.x), static_cast<double>(point.y),
                                                 static_cast<double>(point.z)});
    transformedX[i] = truncateToInt32(mapped.x);
    transformedY[i] = truncateToInt32(mapped.y);
    transformedZ[i] = truncateToInt32(mapped.z);
  }
}

// Gives each point the hidden mark that project uses, so the camera figure has no screen position
// whatever the transform.
void CameraParts::projectVertices(const Transform&) {
  for (std::size_t i = 0; i < figure_.size(); ++i) {
    screenX[i] = 0;
    screenY[i] = 0;
    depth[i] = -1;
  }
}

Transform CameraParts::localTransform() const { return Parts::localTransform(); }
