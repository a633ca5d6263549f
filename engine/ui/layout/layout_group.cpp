/*
 * Gathers the children a layout group arranges and positions them for the derived groups. The
 * horizontal input pass finds the children and clears the tracker; derived classes then store
 * totals per axis and place children through the SetChildAlongAxis family, which registers each
 * driven property before changing it. StructureChanges() serves as a stamp on the cached lists:
 * while it is unchanged, raw pointers are reused, and otherwise they are fetched again from the
 * references.
 */
#include "engine/ui/layout/layout_group.h"

#include <algorithm>

#include "engine/ui/layout/layout_element_component.h"
#include "engine/ui/layout/layout_rebuilder.h"

namespace engine::ui {

std::vector<RectTransform*> LayoutGroup::rectChildren() const {
  auto now = ChildrenNow();
  return {now.begin(), now.end()};
}

LayoutGroup::Children LayoutGroup::ChildrenNow() const {
  // Unchanged structure: none of them was destroyed since they were found.
  if (m_ChildrenTaken == StructureChanges()) return {m_RectChildrenNow.begin(), m_RectChildrenNow.end()};
  // The structure has changed since the last pass, so the raw pointers may dangle; the references
  // yield null for destroyed children, which are left out.
  Children out;
  for (auto& r : m_RectChildren)
    if (RectTransform* rt = r.Get()) out.push_back(rt);
  return out;
}

namespace {
bool Ignored(RectTransform* rect) {
  const LayoutView& v = ViewOf(rect);
  // The view's list of ignorers is used unless it overflowed; then the components are searched
  // directly, counting only the active ones.
  if (!v.overflow) {
    for (int i = 0; i < v.ignorerCount; ++i)
      if (v.ignorers[i]->ignoreLayout()) return true;
    return false;
  }
  for (auto& c : rect->gameObject()->components()) {
    auto* ig = LayoutCast<ILayoutIgnorer>(c.get());
    if (ig && LayoutActive(c.get()) && ig->ignoreLayout()) return true;
  }
  return false;
}
}  // namespace

void LayoutGroup::CalculateLayoutInputHorizontal() {
  RectTransform* self = ownRect();
  // Both lists are emptied together, so no children remain from an earlier pass.
  if (!self) {
    m_RectChildren.clear();
    m_RectChildrenNow.clear();
    return;
  }
  const std::uint64_t now = StructureChanges();
  // Walking the children is repeated only after a structure change; the ignore flags are checked
  // again on every pass below.
  if (m_CandidatesTaken != now) {
    // The children that are active rectangles; only whether each ignores
    // layout can change while the structure holds.
    m_Candidates.clear();
    for (Transform* t : self->children()) {
      RectTransform* rect = AsRect(t);
      if (rect && rect->gameObject()->activeInHierarchy()) m_Candidates.push_back(rect);
    }
    m_CandidatesTaken = now;
  }
  Children found;
  for (RectTransform* rect : m_Candidates)
    if (!Ignored(rect)) found.push_back(rect);
  // The same children as last time, none destroyed since: the references
  // stand (making them anew on every pass was a good part of its cost).
  const bool same = m_ChildrenTaken == now && found.size() == m_RectChildrenNow.size() &&
                    std::equal(found.begin(), found.end(), m_RectChildrenNow.begin());
  // The references and the raw pointers are replaced together and keep the same order, since
  // ChildrenNow may answer from either.
  if (!same) {
    m_RectChildren.clear();
    for (RectTransform* r : found) m_RectChildren.emplace_back(r);
    m_RectChildrenNow.assign(found.begin(), found.end());
  }
  m_ChildrenTaken = now;
  // Cleared once here at the start of a layout; the later passes for both axes only add entries.
  m_Tracker.Clear();
}

void LayoutGroup::OnDisable() {
  m_Tracker.Clear();
  // Marks the rectangle without the IsActive() check in SetDirty, so that disabling the group
  // still leads to a new layout.
  if (RectTransform* r = ownRect()) LayoutRebuilder::MarkLayoutForRebuild(r);
}

void LayoutGroup::OnRectTransformDimensionsChange() {
  if (IsActive()) SetDirty();
}

void LayoutGroup::SetDirty() {
  if (!IsActive()) return;
  if (RectTransform* r = ownRect()) LayoutRebuilder::MarkLayoutForRebuild(r);
}

float LayoutGroup::GetAlignmentOnAxis(int axis) const {
  int a = static_cast<int>(m_ChildAlignment);
  // The nine alignments form a 3 by 3 table, columns by remainder and rows by quotient: value 5
  // gives 1 on x and 0.5 on y, which is right and middle.
  return axis == 0 ? static_cast<float>(a % 3) * 0.5f : static_cast<float>(a / 3) * 0.5f;
}

float LayoutGroup::GetStartOffset(int axis, float requiredSpaceWithoutPadding) const {
  float requiredSpace = requiredSpaceWithoutPadding + static_cast<float>(axis == 0 ? m_Padding.horizontal() : m_Padding.vertical());
  RectTransform* self = ownRect();
  float availableSpace = self ? RectSize(self->rect(), axis) : 0;
  // With 300 available, padding of 10 on both sides and 100 required, the surplus is 180, so
  // centring starts at 10 + 90 = 100. A negative surplus moves the start back instead, and centred
  // content sticks out equally on both sides.
  float surplusSpace = availableSpace - requiredSpace;
  return static_cast<float>(axis == 0 ? m_Padding.left : m_Padding.top) + surplusSpace * GetAlignmentOnAxis(axis);
}

void LayoutGroup::SetLayoutInputForAxis(float totalMin, float totalPreferred, float totalFlexible, int axis) {
  SetAxis(m_TotalMinSize, axis, totalMin);
  SetAxis(m_TotalPreferredSize, axis, totalPreferred);
  SetAxis(m_TotalFlexibleSize, axis, totalFlexible);
}

namespace {
DrivenTransformProperties AxisProps(int axis) {
  using D = DrivenTransformProperties;
  // Only the given axis is claimed, apart from the anchors, which Place sets for both.
  return D::Anchors | (axis == 0 ? (D::AnchoredPositionX | D::SizeDeltaX) : (D::AnchoredPositionY | D::SizeDeltaY));
}

void Place(RectTransform* rect, int axis, float pos, float size, float scaleFactor) {
  // Anchored at the top-left corner, so positions count from the top-left
  // inner corner: right along x, down along y.
  Vector2 anchor{0, 1};
  // Size and position are read first and changed on one axis, so the result of the other axis's
  // pass survives.
  Vector2 sizeDelta = rect->sizeDelta();
  SetAxis(sizeDelta, axis, size);
  Vector2 ap = rect->anchoredPosition();
  float pivot = AxisOf(rect->pivot(), axis);
  // The anchored position is that of the pivot, and y points up while pos counts down. For pos 10,
  // size 50 and pivot 0.5 this gives 35 on x and -35 on y.
  SetAxis(ap, axis, axis == 0 ? pos + size * pivot * scaleFactor : -pos - size * (1 - pivot) * scaleFactor);
  rect->SetLayout(anchor, anchor, rect->pivot(), ap, sizeDelta);
}
}  // namespace

void LayoutGroup::SetChildAlongAxis(RectTransform* rect, int axis, float pos) {
  SetChildAlongAxisWithScale(rect, axis, pos, 1.0f);
}
void LayoutGroup::SetChildAlongAxis(RectTransform* rect, int axis, float pos, float size) {
  SetChildAlongAxisWithScale(rect, axis, pos, size, 1.0f);
}
void LayoutGroup::SetChildAlongAxisWithScale(RectTransform* rect, int axis, float pos, float scaleFactor) {
  if (!rect) return;
  m_Tracker.Add(this, rect, AxisProps(axis));
  // Passes the child's own size back in, so only its position and anchors change.
  Place(rect, axis, pos, AxisOf(rect->sizeDelta(), axis), scaleFactor);
}
void LayoutGroup::SetChildAlongAxisWithScale(RectTransform* rect, int axis, float pos, float size, float scaleFactor) {
  if (!rect) return;
  m_Tracker.Add(this, rect, AxisProps(axis));
  Place(rect, axis, pos, size, scaleFactor);
}

// Also when disabled: the group above must lay out again without it.
void LayoutElement::SetDirty() {
  if (RectTransform* r = rectTransform()) LayoutRebuilder::MarkLayoutForRebuild(r);
}

}  // namespace engine::ui
