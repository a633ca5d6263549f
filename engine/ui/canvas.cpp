/*
 * Works out which screen or camera a canvas follows and drives the rectangle of a root screen
 * canvas to that view. Root status, camera and inherited sorting order are not cached: each query
 * walks up the parents to the nearest enabled canvas, so the answers follow hierarchy changes at
 * once. Enabling a canvas adds it to the UISystem's list, which the batching code reads, then
 * sizes it and notifies the UI behaviours below; disabling takes it off the list and detaches its
 * graphics.
 */
#include "engine/ui/canvas.h"

#include <algorithm>
#include <cmath>

#include "engine/core/application.h"
#include "engine/core/component_registry.h"
#include "engine/core/game_object.h"
#include "engine/render/camera.h"
#include "engine/ui/canvas_batch.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_system.h"

namespace engine::ui {
namespace {

// Notifies an object before its children. The child list is copied, so a callback that changes the
// hierarchy does not break the loop, and null entries are skipped.
void SendCanvasHierarchyChanged(Transform* t, bool self) {
  (void)self;
  ForEachUIBehaviour(t->gameObject(), [](UIBehaviour& b) { b.OnCanvasHierarchyChanged(); });
  auto kids = t->children();
  for (Transform* k : kids)
    if (!IsNull(k)) SendCanvasHierarchyChanged(k, true);
}

}  // namespace

// The constructor and destructor are defined here because the header only forward-declares
// CanvasBatch, and unique_ptr needs the complete type to delete it.
Canvas::Canvas() : batch(std::make_unique<CanvasBatch>()) {}
Canvas::~Canvas() = default;

// Without overrideSorting a nested canvas recurses up to the nearest canvas that is a root or
// overrides: under a root of order 5, a plain child and a plain grandchild both give 5.
int Canvas::sortingOrder() const {
  if (overrideSorting || isRootCanvas()) return sortingOrder_;
  Canvas* p = parentCanvas();
  return p ? p->sortingOrder() : sortingOrder_;
}

void Canvas::set_scaleFactor(float v) {
  // Written as !(v > 0) so that NaN is refused along with zero and negatives;
  // UpdateRootRectInternal divides by this value.
  if (!(v > 0) || v == scaleFactor_) return;
  scaleFactor_ = v;
  UpdateRootRectInternal();
}

Canvas* Canvas::parentCanvas() const {
  Transform* t = transform();
  for (t = t ? t->parent() : nullptr; t; t = t->parent())
    for (auto& c : t->gameObject()->components()) {
      if (c->IsDestroyed()) continue;
      if (auto* cv = dynamic_cast<Canvas*>(c.get()); cv && cv->enabledCalled_) return cv;
    }
  return nullptr;
}

bool Canvas::isRootCanvas() const { return parentCanvas() == nullptr; }

Canvas* Canvas::rootCanvas() const {
  const Canvas* c = this;
  while (Canvas* p = c->parentCanvas()) c = p;
  return const_cast<Canvas*>(c);
}

render::Camera* Canvas::renderCamera() const {
  const Canvas* root = rootCanvas();
  if (root->renderMode == RenderMode::ScreenSpaceOverlay) return nullptr;
  return root->worldCamera.Get();
}

bool Canvas::drawsAsOverlay() const {
  const Canvas* root = rootCanvas();
  return root->renderMode == RenderMode::ScreenSpaceOverlay ||
         (root->renderMode == RenderMode::ScreenSpaceCamera && !root->worldCamera.Get());
}

Rect Canvas::pixelRect() const {
  if (render::Camera* cam = renderCamera()) return cam->pixelRect();
  return {0, 0, static_cast<float>(Screen::width()), static_cast<float>(Screen::height())};
}

void Canvas::UpdateRootRectInternal() {
  if (!isRootCanvas() || !enabledCalled_) return;
  RectTransform* rt = rectTransform();
  if (!rt || renderMode == RenderMode::WorldSpace) return;
  const Rect px = pixelRect();
  // A 1920 x 1080 view at scaleFactor 2 gives a 960 x 540 rectangle; the scale of 2 set below
  // makes it cover the full view again.
  const Vector2 size{px.width / scaleFactor_, px.height / scaleFactor_};
  const Vector2 pivot = rt->pivot();
  render::Camera* cam = renderCamera();
  Vector3 world;
  Quaternion rot{};
  float scale = scaleFactor_;
  if (!cam) {
    world = {px.x + pivot.x * px.width, px.y + pivot.y * px.height, 0};
  } else {
    Transform* ct = cam->transform();
    // World units covered by one pixel at the canvas plane. Orthographic size 5 with a height of
    // 1000 pixels gives 2 * 5 / 1000 = 0.01; a 90 degree perspective view at distance 100 gives 2
    // * 100 * tan(45) / 1000 = 0.2. The max avoids a division by zero for an empty view.
    float unitsPerPixel = cam->orthographic
                              ? 2 * cam->orthographicSize / std::max(1.0f, px.height)
                              : 2 * planeDistance * std::tan(cam->fieldOfView * 0.5f * kDeg2Rad) /
                                    std::max(1.0f, px.height);
    rot = ct->rotation();
    Vector3 centre = ct->position() + ct->forward() * planeDistance;
    world = centre + ct->right() * ((pivot.x - 0.5f) * px.width * unitsPerPixel) +
            ct->up() * ((pivot.y - 0.5f) * px.height * unitsPerPixel);
    scale = unitsPerPixel * scaleFactor_;
  }
  Transform* parent = rt->parent();
  Vector3 local = parent ? parent->InverseTransformPoint(world) : world;
  if (!(rt->rotation() == rot)) rt->set_rotation(rot);
  if (!(rt->localScale() == Vector3{scale, scale, scale})) rt->set_localScale({scale, scale, scale});
  rt->SetDrivenRectInternal(local, size);
}

void Canvas::ForceUpdateCanvases() {
  if (UISystem* ui = UISystem::Current()) ui->UpdateCanvases();
}

int Canvas::AddWillRenderCanvases(std::function<void()> fn) {
  UISystem* ui = UISystem::Current();
  if (!ui) return 0;
  int id = ui->nextWillRender++;
  ui->willRender[id] = std::move(fn);
  return id;
}

void Canvas::RemoveWillRenderCanvases(int id) {
  if (UISystem* ui = UISystem::Current()) ui->willRender.erase(id);
}

std::vector<Canvas*> Canvas::allCanvases() {
  UISystem* ui = UISystem::Current();
  return ui ? ui->canvases : std::vector<Canvas*>{};
}

void Canvas::NotifyHierarchy() {
  if (transform()) SendCanvasHierarchyChanged(transform(), false);
}

void Canvas::OnEnable() {
  // Must come first: UpdateRootRectInternal returns early when there is no RectTransform.
  RectTransform::Ensure(gameObject());
  if (UISystem* ui = UISystem::Current()) ui->canvases.push_back(this);
  UpdateRootRectInternal();
  NotifyHierarchy();
}

void Canvas::OnDisable() {
  if (UISystem* ui = UISystem::Current()) {
    auto& v = ui->canvases;
    v.erase(std::remove(v.begin(), v.end(), this), v.end());
  }
  // The loop runs over a copy, so a callback may change the canvas's own list.
  auto gs = graphics;
  for (Graphic* g : gs) g->CanvasGoneInternal(this);
  graphics.clear();
  NotifyHierarchy();
}

void Canvas::OnTransformParentChanged() { UpdateRootRectInternal(); }

namespace {
nlohmann::json GetOrder(const Canvas& c) { return c.sortingOrder(); }
void SetOrder(Canvas& c, const nlohmann::json& j) { c.set_sortingOrder(j.get<int>()); }
nlohmann::json GetScale(const Canvas& c) { return c.scaleFactor(); }
void SetScale(Canvas& c, const nlohmann::json& j) { c.set_scaleFactor(j.get<float>()); }
}  // namespace

ENGINE_REGISTER_COMPONENT(Canvas, r.Field("renderMode", &Canvas::renderMode)
                                      .Field("planeDistance", &Canvas::planeDistance)
                                      .Field("pixelPerfect", &Canvas::pixelPerfect)
                                      .Field("sortingOrder", GetOrder, SetOrder)
                                      .Field("overrideSorting", &Canvas::overrideSorting)
                                      .Field("sortingLayerID", &Canvas::sortingLayerID)
                                      .Field("scaleFactor", GetScale, SetScale)
                                      .Field("referencePixelsPerUnit", &Canvas::referencePixelsPerUnit))

}  // namespace engine::ui
