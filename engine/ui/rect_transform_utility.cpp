/*
 * Converts between screen points and points on a rectangle's plane by intersecting a ray with that
 * plane. The hit test builds on the local conversion, which builds on the world conversion, so a
 * ray that misses the plane makes all three return false. Nothing is stored between calls.
 */
#include "engine/ui/rect_transform_utility.h"

#include <cmath>

#include "engine/render/camera.h"
#include "engine/ui/rect_transform.h"

namespace engine::ui {

bool RectTransformUtility::ScreenPointToWorldPointInRectangle(const RectTransform* rect, Vector2 sp,
                                                              const render::Camera* cam, Vector3& world) {
  world = {};
  if (!rect) return false;
  render::Ray ray;
  if (cam) {
    ray = cam->ScreenPointToRay({sp.x, sp.y, 0});
  } else {
    // With no camera the ray runs along z from 1000 units in front of z = 0. For an unrotated
    // rectangle at z = 0, t is 1000 and the result is (sp.x, sp.y, 0).
    ray.origin = {sp.x, sp.y, -1000};
    ray.direction = {0, 0, 1};
  }
  // The rectangle's plane: through its position, facing along its forward.
  Vector3 n = rect->rotation() * Vector3::forward();
  Vector3 p0 = rect->position();
  float denom = Vector3::Dot(n, ray.direction);
  // Checked before the division, which would blow up for a ray nearly parallel to the plane.
  if (std::fabs(denom) < 1e-6f) return false;
  float t = Vector3::Dot(p0 - ray.origin, n) / denom;
  world = ray.GetPoint(t);
  return true;
}

bool RectTransformUtility::ScreenPointToLocalPointInRectangle(const RectTransform* rect, Vector2 sp,
                                                              const render::Camera* cam, Vector2& local) {
  local = {};
  Vector3 world;
  if (!ScreenPointToWorldPointInRectangle(rect, sp, cam, world)) return false;
  Vector3 l = rect->InverseTransformPoint(world);
  local = {l.x, l.y};
  return true;
}

bool RectTransformUtility::RectangleContainsScreenPoint(const RectTransform* rect, Vector2 sp,
                                                        const render::Camera* cam, Vector4 padding) {
  Vector2 local;
  if (!ScreenPointToLocalPointInRectangle(rect, sp, cam, local)) return false;
  Rect r = rect->rect();
  // Edges count as inside: x from 0 to 100 with padding.x 10 and padding.z 20 accepts 10 to 80.
  return local.x >= r.xMin() + padding.x && local.x <= r.xMax() - padding.z && local.y >= r.yMin() + padding.y &&
         local.y <= r.yMax() - padding.w;
}

Vector2 RectTransformUtility::WorldToScreenPoint(const render::Camera* cam, Vector3 world) {
  if (!cam) return {world.x, world.y};
  Vector3 s = cam->WorldToScreenPoint(world);
  return {s.x, s.y};
}

Vector2 RectTransformUtility::PixelAdjustPoint(Vector2 p, const RectTransform* element) {
  if (!element) return p;
  Vector3 w = element->TransformPoint({p.x, p.y, 0});
  // Keeping w.z brings the rounded point back at its own depth.
  Vector3 l = element->InverseTransformPoint({std::round(w.x), std::round(w.y), w.z});
  return {l.x, l.y};
}

}  // namespace engine::ui
