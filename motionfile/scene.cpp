// The scene's ownership of its motions and the "Mechanic:" list.
#include "motionfile/scene.h"

#include <utility>

// Keeps the objects as a linked list whose references it holds by hand, while target and camera
// sit in Refs; the camera gets a bare pointer to the target, so target_ has to be initialised
// first.
Scene::Scene(const Motion& cameraMotion, Ref<Motion> target)
    : target_(std::move(target)), camera_(makeRef<CameraMotion>(cameraMotion, target_.get())) {}

Scene::Scene(Scene&& other) noexcept
    : light(other.light),
      viewSettings(other.viewSettings),
      target_(std::move(other.target_)),
      camera_(std::move(other.camera_)),
      first_(std::exchange(other.first_, nullptr)),
      last_(std::exchange(other.last_, nullptr)),
      count_(std::exchange(other.count_, 0)) {}

Scene& Scene::operator=(Scene&& other) noexcept {
  if (this == &other) return *this;
  releaseObjects();
  // The old camera points at the old target without a reference, so it is replaced while that
  // target is still held.
  camera_ = std::move(other.camera_);
  target_ = std::move(other.target_);
  first_ = std::exchange(other.first_, nullptr);
  last_ = std::exchange(other.last_, nullptr);
  count_ = std::exchange(other.count_, 0);
  light = other.light;
  viewSettings = other.viewSettings;
  return *this;
}

Scene::~Scene() { releaseObjects(); }

void Scene::releaseObjects() {
  releaseMotionList(first_);
  first_ = nullptr;
  last_ = nullptr;
  count_ = 0;
}

Motion& Scene::add(Ref<Motion> object) {
  // The list takes over the reference; releaseObjects gives it up.
  Motion* motion = object.detach();
  if (last_ == nullptr) {
    first_ = motion;
  } else {
    last_->next = motion;
  }
  last_ = motion;
  ++count_;
  return *motion;
}

std::vector<const Mechanic*> Scene::mechanicList() const {
  std::vector<const Mechanic*> list;
  for (const Motion* o = first_; o != nullptr; o = o->next) {
    if (!o->mecha) continue;
    bool listed = false;
    for (const Motion* earlier = first_; earlier != o; earlier = earlier->next) {
      // Compares identity, not names: objects holding mechas A, B, A give the list A, B.
      if (earlier->mecha.get() == o->mecha.get()) listed = true;
    }
    if (!listed) list.push_back(o->mecha.get());
  }
  return list;
}
