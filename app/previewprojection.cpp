// World points to image points through the camera of a frame.
#include "app/previewprojection.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

PreviewProjection::PreviewProjection(const PreviewCamera& camera, int width, int height)
    : worldToCamera_(inverse(compose(translation(camera.position), fromEulerAngles(camera.direction)))),
      focal_((width / 2.0) / std::tan(camera.eyeAngle / 2.0)),
      centreX_(width / 2.0),
      centreY_(height / 2.0) {}

// The camera's placement is its position and its direction (its scale, the
// distance to the target, plays no part): its inverse takes world points to
// the camera's space, where local x runs along the sight and becomes the
// depth, local y becomes the image's x and local z its up (the image's y grows
// downwards). The focal length is (W/2)/tan(eye/2) pixels from the image
// centre. A point is clipped as Parts::projectVertices clips its vertices:
// kept only with a depth greater than 1 and within kPreviewScreenLimit of the
// centre on both axes after the division (1 itself is clipped, as is NaN).
ScreenPoint PreviewProjection::project(const Vec3d& world) const {
  const Vec3d local = applyToPoint(worldToCamera_, world);
  const double depth = local.x;
  if (!(depth > 1.0)) return {};
  const double across = focal_ * local.y / depth;
  const double up = focal_ * local.z / depth;
  if (!(std::fabs(across) <= kPreviewScreenLimit && std::fabs(up) <= kPreviewScreenLimit)) return {};
  return {centreX_ + across, centreY_ - up, true};
}

std::vector<ScreenPoint> projectWireframe(const Wireframe& wireframe, const Transform& placement,
                                          const PreviewProjection& projection) {
  const std::size_t count = std::min({wireframe.x.size(), wireframe.y.size(), wireframe.z.size()});
  std::vector<ScreenPoint> points(count);
  for (std::size_t i = 0; i < count; ++i) {
    const Vec3d vertex{static_cast<double>(wireframe.x[i]), static_cast<double>(wireframe.y[i]),
                       static_cast<double>(wireframe.z[i])};
    points[i] = projection.project(applyToPoint(placement, vertex));
  }
  return points;
}
