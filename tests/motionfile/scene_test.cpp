// Scenes: every motion they hold is released with them (and only once when a
// scene is moved), and a frame file is read and written with the folders the
// caller gives, whatever the settings its search path carries.
#include "motionfile/scene.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "config/settings.h"
#include "motionfile/framereader.h"
#include "motionfile/motionwriter.h"
#include "tests/motionfile/scenefixture.h"

namespace {

using SceneOwnershipTest = SceneTest;

// The test keeps a reference of its own to each motion, so a count of 2 means scene plus test and
// 1 means the test alone. Without those references the motions could not be looked at once the
// scene is gone.
TEST_F(SceneOwnershipTest, ASceneHoldsOneReferenceToEachMotionAndDropsThemAllWhenItGoes) {
  Ref<Motion> target = makeRef<Motion>(nullptr, 0, 10, nullptr);
  Ref<Motion> cameraMotion = makeRef<Motion>(nullptr, 0, 10, nullptr);
  cameraMotion->position = {0, 0, 500};
  std::vector<Ref<Motion>> watched;
  for (int i = 0; i < 3; ++i) watched.push_back(makeRef<Motion>(nullptr, 0, 10, nullptr));
  // Shared before the move below, because `target` gives its reference up to the scene and can't
  // be used for the checks afterwards.
  Ref<Motion> watchedTarget = Ref<Motion>::share(target.get());
  Ref<CameraMotion> watchedCamera;
  {
    // The optional outlives the inner block, so the source scene is destroyed first while the
    // moved one still holds the motions; the outer block then ends the moved one.
    std::optional<Scene> moved;
    {
      Scene scene(*cameraMotion, std::move(target));
      for (const Ref<Motion>& o : watched) scene.add(Ref<Motion>::share(o.get()));
      EXPECT_EQ(scene.objectCount(), 3);
      // The scene chains its objects through their own `next` fields in the order of adding: 0, 1,
      // 2, then null.
      EXPECT_EQ(scene.objects(), watched[0].get());
      EXPECT_EQ(watched[0]->next, watched[1].get());
      EXPECT_EQ(watched[2]->next, nullptr);
      EXPECT_EQ(scene.camera().target, watchedTarget.get());
      EXPECT_EQ(&scene.target(), watchedTarget.get());
      EXPECT_EQ(scene.camera().position.z, 500);
      // The camera is an object the scene made itself, so the test can get a reference to it only
      // through the scene.
      watchedCamera = Ref<CameraMotion>::share(&scene.camera());
      moved.emplace(std::move(scene));
    }
    // The scene moved from released nothing.
    for (const Ref<Motion>& o : watched) EXPECT_EQ(o->referenceCount(), 2);
    EXPECT_EQ(watchedTarget->referenceCount(), 2);
    EXPECT_EQ(watchedCamera->referenceCount(), 2);
    EXPECT_EQ(moved->objects(), watched[0].get());
  }
  for (const Ref<Motion>& o : watched) {
    EXPECT_EQ(o->referenceCount(), 1);
    // The link is cleared as well as the reference, so a motion that outlives its scene doesn't
    // point at a former neighbour.
    EXPECT_EQ(o->next, nullptr);
  }
  EXPECT_EQ(watchedTarget->referenceCount(), 1);
  EXPECT_EQ(watchedCamera->referenceCount(), 1);
  EXPECT_EQ(cameraMotion->referenceCount(), 1);  // the camera is a copy
}

TEST_F(SceneOwnershipTest, MovingASceneOntoAnotherReleasesWhatTheOtherHeld) {
  Ref<Motion> first = makeRef<Motion>(nullptr, 0, 1, nullptr);
  Ref<Motion> second = makeRef<Motion>(nullptr, 0, 1, nullptr);
  Ref<Motion> cameraMotion = makeRef<Motion>(nullptr, 0, 1, nullptr);
  Scene kept(*cameraMotion, makeRef<Motion>(nullptr, 0, 1, nullptr));
  kept.add(Ref<Motion>::share(first.get()));
  Scene replaced(*cameraMotion, makeRef<Motion>(nullptr, 0, 1, nullptr));
  replaced.add(Ref<Motion>::share(second.get()));
  // The assignment drops the reference to `second`, from 2 to 1, and takes over the one to `first`
  // without adding another, so `first` stays at 2 while `kept` still exists.
  replaced = std::move(kept);
  EXPECT_EQ(second->referenceCount(), 1);
  EXPECT_EQ(first->referenceCount(), 2);
  EXPECT_EQ(replaced.objects(), first.get());
  EXPECT_EQ(replaced.objectCount(), 1);
}

// A frame file read and written with folders of the caller's own: the search
// path carries the test's settings, which do not name them, so any use of
// those would show.
TEST_F(SceneOwnershipTest, AConversionRunsWithTheFoldersItIsGivenNotThoseOfItsSearchPath) {
  ConversionSettings own = conversionSettings();
  own.MechaDir = folder("other\\mecha");
  temp.write("other\\mecha\\ONLYHERE.SUF", "obj suf box {\r\n  prim poly ( 0 0 0  10 0 0  0 10 0 )\r\n}\r\n");
  const Path search = l1Path();

  std::string file = frameFile(
      "Frame: 0 4\r\n"
      "Motion: 0 Mechanic: CAMERA Bezier: ( 1000 0 0 )\r\n"
      "Motion: 0 Mechanic: TARGET Bezier: ( 0 0 0 )\r\n"
      "Motion: 0 Mechanic: ONLYHERE.SUF Bezier: ( 0 0 0 )\r\n");
  FrameFileResult read = ReadFrameFile(file, search, own, store);
  ASSERT_EQ(read.lastFrame, 4);
  ASSERT_TRUE(read.scene);
  Motion* object = read.scene->objects();
  ASSERT_NE(object, nullptr);
  ASSERT_TRUE(object->mecha);
  EXPECT_EQ(object->mecha->fileName(), own.MechaDir + "ONLYHERE.SUF");

  ASSERT_TRUE(WriteMotionFile(*read.scene, own, temp.file("OUT.L2M")));
  std::string written = temp.read("OUT.L2M");
  EXPECT_NE(written.find("Mechanic:\r\n\tONLYHERE\r\n"), std::string::npos) << written;
  EXPECT_NE(written.find("\tMechanic: ONLYHERE.SUF\r\n"), std::string::npos) << written;
  EXPECT_EQ(search.settings().MechaDir, settings.MechaDir);
}

}  // namespace
