// Ref<T>: one reference to an intrusively counted object (shapes, mechas,
// parts), released when the holder goes away.
#pragma once

#include <cstddef>
#include <utility>

// Holds one reference of an object whose release() drops it. adopt() takes over
// a reference the caller already owns; share() adds one with addRef(). There is
// deliberately no member named release: call detach() to hand the reference on.
template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  ~Ref() { reset(); }

  Ref(Ref&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
  Ref& operator=(Ref&& other) noexcept {
    if (this != &other) {
      reset();
      object_ = std::exchange(other.object_, nullptr);
    }
    return *this;
  }
  template <class U>
  Ref(Ref<U>&& other) noexcept : object_(other.detach()) {}

  Ref(const Ref&) = delete;
  Ref& operator=(const Ref&) = delete;

  // Takes over a reference the caller owns (a freshly created object, or the
  // result of addRef()).
  static Ref adopt(T* object) {
    Ref ref;
    ref.object_ = object;
    return ref;
  }
  // Adds a reference of its own to object.
  static Ref share(T* object) {
    if (object != nullptr) object->addRef();
    return adopt(object);
  }

  T* get() const { return object_; }
  T* operator->() const { return object_; }
  T& operator*() const { return *object_; }
  explicit operator bool() const { return object_ != nullptr; }

  // Gives the reference to the caller, who must release it.
  T* detach() { return std::exchange(object_, nullptr); }
  // Drops the reference held, if any.
  void reset() {
    if (T* object = std::exchange(object_, nullptr)) object->release();
  }

 private:
  T* object_ = nullptr;
};

// A new object of type T made from args, held by the reference it starts with.
template <class T, class... Args>
Ref<T> makeRef(Args&&... args) {
  return Ref<T>::adopt(new T(std::forward<Args>(args)...));
}
