// The preview's view of a scene: world points seen from the camera of a frame
// and put on an image of a given size, clipped as the toolset's viewers clip.
#pragma once

#include <vector>

#include "mecha/object.h"
#include "motion/transform.h"
#include "motion/vec3d.h"

// The camera of one frame, as the L2 tables carry it.
struct PreviewCamera {
  Vec3d position;
  Vec3d direction;  // radians about x, y and z: the writer's angles of the camera's rows
  double eyeAngle = 0.0;  // the full opening angle, radians
};

// A point of the image: x to the right, y downwards, in pixels from the
// top-left corner; not visible when the viewers would clip it.
struct ScreenPoint {
  double x = 0.0;
  double y = 0.0;
  bool visible = false;
};

// Beyond this many pixels from the image centre a vertex is clipped.
inline constexpr double kPreviewScreenLimit = 4096.0;

class PreviewProjection {
 public:
  PreviewProjection(const PreviewCamera& camera, int width, int height);

  ScreenPoint project(const Vec3d& world) const;
  // The focal length in pixels.
  double focal() const { return focal_; }
  // The point's distance in front of the camera along its sight (the depth).
  double depth(const Vec3d& world) const { return applyToPoint(worldToCamera_, world).x; }

 private:
  Transform worldToCamera_;
  double focal_ = 0.0;
  double centreX_ = 0.0;
  double centreY_ = 0.0;
};

// The vertices of wireframe, placed in the world by placement, on the image.
std::vector<ScreenPoint> projectWireframe(const Wireframe& wireframe, const Transform& placement,
                                          const PreviewProjection& projection);
