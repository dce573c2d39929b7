// A scene: what a frame file describes and a motion file is written from (the
// moving objects, the camera with its target, the light and the view settings),
// owned in one place.
#pragma once

#include <vector>

#include "mecha/mechanic.h"
#include "mecha/ref.h"
#include "motion/motion.h"
#include "motion/vec3d.h"
#include "motionfile/screeninfo.h"

// Holds one reference to every motion it contains and drops them all when it
// goes. The objects are linked by `next` in the order they were added (file
// order for a scene read from a frame file); the camera and its target are
// kept apart from them. Movable, not copyable.
class Scene {
 public:
  // A scene without objects whose camera is a copy of cameraMotion looking at
  // target (CameraMotion's copy); target must not be null.
  Scene(const Motion& cameraMotion, Ref<Motion> target);
  Scene(Scene&& other) noexcept;
  Scene& operator=(Scene&& other) noexcept;
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;
  ~Scene();

  // Appends object after the last one and returns it; object must not be
  // linked to any other motion.
  Motion& add(Ref<Motion> object);

  // The first object (the others follow by `next`), or null without objects.
  Motion* objects() const { return first_; }
  int objectCount() const { return count_; }
  CameraMotion& camera() const { return *camera_; }
  Motion& target() const { return *target_; }

  // The mechas of the motion file's "Mechanic:" list, in object order: each
  // object's mecha unless an earlier object holds that very mecha. Objects
  // without a mecha are left out.
  std::vector<const Mechanic*> mechanicList() const;

  Vec3d light;              // unit vector of the light direction
  ScreenInfo viewSettings;  // an empty one (no presence) writes nothing

 private:
  void releaseObjects();

  Ref<Motion> target_;
  Ref<CameraMotion> camera_;  // holds target_ without a reference; released first
  Motion* first_ = nullptr;
  Motion* last_ = nullptr;
  int count_ = 0;
};
