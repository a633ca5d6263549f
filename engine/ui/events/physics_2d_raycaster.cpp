/*
 * Finds the 2D colliders under a pointer. Raycast takes the camera from eventCamera, projects the
 * screen point onto the z = 0 plane with ScreenToPlanePoint, queries the physics world there under
 * finalEventMask, and appends a result for each collider whose object lies within the camera's
 * clip range. Entries already in the list are left as they are.
 */
#include "engine/ui/events/physics_2d_raycaster.h"

#include <cmath>

#include "engine/physics/colliders_2d.h"
#include "engine/render/camera.h"
#include "engine/render/renderers.h"

namespace engine::ui {

render::Camera* Physics2DRaycaster::eventCamera() const {
  if (render::Camera* own = GetComponent<render::Camera>()) return own;
  return render::Camera::main();
}

int Physics2DRaycaster::finalEventMask() const {
  render::Camera* cam = eventCamera();
  return cam ? (cam->cullingMask & eventMask) : eventMask;
}

bool Physics2DRaycaster::ScreenToPlanePoint(const render::Camera* cam, Vector2 screen, Vector2& world) {
  render::Ray ray = cam->ScreenPointToRay(Vector3(screen.x, screen.y, 0));
  if (std::fabs(ray.direction.z) < 1e-6f) return false;  // looking along the plane
  // Distance along the ray to z = 0: from z = -10 with direction z = 1, t is 10.
  float t = -ray.origin.z / ray.direction.z;
  if (t < 0) return false;  // the plane is behind the camera
  Vector3 p = ray.GetPoint(t);
  world = {p.x, p.y};
  return true;
}

void Physics2DRaycaster::Raycast(const PointerEventData& eventData, std::vector<RaycastResult>& resultAppendList) {
  render::Camera* cam = eventCamera();
  if (!cam) return;
  Vector2 pos = eventData.position;
  // A pointer outside the camera's viewport is not over anything it shows.
  if (!cam->pixelRect().Contains(pos)) return;
  Vector2 world;
  if (!ScreenToPlanePoint(cam, pos, world)) return;
  std::vector<physics::Collider2D*> hits = physics::Physics2D::OverlapPointAll(world, finalEventMask());
  if (hits.empty()) return;
  Vector3 look = cam->transform()->forward();
  for (physics::Collider2D* c : hits) {
    GameObject* go = c->gameObject();
    Transform* t = go->transform();
    // Depth in front of the camera: what the camera clips away cannot be hit.
    float distance = Vector3::Dot(t->position() - cam->transform()->position(), look);
    // The depth is taken at the object's position, not at the hit point: with the camera at z =
    // -10 looking along +z, an object at z = 5 gets 15 whatever its x and y.
    if (distance < cam->nearClipPlane || distance > cam->farClipPlane) continue;
    RaycastResult r;
    r.set_gameObject(go);
    r.set_module(this);
    r.distance = distance;
    r.screenPosition = pos;
    // The size before the push, so the first hit after three earlier results gets 3.
    r.index = static_cast<float>(resultAppendList.size());
    if (auto* renderer = go->GetComponent<render::Renderer>()) {
      r.sortingLayer = renderer->sortingLayerID;
      r.sortingOrder = renderer->sortingOrder;
    }
    r.worldPosition = {world.x, world.y, t->position().z};
    r.worldNormal = -look;
    resultAppendList.push_back(r);
  }
}

}  // namespace engine::ui
