// Parts and the design camera: attributes kept within the toolset's lists, the
// local transform, copying with shared or copied shapes, and aiming.
#include "mecha/parts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "mechafixture.h"
#include "tests/support/vec3dnear.h"

namespace {

const double kPi = std::acos(-1.0);

class PartsTest : public MechaFolderTest {
 protected:
  // Writes a one-triangle shape file under parts/ and loads it into the fixture's store. The
  // caller holds the returned reference and either moves it into a part or shares it.
  Ref<Object> triangle(const std::string& name = "t") {
    return getShape(store.shapes, write("parts/" + name + ".SUF", triangleObject(name)), name);
  }
};

TEST_F(PartsTest, AttributesOutsideTheirListsKeepTheStoredIndex) {
  settings.colors.resize(4);
  settings.textures.resize(2);
  settings.materials.resize(2);
  PartsList list;
  Parts* part = Parts::create(triangle(), Vec3d{}, Vec3d{}, Vec3d{1, 1, 1});
  list.append(part);
  // Both start at 1, so a kept index can be told from one reset to 0.
  part->textureIndex = 1;
  part->materialIndex = 1;

  // With four colors, 3 is the last valid index. -1 and 2 lie just outside the two-entry lists, so
  // texture and material stay at 1.
  part->setAttributes(3, -1, 2, settings);
  EXPECT_EQ(part->colorIndex, 3);
  EXPECT_EQ(part->textureIndex, 1);
  EXPECT_EQ(part->materialIndex, 1);

  // Each index is checked by itself: color 4 is one past the end and is ignored, while the two
  // zeros beside it are taken.
  part->setAttributes(4, 0, 0, settings);
  EXPECT_EQ(part->colorIndex, 3);
  EXPECT_EQ(part->textureIndex, 0);
  EXPECT_EQ(part->materialIndex, 0);
}

TEST_F(PartsTest, ANewPartTakesItsShapesWireframeFigures) {
  Ref<Object> shape = triangle();
  // Taken before the move below, after which `shape` can no longer be used to reach the object.
  Object* raw = shape.get();
  PartsList list;
  Parts* part = Parts::create(std::move(shape), Vec3d{1, 2, 3}, Vec3d{0, 0, 0.5}, Vec3d{2, 2, 2});
  list.append(part);
  EXPECT_EQ(part->shape(), raw);
  EXPECT_EQ(part->vertexCount(), 3);
  EXPECT_EQ(part->edgeCount(), 3);
  EXPECT_EQ(part->triangleCount, 1);
  EXPECT_EQ(part->box, raw->wireframe().box);
  EXPECT_EQ(part->colorIndex, 0);
  EXPECT_EQ(part->parent, nullptr);
  EXPECT_EQ(part->offset, Vec3d{});
}

TEST_F(PartsTest, LocalTransformIsTranslationRotationScale) {
  PartsList list;
  Parts* part = Parts::create(triangle(), Vec3d{100, 0, 0}, Vec3d{0, 0, kPi / 2}, Vec3d{2, 3, 4});
  list.append(part);
  Transform local = part->localTransform();
  // The X axis is scaled by 2, turned onto Y, then moved by 100 along X.
  expectNear(applyToPoint(local, Vec3d{1, 0, 0}), Vec3d{100, 2, 0});
  // Scaling gives (0, 3, 0), the quarter turn about Z makes it (-3, 0, 0), and the move ends at
  // (97, 0, 0). Another order of the steps would give another point.
  expectNear(applyToPoint(local, Vec3d{0, 1, 0}), Vec3d{97, 0, 0});
  expectNear(applyToPoint(local, Vec3d{0, 0, 1}), Vec3d{100, 0, 4});


  // The display wireframe maps each vertex minus the offset and truncates
  // toward zero.
  Parts* plain = Parts::create(triangle(), Vec3d{}, Vec3d{}, Vec3d{2, 2, 2});
  list.append(plain);
  // At scale 2 an x of 10 gives (10 - 0.25) * 2 = 19.5, kept as 19. An x of 0 gives -0.5, which
  // becomes 0, where rounding down would give -1.
  plain->offset = Vec3d{0.25, 0, 0};
  plain->transformVertices(plain->localTransform());
  EXPECT_EQ(plain->transformedX, (std::vector<std::int32_t>{0, 19, 0}));
  EXPECT_EQ(plain->transformedY, (std::vector<std::int32_t>{0, 0, 20}));
}

TEST_F(PartsTest, CopiesSharePlainShapesAndKeepTheParentLinkForTheOwnerToRemap) {
  Ref<Object> shape = triangle();
  Object* raw = shape.get();
  PartsList list;
  Parts* root = Parts::create(Ref<Object>::share(raw), Vec3d{}, Vec3d{}, Vec3d{1, 1, 1});
  Parts* child = Parts::create(std::move(shape), Vec3d{1, 2, 3}, Vec3d{0.1, 0.2, 0.3}, Vec3d{4, 5, 6});
  list.append(root);
  list.append(child);
  child->parent = root;
  child->offset = Vec3d{7, 8, 9};
  child->colorIndex = 2;
  // Counted once both parts hold the shape, so the copy alone accounts for the next increase.
  int before = raw->referenceCount();

  PartsList copies;
  Parts* copy = Parts::copyOf(*child);
  copies.append(copy);
  EXPECT_EQ(copy->shape(), raw);
  EXPECT_EQ(raw->referenceCount(), before + 1);
  EXPECT_EQ(copy->position, child->position);
  EXPECT_EQ(copy->angles, child->angles);
  EXPECT_EQ(copy->scale, child->scale);
  EXPECT_EQ(copy->offset, child->offset);
  EXPECT_EQ(copy->colorIndex, 2);
  // The link still leads to the source's root, not to a part in `copies`, so whoever copies a
  // whole tree must redirect it.
  EXPECT_EQ(copy->parent, root);
  EXPECT_EQ(copy->next, nullptr);

  copies.clear();
  EXPECT_EQ(raw->referenceCount(), before);
}

TEST_F(PartsTest, ReleasingAListReleasesEveryShape) {
  // This reference outlives the list, so the count can still be read after the parts are gone.
  Ref<Object> shape = triangle();
  int before = shape->referenceCount();
  {
    PartsList list;
    for (int i = 0; i < 3; ++i) list.append(Parts::create(Ref<Object>::share(shape.get()), {}, {}, {1, 1, 1}));
    EXPECT_EQ(list.size(), 3);
    EXPECT_EQ(shape->referenceCount(), before + 3);
  }
  EXPECT_EQ(shape->referenceCount(), before);
}

TEST_F(PartsTest, CameraAimsAlongTheDirectionWithScaleFromTheDistance) {
  Ref<CameraParts> camera = Ref<CameraParts>::adopt(CameraParts::create(Vec3d{1000, 0, 500}, Vec3d{}));
  double distance = std::sqrt(1000.0 * 1000.0 + 500.0 * 500.0);
  // The distance is about 1118.03, and 0.002 times that is 2.236 on each axis.
  expectNear(camera->scale, Vec3d{0.002 * distance, 0.002 * distance, 0.002 * distance});
  EXPECT_NEAR(camera->scale.x, 2.236, 1e-3);
  EXPECT_NEAR(camera->viewAngle(), kPi / 3, 1e-15);
  // The camera's X axis points from the eye to the target.
  Vec3d axis = applyToVector(fromEulerAngles(camera->angles), Vec3d{1, 0, 0});
  expectNear(axis, Vec3d{-1000 / distance, 0, -500 / distance});

  // A target at the eye gives no direction and a distance of zero, so the earlier angles and scale
  // must both return to zero.
  camera->aimAt(camera->eye());
  EXPECT_EQ(camera->angles, Vec3d{});
  EXPECT_EQ(camera->scale, Vec3d{});
}

TEST_F(PartsTest, CameraFigureFollowsTheViewAngle) {
  Ref<CameraParts> camera = Ref<CameraParts>::adopt(CameraParts::create(Vec3d{0, 0, 0}, Vec3d{1, 0, 0}));
  camera->setViewAngle(kPi / 2);  // t = 5000 * tan(45 degrees), u = 3t/4
  using P = CameraParts::Point;
  // Computed rather than written as 5000, because the tangent may fall just short of 1 and
  // truncate to 4999.
  std::int32_t t = static_cast<std::int32_t>(5000.0 * std::tan(kPi / 4));
  std::int32_t u = 3 * t / 4;
  EXPECT_EQ(camera->figure()[1], (P{500, 0, 0}));
  EXPECT_EQ(camera->figure()[2], (P{5000, t, u}));
  EXPECT_EQ(camera->figure()[5], (P{5000, -t, -u}));

  // A spread beyond an int either way is held at the widest one that mirrors.
  for (double angle : {kPi - 1e-12, -kPi + 1e-12}) {
    // Half the angle is almost a right angle, so the tangent is about 2e12 and the spread far
    // exceeds 32 bits.
    camera->setViewAngle(angle);
    // The lower bound is -INT32_MAX because INT32_MIN has no positive counterpart, and the
    // opposite corner needs the negated value.
    std::int32_t wide = angle > 0 ? INT32_MAX : -INT32_MAX;
    // The product needs 64 bits; the quotient, 1610612735, fits in 32 again.
    std::int32_t high = static_cast<std::int32_t>(3LL * wide / 4);
    EXPECT_EQ(camera->figure()[2], (P{5000, wide, high})) << angle;
    EXPECT_EQ(camera->figure()[5], (P{5000, -wide, -high})) << angle;
  }
}

TEST_F(PartsTest, CameraCopyKeepsEyeTargetAndViewAngle) {
  Ref<CameraParts> camera = Ref<CameraParts>::adopt(CameraParts::create(Vec3d{10, 20, 30}, Vec3d{1, 2, 3}));
  // Differs from the default of 60 degrees, so a copy that merely started afresh would be noticed.
  camera->setViewAngle(0.5);
  Ref<CameraParts> copy = Ref<CameraParts>::adopt(CameraParts::copyOf(*camera));
  EXPECT_EQ(copy->eye(), camera->eye());
  EXPECT_EQ(copy->target(), camera->target());
  EXPECT_EQ(copy->viewAngle(), 0.5);
  EXPECT_EQ(copy->angles, camera->angles);
  EXPECT_EQ(copy->scale, camera->scale);
}

}  // namespace
