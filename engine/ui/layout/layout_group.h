// The base of the layout groups: it collects the children that take part
// (active rectangles not marked to ignore layout), keeps the group's own
// min/preferred/flexible sizes for the groups above it, and places children
// along an axis inside its padding, aligned by childAlignment.
#pragma once
#include <cstdint>
#include <vector>

#include <absl/container/inlined_vector.h>

#include "engine/ui/layout/layout_utility.h"
#include "engine/ui/ui_behaviour.h"

namespace engine::ui {

class LayoutGroup : public UIBehaviour, public ILayoutElement, public ILayoutGroup {
 public:
  VDX_OBJECT_TYPE(LayoutGroup, UIBehaviour)
  unsigned FrameHooks() const override { return 0; }

  RectOffset padding() const { return m_Padding; }
  void set_padding(RectOffset v) { Set(m_Padding, v); }
  TextAnchor childAlignment() const { return m_ChildAlignment; }
  void set_childAlignment(TextAnchor v) { Set(m_ChildAlignment, v); }

  void CalculateLayoutInputHorizontal() override;  // collects the children
  void CalculateLayoutInputVertical() override = 0;
  float minWidth() const override { return GetTotalMinSize(0); }
  float preferredWidth() const override { return GetTotalPreferredSize(0); }
  float flexibleWidth() const override { return GetTotalFlexibleSize(0); }
  float minHeight() const override { return GetTotalMinSize(1); }
  float preferredHeight() const override { return GetTotalPreferredSize(1); }
  float flexibleHeight() const override { return GetTotalFlexibleSize(1); }
  int layoutPriority() const override { return 0; }

  // The children laid out by the last pass that are still alive.
  std::vector<RectTransform*> rectChildren() const;
  using Children = absl::InlinedVector<RectTransform*, 16>;
  // The same, without a heap block for small groups.
  Children ChildrenNow() const;

  void OnEnable() override { SetDirty(); }
  void OnDisable() override;
  void OnRectTransformDimensionsChange() override;
  void OnDidApplyAnimationProperties() override { SetDirty(); }
  void AfterDeserialize() override { SetDirty(); }
  void SetDirty();

  RectOffset m_Padding;
  TextAnchor m_ChildAlignment = TextAnchor::UpperLeft;

 protected:
  float GetTotalMinSize(int axis) const { return axis == 0 ? m_TotalMinSize.x : m_TotalMinSize.y; }
  float GetTotalPreferredSize(int axis) const { return axis == 0 ? m_TotalPreferredSize.x : m_TotalPreferredSize.y; }
  float GetTotalFlexibleSize(int axis) const { return axis == 0 ? m_TotalFlexibleSize.x : m_TotalFlexibleSize.y; }
  float GetAlignmentOnAxis(int axis) const;
  float GetStartOffset(int axis, float requiredSpaceWithoutPadding) const;
  void SetLayoutInputForAxis(float totalMin, float totalPreferred, float totalFlexible, int axis);
  // Places a child: anchors at the top-left, `pos` from the top-left inner
  // corner, optionally sized along the axis.
  void SetChildAlongAxis(RectTransform* rect, int axis, float pos);
  void SetChildAlongAxis(RectTransform* rect, int axis, float pos, float size);
  void SetChildAlongAxisWithScale(RectTransform* rect, int axis, float pos, float scaleFactor);
  void SetChildAlongAxisWithScale(RectTransform* rect, int axis, float pos, float size, float scaleFactor);
  RectTransform* ownRect() const { return rectTransform(); }

  template <class V>
  void Set(V& field, V value) {
    if (field == value) return;
    field = value;
    SetDirty();
  }

  DrivenRectTransformTracker m_Tracker;
  // Rebuilt by CalculateLayoutInputHorizontal; weak, as a script may destroy
  // a child between the passes.
  std::vector<Ref<RectTransform>> m_RectChildren;
  // The same objects, and StructureChanges() when they were found: while it
  // holds, none of them was destroyed and the plain pointers are good.
  std::vector<RectTransform*> m_RectChildrenNow;
  std::uint64_t m_ChildrenTaken = UINT64_MAX;
  std::vector<RectTransform*> m_Candidates;  // active rectangle children, when m_CandidatesTaken
  std::uint64_t m_CandidatesTaken = UINT64_MAX;

 private:
  Vector2 m_TotalMinSize{}, m_TotalPreferredSize{}, m_TotalFlexibleSize{};
};

}  // namespace engine::ui
