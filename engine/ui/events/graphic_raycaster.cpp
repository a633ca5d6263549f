/*
 * Finds a canvas's graphics under a screen point and turns them into raycast results. The event
 * camera picks the path: without one the screen boxes choose candidates, with one the whole list
 * is tested. Both paths let ExactTest decide and sort by depth, and the member Raycast then drops
 * reversed graphics and those behind the ray before it appends. Its hit list is a member that is
 * cleared and refilled by each call that gets past the early returns.
 */
#include "engine/ui/events/graphic_raycaster.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include <absl/container/flat_hash_map.h>

#include "engine/render/camera.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/rect_transform_utility.h"

namespace engine::ui {

Canvas* GraphicRaycaster::canvas() const { return GetComponent<Canvas>(); }

// A null result is meaningful: it sends Raycast down the overlay path, where screen and world
// coordinates coincide. A camera-space canvas without a camera is treated that way too, while a
// world-space one falls back to the main camera.
render::Camera* GraphicRaycaster::eventCamera() const {
  Canvas* c = canvas();
  if (!c || c->renderMode == RenderMode::ScreenSpaceOverlay) return nullptr;
  if (c->renderMode == RenderMode::ScreenSpaceCamera && !c->worldCamera) return nullptr;
  if (render::Camera* cam = c->worldCamera.Get()) return cam;
  return render::Camera::main();
}

int GraphicRaycaster::sortOrderPriority() const {
  Canvas* c = canvas();
  return c && c->renderMode == RenderMode::ScreenSpaceOverlay ? c->sortingOrder() : INT_MIN;
}

int GraphicRaycaster::renderOrderPriority() const {
  Canvas* c = canvas();
  if (!c || c->renderMode != RenderMode::ScreenSpaceOverlay) return INT_MIN;
  Canvas* root = c->rootCanvas();
  return root ? root->renderOrder() : c->renderOrder();
}

namespace {

// A scale of almost zero gives local coordinate 0 instead of infinity, so every screen point lands
// on the graphic's origin along that axis.
float SafeDiv(float a, float b) { return std::fabs(b) < 1e-12f ? 0.0f : a / b; }

// The screen point in a parent's space, for graphics under overlay canvases
// whose chain has no rotation: then every level only moves and scales, the
// point's x and y do not depend on the depth of the rectangle's plane, and a
// graphic undoes just its own position and scale. `flat` is false when the
// parent's chain rotates (the general plane intersection is used then).
struct ParentPoint {
  bool flat = false;
  Vector2 p{};
};

// Padding shrinks the rectangle from left (x), bottom (y), right (z) and top (w), and the edges
// count as inside. With x from -50 to 50, padding.x 10 and padding.z 5, the accepted range is -40
// to 45.
bool ContainsLocal(const RectTransform* rt, Vector2 local, Vector4 padding) {
  engine::Rect r = rt->rect();
  return local.x >= r.xMin() + padding.x && local.x <= r.xMax() - padding.z && local.y >= r.yMin() + padding.y &&
         local.y <= r.yMax() - padding.w;
}

// The exact test of one graphic at one screen point. Parents' points are
// kept for the call: siblings share them.
class ExactTest {
 public:
  // The map is static, so points left by an earlier test must go: they belong to another screen
  // point or to transforms that have moved since. Two tests must not be in use at once.
  ExactTest(render::Camera* cam, Vector2 point) : cam_(cam), point_(point) { parents_.clear(); }

  bool Hits(Graphic* g) {
    if (!g->raycastTarget || g->canvasRenderer().cull || g->depth() == -1) return false;
    Transform* t = g->transform();
    if (!t || !RectTransform::StaticType()->IsAssignableFrom(t->GetType())) return false;
    auto* rt = static_cast<RectTransform*>(t);
    bool hit = false, decided = false;
    if (!cam_ && rt->localRotation() == identity_) {
      const ParentPoint pp = PointIn(rt->parent());
      if (pp.flat) {
        Vector3 lp = rt->localPosition(), ls = rt->localScale();
        // With the parent's point at (120, 80), a local position of (100, 50) and a scale of 2,
        // the local point is (10, 15).
        hit = ContainsLocal(rt, {SafeDiv(pp.p.x - lp.x, ls.x), SafeDiv(pp.p.y - lp.y, ls.y)}, g->raycastPadding());
        decided = true;
      }
    }
    if (!decided) hit = RectTransformUtility::RectangleContainsScreenPoint(rt, point_, cam_, g->raycastPadding());
    if (!hit) return false;
    if (cam_ && cam_->WorldToScreenPoint(rt->position()).z > cam_->farClipPlane) return false;
    return g->Raycast(point_, cam_);
  }

 private:
  ParentPoint PointIn(const Transform* parent) {
    // Null has to be handled before the lastParent_ check: lastParent_ starts as null, and a root
    // would match it and get the unset, non-flat point.
    if (!parent) return {true, point_};
    if (parent == lastParent_) return lastPoint_;
    auto it = parents_.find(parent);
    if (it == parents_.end()) {
      ParentPoint made;
      made.flat = parent->rotation() == identity_;
      if (made.flat) {
        Vector3 q = parent->InverseTransformPoint({point_.x, point_.y, 0});
        made.p = {q.x, q.y};
      }
      it = parents_.emplace(parent, made).first;
    }
    lastParent_ = parent;
    lastPoint_ = it->second;
    return lastPoint_;
  }

  render::Camera* cam_;
  Vector2 point_;
  const Quaternion identity_ = Quaternion::identity();
  // Siblings usually come one after another: the last parent is kept at hand.
  const Transform* lastParent_ = nullptr;
  ParentPoint lastPoint_;
  static inline absl::flat_hash_map<const Transform*, ParentPoint> parents_;
};

void SortByDepth(std::vector<Graphic*>& results, size_t first) {
  // Only the part from `first` on is sorted, so entries the caller already had keep their place.
  // Stability keeps equal depths in list order.
  std::stable_sort(results.begin() + static_cast<std::ptrdiff_t>(first), results.end(),
                   [](const Graphic* a, const Graphic* b) { return a->depth() > b->depth(); });
}

}  // namespace

void GraphicRaycaster::Raycast(render::Camera* cam, Vector2 pointerPosition, const std::vector<Graphic*>& graphics,
                               std::vector<Graphic*>& results) {
  const size_t first = results.size();
  ExactTest test(cam, pointerPosition);
  for (Graphic* g : graphics)
    if (test.Hits(g)) results.push_back(g);
  SortByDepth(results, first);
}

void GraphicRaycaster::Raycast(const PointerEventData& eventData, std::vector<RaycastResult>& resultAppendList) {
  Canvas* c = canvas();
  if (!c) return;
  const std::vector<Graphic*>& graphics = GraphicRegistry::GetGraphicsForCanvas(c);
  if (graphics.empty()) return;
  render::Camera* cam = eventCamera();
  Vector2 pos = eventData.position;
  m_RaycastResults.clear();
  if (!cam) {
    // Overlay: the screen boxes pick the few graphics worth the exact test.
    m_Boxes.Refresh(c, graphics);
    ExactTest test(nullptr, pos);
    m_Boxes.ForEachCandidate(pos, [&](Graphic* g) {
      if (test.Hits(g)) m_RaycastResults.push_back(g);
    });
    SortByDepth(m_RaycastResults, 0);
  } else {
    Raycast(cam, pos, graphics, m_RaycastResults);
  }
  render::Ray ray;
  if (cam) ray = cam->ScreenPointToRay(Vector3(pos.x, pos.y, 0));
  for (Graphic* g : m_RaycastResults) {
    GameObject* go = g->gameObject();
    Transform* t = go->transform();
    Vector3 forward = t->forward();
    if (ignoreReversedGraphics) {
      Vector3 look = cam ? cam->transform()->forward() : Vector3::forward();
      // Zero is dropped as well, which is a graphic seen exactly edge-on.
      if (Vector3::Dot(look, forward) <= 0) continue;
    }
    float distance = 0;
    if (cam && c->renderMode != RenderMode::ScreenSpaceOverlay) {
      float denom = Vector3::Dot(forward, ray.direction);
      if (denom == 0) continue;
      // Distance along the ray to the graphic's plane: for a plane at z = 10 facing +z and a ray
      // from the origin along +z it is 10 / 1 = 10. Flipping `forward` changes both signs and
      // leaves the result alone. A zero divisor means the ray runs parallel to the plane, a
      // negative distance that the plane lies behind the origin.
      distance = Vector3::Dot(forward, t->position() - ray.origin) / denom;
      if (distance < 0) continue;
    }
    RaycastResult r;
    r.set_gameObject(go);
    r.set_module(this);
    r.distance = distance;
    r.screenPosition = pos;
    // Counts on from what the list already holds: with three results present, the next one gets
    // index 3.
    r.index = static_cast<float>(resultAppendList.size());
    r.depth = g->depth();
    r.sortingLayer = c->sortingLayerID;
    r.sortingOrder = c->sortingOrder();
    r.worldPosition = ray.origin + ray.direction * distance;
    r.worldNormal = -forward;
    resultAppendList.push_back(r);
  }
}

}  // namespace engine::ui
