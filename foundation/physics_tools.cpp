/*
 * Answers collider queries for scripts and finds the 2D object under the pointer. Null and
 * destroyed colliders count as a miss. The touch lookup turns the pointer into a world point
 * through the main camera, then asks the 2D physics which colliders cover it.
 */
#include "foundation/physics_tools.h"

#include <algorithm>

#include "engine/core/application.h"
#include "engine/core/component_registry.h"
#include "engine/core/game_object.h"
#include "engine/core/input.h"
#include "engine/core/transform.h"
#include "engine/render/camera.h"
#include "engine/render/debug_lines.h"

namespace VDX {

using engine::physics::Collider2D;
using engine::physics::RaycastHit;

RaycastHit PhysicsTools::ColliderRay(const engine::physics::Collider* collider, const engine::render::Ray& ray) {
  RaycastHit hit;
  if (!collider || collider->IsDestroyed()) return hit;
  // The line is added only on a hit, since hit.point has no meaning otherwise.
  if (collider->Raycast(ray, hit, kRayLength)) engine::render::DebugLines::Add(ray.origin, hit.point);
  return hit;
}

bool PhysicsTools::Collider2DRay(const Collider2D* collider, engine::Vector3 pos) {
  if (!collider || collider->IsDestroyed()) return false;
  return collider->OverlapPoint(engine::Vector2{pos.x, pos.y});
}

bool PolygonTouchManager::PointerWorldPoint(engine::Vector2& out) {
  engine::render::Camera* cam = engine::render::Camera::main();
  if (!cam) return false;
  engine::Vector3 p = engine::Input::mousePosition();
  p.x = std::clamp(p.x, 0.0f, static_cast<float>(engine::Screen::width()));
  p.y = std::clamp(p.y, 0.0f, static_cast<float>(engine::Screen::height()));
  // The distance from the camera to the z = 0 plane when it looks along positive z: a camera at z
  // = -10 gives 10.
  p.z = -cam->transform()->position().z;
  engine::Vector3 w = cam->ScreenToWorldPoint(p);
  out = {w.x, w.y};
  return true;
}

engine::GameObject* PolygonTouchManager::GetTouchGameObject() const {
  engine::Vector2 point;
  if (!PointerWorldPoint(point)) return nullptr;
  std::vector<Collider2D*> hits = engine::physics::Physics2D::OverlapPointAll(point);
  // With overlapping colliders the first in the physics query's order wins; no sorting is done
  // here.
  return hits.empty() ? nullptr : hits.front()->gameObject();
}

void RegisterPhysicsToolsComponents() {
  // The static initializer runs once, so repeated calls don't register the component twice.
  static const bool registered = [] {
    engine::ComponentRegistry::Register<PolygonTouchManager>("PolygonTouchManager");
    return true;
  }();
  (void)registered;
}

}  // namespace VDX
