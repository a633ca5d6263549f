#include "engine/ui/events/graphic_raycaster.h"

#include <algorithm>
#include <climits>

#include "engine/render/camera.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/rect_transform_utility.h"

namespace engine::ui {

Canvas* GraphicRaycaster::canvas() const { return GetComponent<Canvas>(); }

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

void GraphicRaycaster::Raycast(render::Camera* cam, Vector2 pointerPosition, const std::vector<Graphic*>& graphics,
                               std::vector<Graphic*>& results) {
  size_t first = results.size();
  for (Graphic* g : graphics) {
    if (!g->raycastTarget || g->canvasRenderer().cull || g->depth() == -1) continue;
    RectTransform* rt = g->rectTransform();
    if (!rt || !RectTransformUtility::RectangleContainsScreenPoint(rt, pointerPosition, cam, g->raycastPadding)) continue;
    if (cam && cam->WorldToScreenPoint(rt->position()).z > cam->farClipPlane) continue;
    if (g->Raycast(pointerPosition, cam)) results.push_back(g);
  }
  std::stable_sort(results.begin() + static_cast<std::ptrdiff_t>(first), results.end(),
                   [](const Graphic* a, const Graphic* b) { return a->depth() > b->depth(); });
}

void GraphicRaycaster::Raycast(const PointerEventData& eventData, std::vector<RaycastResult>& resultAppendList) {
  Canvas* c = canvas();
  if (!c) return;
  const std::vector<Graphic*>& graphics = GraphicRegistry::GetGraphicsForCanvas(c);
  if (graphics.empty()) return;
  render::Camera* cam = eventCamera();
  Vector2 pos = eventData.position;
  m_RaycastResults.clear();
  Raycast(cam, pos, graphics, m_RaycastResults);
  render::Ray ray;
  if (cam) ray = cam->ScreenPointToRay(Vector3(pos.x, pos.y, 0));
  for (Graphic* g : m_RaycastResults) {
    GameObject* go = g->gameObject();
    Transform* t = go->transform();
    Vector3 forward = t->forward();
    if (ignoreReversedGraphics) {
      Vector3 look = cam ? cam->transform()->forward() : Vector3::forward();
      if (Vector3::Dot(look, forward) <= 0) continue;
    }
    float distance = 0;
    if (cam && c->renderMode != RenderMode::ScreenSpaceOverlay) {
      float denom = Vector3::Dot(forward, ray.direction);
      if (denom == 0) continue;
      distance = Vector3::Dot(forward, t->position() - ray.origin) / denom;
      if (distance < 0) continue;
    }
    RaycastResult r;
    r.set_gameObject(go);
    r.set_module(this);
    r.distance = distance;
    r.screenPosition = pos;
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
