/*
 * Cuts UI graphics to rectangular masks and filters pointer hits for both kinds of mask.
 * RectMask2D is registered as a clipper while enabled; PerformClipping computes its rectangle in
 * the space of the batching canvas, narrows it by the enabled masks above, then walks the subtree
 * and hands the result to maskable graphics through Cull and SetClipRect. Those store it on the
 * canvas renderer, where it stays until replaced or reset, so disabling or reparenting a graphic,
 * or changing its maskable flag, goes through RecalculateClipping.
 */
#include "engine/ui/mask.h"

#include <algorithm>

#include "engine/core/component_registry.h"
#include "engine/core/game_object.h"
#include "engine/render/matrix.h"
#include "engine/ui/canvas.h"
#include "engine/ui/maskable_graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/rect_transform_utility.h"

namespace engine::ui {
namespace {

using render::Matrix4x4;

// Multiplies each ancestor's matrix on the left, so the result takes points from t's own space
// through its parents to the world; a null t yields the default matrix.
Matrix4x4 WorldMatrixOf(const Transform* t) {
  Matrix4x4 m;
  for (; t; t = t->parent()) m = Matrix4x4::TRS(t->localPosition(), t->localRotation(), t->localScale()) * m;
  return m;
}

// The canvas whose batch draws `t` (the nearest root or sorting-override canvas).
Canvas* BatchCanvas(Transform* t) {
  for (; t; t = t->parent())
    for (auto& c : t->gameObject()->components()) {
      if (c->IsDestroyed()) continue;
      if (auto* cv = dynamic_cast<Canvas*>(c.get()); cv && cv->enabledCalled_ && (cv->overrideSorting || cv->isRootCanvas()))
        return cv;
    }
  return nullptr;
}

// The rectangle's bounds in `canvas`'s space.
Rect BoundsIn(const RectTransform* rt, Canvas* canvas, Vector4 padding = {}) {
  Rect r = rt->rect();
  // Padding runs left, bottom, right, top: x -50 and width 100 with padding.x 10 and padding.z 20
  // give x -40 and width 70, so the right edge moves from 50 to 30.
  r = {r.x + padding.x, r.y + padding.y, r.width - padding.x - padding.z, r.height - padding.y - padding.w};
  Matrix4x4 m = (canvas ? WorldMatrixOf(canvas->transform()).inverse() : Matrix4x4{}) * WorldMatrixOf(rt);
  float minX = 1e30f, minY = 1e30f, maxX = -1e30f, maxY = -1e30f;
  // Rotation can make any corner the extreme one, so all four are transformed; the result is the
  // axis-aligned box around the turned rectangle.
  for (Vector3 p : {Vector3{r.xMin(), r.yMin(), 0}, Vector3{r.xMin(), r.yMax(), 0}, Vector3{r.xMax(), r.yMax(), 0},
                    Vector3{r.xMax(), r.yMin(), 0}}) {
    Vector3 q = m.MultiplyPoint3x4(p);
    minX = std::min(minX, q.x);
    minY = std::min(minY, q.y);
    maxX = std::max(maxX, q.x);
    maxY = std::max(maxY, q.y);
  }
  return {minX, minY, maxX - minX, maxY - minY};
}

Rect Intersect(Rect a, Rect b) {
  float x0 = std::max(a.xMin(), b.xMin()), y0 = std::max(a.yMin(), b.yMin());
  float x1 = std::min(a.xMax(), b.xMax()), y1 = std::min(a.yMax(), b.yMax());
  // Disjoint inputs give zero size instead of a negative one: spans 0..10 and 20..30 yield start
  // 20 and width 0, which PerformClipping treats as nothing visible.
  return {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

RectMask2D* EnabledRectMask(GameObject* go) {
  for (auto& c : go->components())
    if (auto* m = dynamic_cast<RectMask2D*>(c.get()); m && !m->IsDestroyed() && m->enabledCalled_) return m;
  return nullptr;
}

// Resets the clipping of every maskable graphic below `t` (a mask went away).
void ClearClipping(Transform* t) {
  for (auto& c : t->gameObject()->components())
    if (auto* g = dynamic_cast<MaskableGraphic*>(c.get()); g && !g->IsDestroyed()) g->RecalculateClipping();
  for (Transform* k : t->children())
    if (!IsNull(k)) ClearClipping(k);
}

}  // namespace

bool Mask::IsRaycastLocationValid(Vector2 sp, render::Camera* cam) const {
  if (!MaskEnabled()) return true;
  return RectTransformUtility::RectangleContainsScreenPoint(rectTransform(), sp, cam);
}

Rect RectMask2D::canvasRect() const {
  RectTransform* rt = rectTransform();
  if (!rt) return {};
  Canvas* canvas = BatchCanvas(rt);
  Rect r = BoundsIn(rt, canvas, padding);
  // Nested rectangular masks: the intersection with every one above.
  for (Transform* t = rt->parent(); t; t = t->parent()) {
    RectMask2D* outer = EnabledRectMask(t->gameObject());
    // An outer mask batched by another canvas is left out, so a sorting-override canvas in between
    // ends its effect here.
    if (outer && BatchCanvas(t) == canvas) r = Intersect(r, BoundsIn(outer->rectTransform(), canvas, outer->padding));
  }
  return r;
}

void RectMask2D::PerformClipping() {
  RectTransform* rt = rectTransform();
  if (!rt || !IsActive()) return;
  Canvas* canvas = BatchCanvas(rt);
  const Rect clip = canvasRect();
  // The graphics whose nearest rectangular mask is this one; inner masks
  // clip their own subtrees.
  std::vector<Transform*> todo{rt};
  while (!todo.empty()) {
    Transform* t = todo.back();
    todo.pop_back();
    // The starting object carries this mask itself; without the exemption the walk would end at
    // once.
    if (t != rt && EnabledRectMask(t->gameObject())) continue;
    for (auto& c : t->gameObject()->components()) {
      auto* g = dynamic_cast<MaskableGraphic*>(c.get());
      if (!g || g->IsDestroyed() || !g->enabledCalled_ || !g->maskable()) continue;
      RectTransform* grt = g->rectTransform();
      Rect b = grt ? BoundsIn(grt, canvas) : Rect{};
      // Strict comparisons keep a graphic that only touches the edge; an empty clip rectangle
      // culls them all.
      bool outside = b.xMax() < clip.xMin() || b.xMin() > clip.xMax() || b.yMax() < clip.yMin() ||
                     b.yMin() > clip.yMax() || clip.width <= 0 || clip.height <= 0;
      g->Cull(clip, !outside);
      g->SetClipRect(clip, true);
    }
    for (Transform* k : t->children())
      if (!IsNull(k) && k->gameObject()->activeInHierarchy()) todo.push_back(k);
  }
}

bool RectMask2D::IsRaycastLocationValid(Vector2 sp, render::Camera* cam) const {
  if (!isActiveAndEnabled()) return true;
  return RectTransformUtility::RectangleContainsScreenPoint(rectTransform(), sp, cam, padding);
}

void RectMask2D::OnEnable() { ClipperRegistry::Register(this); }

void RectMask2D::OnDisable() {
  ClipperRegistry::Unregister(this);
  // This also reaches inactive objects and graphics under inner masks; masks still registered set
  // their clipping again on their next PerformClipping.
  if (transform()) ClearClipping(transform());
}

void RectMask2D::OnTransformParentChanged() {
  if (transform()) ClearClipping(transform());
}

void MaskableGraphic::set_maskable(bool v) {
  if (v == maskable_) return;
  maskable_ = v;
  // PerformClipping skips a graphic that is not maskable, so its last clip and cull state must be
  // dropped here.
  RecalculateClipping();
}

void MaskableGraphic::RecalculateClipping() {
  canvasRenderer().DisableRectClipping();
  if (canvasRenderer().cull) {
    canvasRenderer().cull = false;
    if (onCullStateChanged) onCullStateChanged(false);
  }
}

void MaskableGraphic::Cull(Rect, bool validRect) {
  const bool cull = !validRect;
  if (canvasRenderer().cull == cull) return;
  canvasRenderer().cull = cull;
  if (onCullStateChanged) onCullStateChanged(cull);
  if (!cull) SetVerticesDirty();
}

void MaskableGraphic::SetClipRect(Rect r, bool valid) {
  if (valid) canvasRenderer().EnableRectClipping(r);
  else canvasRenderer().DisableRectClipping();
}

void MaskableGraphic::OnTransformParentChanged() {
  RecalculateClipping();
  Graphic::OnTransformParentChanged();
}

void MaskableGraphic::OnDisable() {
  Graphic::OnDisable();
  RecalculateClipping();
}

ENGINE_REGISTER_COMPONENT(Mask, r.Field("showMaskGraphic", &Mask::showMaskGraphic))
ENGINE_REGISTER_COMPONENT(RectMask2D, r.Field("padding", &RectMask2D::padding))

}  // namespace engine::ui
