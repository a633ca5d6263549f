// Collider queries for scripts: a ray against one 3D collider (200 world units
// at most, a debug line to the hit point), a point against one 2D collider, and
// the touch manager that finds the 2D collider under the pointer.
#pragma once
#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/physics/colliders.h"
#include "engine/physics/colliders_2d.h"

namespace VDX {

class PhysicsTools {
 public:
  static constexpr float kRayLength = 200.0f;
  // The hit record (collider null when nothing is hit within 200 units); a hit
  // also draws a debug line from the ray's origin to the hit point.
  static engine::physics::RaycastHit ColliderRay(const engine::physics::Collider* collider,
                                                 const engine::render::Ray& ray);
  // Whether the 2D collider contains the point (x, y) of `pos`.
  static bool Collider2DRay(const engine::physics::Collider2D* collider, engine::Vector3 pos);
};

class PolygonTouchManager : public engine::Component {
 public:
  VDX_OBJECT_TYPE(PolygonTouchManager, engine::Component)
  unsigned FrameHooks() const override { return 0; }

  // The object of the first 2D collider under the pointer, or null. The pointer
  // is clamped to the screen and taken to the world by the main camera at the
  // depth that reaches z = 0 from the camera's position (minus its z).
  engine::GameObject* GetTouchGameObject() const;

  // The world point the pointer's screen position maps to (also null-safe:
  // false without a main camera).
  static bool PointerWorldPoint(engine::Vector2& out);
};

void RegisterPhysicsToolsComponents();

}  // namespace VDX
