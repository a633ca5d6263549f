// Rotation tweens: world Euler angles, and spherical interpolation between
// rotations (the shorter arc, whatever the Euler angles say).
#include <cmath>
#include <memory>

#include "engine/core/object.h"
#include "engine/core/transform.h"
#include "engine/tween/tween.h"

namespace engine {

namespace {

// 0 -> 1 drives a slerp from the rotation the transform has when the tween
// starts (the getter runs then) to `end`.
std::shared_ptr<Tweener<float>> Slerp(Transform* tr, Quaternion end, float duration, bool local) {
  Ref<Transform> ref(tr);
  auto start = std::make_shared<Quaternion>(Quaternion::identity());
  auto t = std::make_shared<Tweener<float>>(
      [ref, start, local]() -> float {
        if (Transform* p = ref.Get()) *start = local ? p->localRotation() : p->rotation();
        return 0.0f;
      },
      [ref, start, end, local](float f) {
        Transform* p = ref.Get();
        if (!p) return;
        Quaternion q = Quaternion::Slerp(*start, end, f);
        local ? p->set_localRotation(q) : p->set_rotation(q);
      },
      1.0f, duration);
  t->alive = [ref] { return ref.Get() != nullptr; };
  t->SetTarget(tr);
  Twirl::Register(t);
  return t;
}

}  // namespace

std::shared_ptr<Tweener<Vector3>> DORotate(Transform* tr, Vector3 endEuler, float duration) {
  Ref<Transform> ref(tr);
  auto t = std::make_shared<Tweener<Vector3>>(
      [ref]() -> Vector3 {
        Transform* p = ref.Get();
        return p ? p->eulerAngles() : Vector3{};
      },
      [ref](Vector3 v) {
        if (Transform* p = ref.Get()) p->set_eulerAngles(v);
      },
      endEuler, duration);
  t->alive = [ref] { return ref.Get() != nullptr; };
  t->SetTarget(tr);
  Twirl::Register(t);
  return t;
}

std::shared_ptr<Tweener<float>> DORotateQuaternion(Transform* t, Quaternion end, float duration) {
  return Slerp(t, end, duration, false);
}

std::shared_ptr<Tweener<float>> DOLocalRotateQuaternion(Transform* t, Quaternion end, float duration) {
  return Slerp(t, end, duration, true);
}

Quaternion PathFacing(Vector3 d, PathMode mode) {
  if (d.magnitude() < 1e-6f) return Quaternion::identity();
  switch (mode) {
    case PathMode::Sidescroller2D:  // +x along the path, turning about z
      return Quaternion::Euler(0, 0, std::atan2(d.y, d.x) * kRad2Deg);
    case PathMode::TopDown2D:  // +z along the path, turning about y
      return Quaternion::Euler(0, std::atan2(d.x, d.z) * kRad2Deg, 0);
    default: {  // +z along the path, +y kept up
      float yaw = std::atan2(d.x, d.z) * kRad2Deg;
      float pitch = -std::asin(std::clamp(d.y / d.magnitude(), -1.0f, 1.0f)) * kRad2Deg;
      return Quaternion::Euler(pitch, yaw, 0);
    }
  }
}

}  // namespace engine
