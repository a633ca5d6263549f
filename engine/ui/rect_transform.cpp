/*
 * Derives a UI rectangle from anchors, pivot and size delta together with a cached copy of the
 * parent's rectangle, while the transform's local position holds the placement. The value setters
 * work through Apply, which refreshes that cache, moves the transform and calls Notify. When the
 * rectangle changed, Notify tells the object's UI components, then has each child rectangle place
 * itself again, which can notify further down. The tracker at the end records which rectangles a
 * component drives and reuses its entries between passes while the object structure stays the
 * same.
 */
#include "engine/ui/rect_transform.h"

#include <atomic>

#include "engine/core/component_registry.h"
#include "engine/core/game_object.h"
#include "engine/core/world.h"
#include "engine/ui/layout/layout_utility.h"
#include "engine/ui/ui_behaviour.h"

namespace engine::ui {
namespace {

constexpr bool Same(Vector2 a, Vector2 b) { return a.x == b.x && a.y == b.y; }

void SendTransformParentChanged(Transform* t) {
  ForEachUIBehaviour(t->gameObject(), [](UIBehaviour& b) { b.OnTransformParentChanged(); });
  auto kids = t->children();
  for (Transform* k : kids)
    if (!IsNull(k)) SendTransformParentChanged(k);
}

std::atomic<std::uint64_t> g_raycastAreaChanges{0};

}  // namespace

// Relaxed order is enough because readers only compare the count with an earlier one; it publishes
// no other data.
std::uint64_t RaycastAreaChanges() { return g_raycastAreaChanges.load(std::memory_order_relaxed); }
void NoteRaycastAreaChanged() { g_raycastAreaChanges.fetch_add(1, std::memory_order_relaxed); }

RectTransform::RectTransform() = default;

RectTransform* UIBehaviour::rectTransform() const { return dynamic_cast<RectTransform*>(transform()); }

RectTransform* RectTransform::Ensure(GameObject* go) {
  if (IsNull(go)) return nullptr;
  if (auto* r = dynamic_cast<RectTransform*>(go->transform())) return r;
  auto* r = static_cast<RectTransform*>(go->AddComponent(std::make_shared<RectTransform>()));
  if (r) {
    r->placedIn_ = r->parentRect();
    r->placed_ = true;
  }
  // A new rectangle keeps the object where it stood: its anchored position is
  // read from the local position it took over.
  return r;
}

const Rect& RectTransform::Placed() const {
  // Once filled, the cache changes only where the object is placed again. Between a parent's
  // resize and that moment it still matches the stored local position, so the anchored position
  // reads unchanged.
  if (!placed_) {
    placedIn_ = parentRect();
    placed_ = true;
  }
  return placedIn_;
}

Rect RectTransform::parentRect() const {
  if (auto* p = dynamic_cast<RectTransform*>(parent())) return p->rect();
  return {};
}

Vector2 RectTransform::AnchorReference(const Rect& p) const {
  // The pivot picks the point between the anchors: parent x -400, width 800, anchors 0 and 1,
  // pivot 0.25 give -400 + 0.25 * 800 = -200.
  return {p.x + (anchorMin_.x + (anchorMax_.x - anchorMin_.x) * pivot_.x) * p.width,
          p.y + (anchorMin_.y + (anchorMax_.y - anchorMin_.y) * pivot_.y) * p.height};
}

Vector2 RectTransform::ComputeSize(const Rect& p) const {
  // With coinciding anchors the size is the size delta alone; with anchors 0 and 1, a parent width
  // of 800 and a delta of -20 give 780.
  return {(anchorMax_.x - anchorMin_.x) * p.width + sizeDelta_.x,
          (anchorMax_.y - anchorMin_.y) * p.height + sizeDelta_.y};
}

Vector2 RectTransform::anchoredPosition() const {
  Vector3 lp = localPosition();
  Vector2 ref = AnchorReference(Placed());
  return {lp.x - ref.x, lp.y - ref.y};
}

Vector3 RectTransform::anchoredPosition3D() const {
  Vector2 a = anchoredPosition();
  return {a.x, a.y, localPosition().z};
}

Rect RectTransform::rect() const {
  Vector2 s = ComputeSize(Placed());
  return {-pivot_.x * s.x, -pivot_.y * s.y, s.x, s.y};
}

std::array<Vector3, 4> RectTransform::GetLocalCorners() const {
  Rect r = rect();
  return {Vector3{r.xMin(), r.yMin(), 0}, Vector3{r.xMin(), r.yMax(), 0}, Vector3{r.xMax(), r.yMax(), 0},
          Vector3{r.xMax(), r.yMin(), 0}};
}

std::array<Vector3, 4> RectTransform::GetWorldCorners() const {
  auto c = GetLocalCorners();
  for (auto& p : c) p = TransformPoint(p);
  return c;
}

void RectTransform::Apply(Vector2 aMin, Vector2 aMax, Vector2 piv, Vector2 ap, Vector2 sd) {
  // Measured against the old cached parent rectangle, so a parent resize not yet taken in also
  // counts as a change.
  const Rect before = rect();
  // Re-read the parent so that values set right after a reparent or a parent
  // resize place the object in the parent's current rectangle.
  placedIn_ = parentRect();
  placed_ = true;
  anchorMin_ = aMin;
  anchorMax_ = aMax;
  pivot_ = piv;
  sizeDelta_ = sd;
  Vector2 ref = AnchorReference(placedIn_);
  Vector3 lp = localPosition();
  // Writing only on a difference avoids a needless transform change; z is kept. A pure move ends
  // here, since rect() does not depend on position.
  if (lp.x != ref.x + ap.x || lp.y != ref.y + ap.y) set_localPosition({ref.x + ap.x, ref.y + ap.y, lp.z});
  Notify(!(rect() == before));
}

void RectTransform::SetLayout(Vector2 aMin, Vector2 aMax, Vector2 piv, Vector2 ap, Vector2 sd) {
  Apply(aMin, aMax, piv, ap, sd);
}

void RectTransform::set_anchorMin(Vector2 v) {
  // The anchored position is read before Apply and kept, so the object itself moves. In a centred
  // parent 800 wide with pivot 0.5, raising anchorMax.x from 0.5 to 1 shifts the local x by 200
  // and widens the object by 400.
  if (!Same(v, anchorMin_)) Apply(v, anchorMax_, pivot_, anchoredPosition(), sizeDelta_);
}
void RectTransform::set_anchorMax(Vector2 v) {
  if (!Same(v, anchorMax_)) Apply(anchorMin_, v, pivot_, anchoredPosition(), sizeDelta_);
}
void RectTransform::set_pivot(Vector2 v) {
  if (!Same(v, pivot_)) Apply(anchorMin_, anchorMax_, v, anchoredPosition(), sizeDelta_);
}
void RectTransform::set_anchoredPosition(Vector2 v) {
  anchoredSet_ = true;
  // No equality test here: setting the same value again still places the object in the parent's
  // current rectangle.
  Apply(anchorMin_, anchorMax_, pivot_, v, sizeDelta_);
}

void RectTransform::AfterDeserialize() {
  if (!anchoredSet_) set_anchoredPosition({0, 0});
}
void RectTransform::set_anchoredPosition3D(Vector3 v) {
  Apply(anchorMin_, anchorMax_, pivot_, {v.x, v.y}, sizeDelta_);
  Vector3 lp = localPosition();
  if (lp.z != v.z) set_localPosition({lp.x, lp.y, v.z});
}
void RectTransform::set_sizeDelta(Vector2 v) {
  if (!Same(v, sizeDelta_)) Apply(anchorMin_, anchorMax_, pivot_, anchoredPosition(), v);
}

Vector2 RectTransform::offsetMin() const {
  Vector2 a = anchoredPosition();
  return {a.x - sizeDelta_.x * pivot_.x, a.y - sizeDelta_.y * pivot_.y};
}
Vector2 RectTransform::offsetMax() const {
  Vector2 a = anchoredPosition();
  return {a.x + sizeDelta_.x * (1 - pivot_.x), a.y + sizeDelta_.y * (1 - pivot_.y)};
}

void RectTransform::set_offsetMin(Vector2 v) {
  Vector2 offset = v - offsetMin();
  Vector2 sd = sizeDelta_ - offset;
  // Moves the pivot so that offsetMax stays put. With pivot 0.5, size delta 100 and position 0,
  // raising offsetMin from -50 to -30 gives size delta 80 and position 10, and offsetMax is still
  // 10 + 40 = 50.
  Vector2 ap = anchoredPosition() + Vector2::Scale(offset, Vector2{1, 1} - pivot_);
  Apply(anchorMin_, anchorMax_, pivot_, ap, sd);
}
void RectTransform::set_offsetMax(Vector2 v) {
  Vector2 offset = v - offsetMax();
  Vector2 sd = sizeDelta_ + offset;
  Vector2 ap = anchoredPosition() + Vector2::Scale(offset, pivot_);
  Apply(anchorMin_, anchorMax_, pivot_, ap, sd);
}

void RectTransform::SetSizeWithCurrentAnchors(Axis axis, float size) {
  const int i = static_cast<int>(axis);
  Rect p = parentRect();
  Vector2 sd = sizeDelta_;
  // Takes off the span the anchors already give: size 300 in a parent 800 wide with anchors 0.25
  // and 0.5 leaves a delta of 100.
  if (i == 0) sd.x = size - p.width * (anchorMax_.x - anchorMin_.x);
  else sd.y = size - p.height * (anchorMax_.y - anchorMin_.y);
  Apply(anchorMin_, anchorMax_, pivot_, anchoredPosition(), sd);
}

void RectTransform::SetInsetAndSizeFromParentEdge(Edge edge, float inset, float size) {
  const bool vertical = edge == Edge::Top || edge == Edge::Bottom;
  const bool end = edge == Edge::Top || edge == Edge::Right;
  const float anchor = end ? 1.0f : 0.0f;
  Vector2 aMin = anchorMin_, aMax = anchorMax_, sd = sizeDelta_, ap = anchoredPosition();
  float& mn = vertical ? aMin.y : aMin.x;
  float& mx = vertical ? aMax.y : aMax.x;
  float& s = vertical ? sd.y : sd.x;
  float& a = vertical ? ap.y : ap.x;
  const float piv = vertical ? pivot_.y : pivot_.x;
  mn = mx = anchor;
  s = size;
  // Places the pivot, not the edge: for the right edge, inset 10, size 100 and pivot 0.25 give -10
  // - 75 = -85, which puts the right side at -10.
  a = end ? -inset - size * (1 - piv) : inset + size * piv;
  Apply(aMin, aMax, pivot_, ap, sd);
}

void RectTransform::SetDrivenInternal(Object* by, DrivenTransformProperties props) {
  // A group drives the same children on every pass: making a new reference
  // each time was a good part of its cost.
  if (by && (by != drivenByRaw_ || drivenBy_.weak().expired())) {
    // The expiry test is needed because a new object can get the address of a dead one, and the
    // raw pointers would then compare equal.
    drivenBy_ = by;
    drivenByRaw_ = by;
  }
  drivenByOn_ = by != nullptr;
  driven_ = props;
}

void RectTransform::SetDrivenRectInternal(Vector3 localPos, Vector2 size) {
  const Rect before = rect();
  placedIn_ = parentRect();
  placed_ = true;
  // Coinciding anchors make the size delta equal the wanted size, whatever the parent's rectangle
  // is.
  anchorMin_ = anchorMax_ = {0.5f, 0.5f};
  sizeDelta_ = size;
  Vector2 ref = AnchorReference(placedIn_);
  (void)ref;
  if (!(localPosition() == localPos)) set_localPosition(localPos);
  Notify(!(rect() == before));
}

void RectTransform::Notify(bool rectChanged) {
  if (!rectChanged) return;
  NoteRaycastAreaChanged();
  // Held by value, since a callback may change the structure and have the view taken again during
  // the loop.
  const LayoutView v = ViewOf(this);
  if (v.live && !v.overflow && CurrentWorld()) {
    // The components found when the view was taken, each skipped once it is
    // destroyed (the world keeps destroyed objects until the frame ends).
    for (int i = 0; i < v.behaviourCount; ++i)
      if (!v.behaviours[i]->IsDestroyed()) v.behaviours[i]->OnRectTransformDimensionsChange();
  } else {
    ForEachUIBehaviour(gameObject(), [](UIBehaviour& b) { b.OnRectTransformDimensionsChange(); });
  }
  // Children come after the object's own components. The descent stops at a child whose rectangle
  // keeps its size: one with coinciding anchors may move, but its own children need no update.
  auto kids = children();
  for (Transform* k : kids)
    if (auto* r = dynamic_cast<RectTransform*>(k); r && !IsNull(r)) r->ParentRectChangedInternal();
}

void RectTransform::ParentRectChangedInternal() {
  // Must be read before the cache is replaced. A child at -50 from the right edge of a centred
  // parent has local x 350 at width 800; at width 1000 it moves to 500 - 50 = 450.
  const Vector2 ap = anchoredPosition();
  const Rect before = rect();
  placedIn_ = parentRect();
  placed_ = true;
  Vector2 ref = AnchorReference(placedIn_);
  Vector3 lp = localPosition();
  if (lp.x != ref.x + ap.x || lp.y != ref.y + ap.y) set_localPosition({ref.x + ap.x, ref.y + ap.y, lp.z});
  Notify(!(rect() == before));
}

void RectTransform::OnParentChanged() {
  // The transform kept the world (or local) position; the anchored position
  // is now read against the new parent's rectangle.
  const Rect before = rect();
  placedIn_ = parentRect();
  placed_ = true;
  // Comes after the cache is renewed, so callbacks that read the rectangle see it in the new
  // parent.
  SendTransformParentChanged(this);
  Notify(!(rect() == before));
}

void RectTransform::OnAncestorParentChanged() {
  // Reached only below a plain transform that moved: a rectangle's own move
  // already tells its whole subtree. The parent's rectangle stays the same.
  SendTransformParentChanged(this);
}

void DrivenRectTransformTracker::Add(Object* driver, RectTransform* rect, DrivenTransformProperties props) {
  // An unchanged structure count means the stored plain pointers are still live, which spares the
  // null check and a new reference.
  const bool verified = verified_ == StructureChanges();
  if (verified && used_ < rects_.size() && rects_[used_].rect == rect && rect) {
    // The entry's object, known live.
    rect->SetDrivenInternal(driver, rect->drivenProperties() | props);
    ++used_;
    return;
  }
  if (IsNull(rect)) return;
  rect->SetDrivenInternal(driver, rect->drivenProperties() | props);
  // Drops what is left of the previous pass from the first mismatch on: after A, B, C, a pass
  // adding A, D reuses A, discards B and C and appends D.
  rects_.resize(used_, Entry{nullptr, nullptr});
  rects_.push_back({rect, Ref<RectTransform>(rect)});
  ++used_;
}

void DrivenRectTransformTracker::Clear() {
  const std::uint64_t now = StructureChanges();
  const bool verified = verified_ == now;
  for (std::size_t i = 0; i < used_; ++i) {
    // After a structure change the plain pointer may dangle, so the reference is asked and a lost
    // rectangle is skipped.
    RectTransform* t = verified ? rects_[i].rect : rects_[i].ref.Get();
    if (t) t->SetDrivenInternal(nullptr, DrivenTransformProperties::None);
  }
  // Only the count is reset; the entries stay for the next pass to match in order.
  used_ = 0;
  if (!verified) {
    // Some may be gone: start afresh, known live from here on.
    rects_.clear();
    verified_ = now;
  }
}

namespace {
// The accessors are template arguments, so the lambdas capture nothing. Loading runs the real
// setters, and set_anchoredPosition thereby sets the flag that AfterDeserialize tests.
template <Vector2 (RectTransform::*Get)() const, void (RectTransform::*Set)(Vector2)>
void AddVectorField(ComponentRegistry::Builder<RectTransform>& r, const char* name) {
  r.Field(name, [](const RectTransform& t) { return nlohmann::json((t.*Get)()); },
          [](RectTransform& t, const nlohmann::json& j) { (t.*Set)(j.get<Vector2>()); });
}
}  // namespace

// Scene files: each setter keeps the others' values, so the order in which a
// file lists them does not matter.
ENGINE_REGISTER_COMPONENT(RectTransform,
                          AddVectorField<&RectTransform::anchorMin, &RectTransform::set_anchorMin>(r, "anchorMin");
                          AddVectorField<&RectTransform::anchorMax, &RectTransform::set_anchorMax>(r, "anchorMax");
                          AddVectorField<&RectTransform::pivot, &RectTransform::set_pivot>(r, "pivot");
                          AddVectorField<&RectTransform::anchoredPosition, &RectTransform::set_anchoredPosition>(
                              r, "anchoredPosition");
                          AddVectorField<&RectTransform::sizeDelta, &RectTransform::set_sizeDelta>(r, "sizeDelta"))

}  // namespace engine::ui
