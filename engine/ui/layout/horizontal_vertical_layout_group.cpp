/*
 * Computes and applies sizes for rows and columns with one shared routine per step, told by
 * isVertical which way the children run. CalcAlongAxis adds up the children's sizes along the run
 * and takes the largest across it, and stores the totals. SetChildrenAlongAxis later compares
 * those totals with the real size to share out the room, so the totals for an axis must be
 * computed before its children are set. Both read child sizes through GetChildSizes, which keeps
 * measuring and placing in agreement.
 */
#include "engine/ui/layout/horizontal_vertical_layout_group.h"

#include <algorithm>


namespace engine::ui {

void HorizontalOrVerticalLayoutGroup::GetChildSizes(RectTransform* child, int axis, bool controlSize,
                                                    bool childForceExpand, float& min, float& preferred,
                                                    float& flexible) const {
  if (!controlSize) {
    // A child the group does not control counts with its present size as both minimum and
    // preferred, so it cannot shrink.
    min = AxisOf(child->sizeDelta(), axis);
    preferred = min;
    flexible = 0;
  } else {
    const LayoutUtility::Sizes sizes = LayoutUtility::GetSizes(child, axis);
    min = sizes.min;
    preferred = sizes.preferred;
    flexible = sizes.flexible;
  }
  // Force-expand guarantees at least one share of spare room, while a larger flexible value is
  // kept.
  if (childForceExpand) flexible = std::max(flexible, 1.0f);
}

void HorizontalOrVerticalLayoutGroup::CalcAlongAxis(int axis, bool isVertical) {
  float combinedPadding = static_cast<float>(axis == 0 ? m_Padding.horizontal() : m_Padding.vertical());
  bool controlSize = axis == 0 ? m_ChildControlWidth : m_ChildControlHeight;
  bool useScale = axis == 0 ? m_ChildScaleWidth : m_ChildScaleHeight;
  bool childForceExpandSize = axis == 0 ? m_ChildForceExpandWidth : m_ChildForceExpandHeight;

  float totalMin = combinedPadding, totalPreferred = combinedPadding, totalFlexible = 0;
  // True across the run: for a row when axis is 1, for a column when axis is 0.
  bool alongOtherAxis = isVertical ^ (axis == 1);
  int count = 0;
  for (RectTransform* child : ChildrenNow()) {
    float min, preferred, flexible;
    GetChildSizes(child, axis, controlSize, childForceExpandSize, min, preferred, flexible);
    if (useScale) {
      float s = axis == 0 ? child->localScale().x : child->localScale().y;
      min *= s;
      preferred *= s;
      flexible *= s;
    }
    if (alongOtherAxis) {
      totalMin = std::max(min + combinedPadding, totalMin);
      totalPreferred = std::max(preferred + combinedPadding, totalPreferred);
      totalFlexible = std::max(flexible, totalFlexible);
    } else {
      totalMin += min + m_Spacing;
      totalPreferred += preferred + m_Spacing;
      totalFlexible += flexible;
    }
    ++count;
  }
  // The loop adds a spacing after each child, one too many: three children of 50 with spacing 10
  // reach 180 and need 170, plus padding.
  if (!alongOtherAxis && count > 0) {
    totalMin -= m_Spacing;
    totalPreferred -= m_Spacing;
  }
  // A child may report a preferred size below its minimum; the total must not.
  totalPreferred = std::max(totalMin, totalPreferred);
  SetLayoutInputForAxis(totalMin, totalPreferred, totalFlexible, axis);
}

void HorizontalOrVerticalLayoutGroup::SetChildrenAlongAxis(int axis, bool isVertical) {
  RectTransform* self = ownRect();
  if (!self) return;
  float size = RectSize(self->rect(), axis);
  bool controlSize = axis == 0 ? m_ChildControlWidth : m_ChildControlHeight;
  bool useScale = axis == 0 ? m_ChildScaleWidth : m_ChildScaleHeight;
  bool childForceExpandSize = axis == 0 ? m_ChildForceExpandWidth : m_ChildForceExpandHeight;
  float alignmentOnAxis = GetAlignmentOnAxis(axis);
  bool alongOtherAxis = isVertical ^ (axis == 1);
  Children children = ChildrenNow();
  // Reverses a local copy, so the stored child order stays as it is.
  if (m_ReverseArrangement) std::reverse(children.begin(), children.end());
  auto scaleOf = [&](RectTransform* c) {
    return useScale ? (axis == 0 ? c->localScale().x : c->localScale().y) : 1.0f;
  };

  if (alongOtherAxis) {
    float innerSize = size - static_cast<float>(axis == 0 ? m_Padding.horizontal() : m_Padding.vertical());
    for (RectTransform* child : children) {
      float min, preferred, flexible;
      GetChildSizes(child, axis, controlSize, childForceExpandSize, min, preferred, flexible);
      float scaleFactor = scaleOf(child);
      // A flexible child may grow to fill the inner room, others stop at their preferred size, and
      // the minimum holds even when the room is smaller. With inner room 200, minimum 50 and
      // preferred 100, the result is 100, or 200 if flexible.
      float requiredSpace = std::clamp(innerSize, min, flexible > 0 ? std::max(min, size) : std::max(min, preferred));
      float startOffset = GetStartOffset(axis, requiredSpace * scaleFactor);
      if (controlSize) {
        SetChildAlongAxisWithScale(child, axis, startOffset, requiredSpace, scaleFactor);
      } else {
        // The child keeps its size and is aligned within its cell: a child of 100 in a cell of
        // 200, centred, moves by 50.
        float offsetInCell = (requiredSpace - AxisOf(child->sizeDelta(), axis)) * alignmentOnAxis;
        SetChildAlongAxisWithScale(child, axis, startOffset + offsetInCell, scaleFactor);
      }
    }
    return;
  }

  float pos = static_cast<float>(axis == 0 ? m_Padding.left : m_Padding.top);
  float itemFlexibleMultiplier = 0;
  float surplusSpace = size - GetTotalPreferredSize(axis);
  if (surplusSpace > 0) {
    // Without flexible children the whole block is aligned, and its padding is taken off because
    // GetStartOffset adds it again. Otherwise the surplus is split per share: 60 over a total of 3
    // gives 20 each.
    if (GetTotalFlexibleSize(axis) == 0)
      pos = GetStartOffset(axis, GetTotalPreferredSize(axis) -
                                     static_cast<float>(axis == 0 ? m_Padding.horizontal() : m_Padding.vertical()));
    else if (GetTotalFlexibleSize(axis) > 0)
      itemFlexibleMultiplier = surplusSpace / GetTotalFlexibleSize(axis);
  }
  float minMaxLerp = 0;
  // Places the real size between the total minimum and preferred: 200 between 100 and 300 gives
  // 0.5. Equal totals are skipped, as they would divide by zero.
  if (GetTotalMinSize(axis) != GetTotalPreferredSize(axis))
    minMaxLerp = Mathf::Clamp01((size - GetTotalMinSize(axis)) / (GetTotalPreferredSize(axis) - GetTotalMinSize(axis)));

  for (RectTransform* child : children) {
    float min, preferred, flexible;
    GetChildSizes(child, axis, controlSize, childForceExpandSize, min, preferred, flexible);
    float scaleFactor = scaleOf(child);
    float childSize = Mathf::Lerp(min, preferred, minMaxLerp) + flexible * itemFlexibleMultiplier;
    if (controlSize) {
      SetChildAlongAxisWithScale(child, axis, pos, childSize, scaleFactor);
    } else {
      float offsetInCell = (childSize - AxisOf(child->sizeDelta(), axis)) * alignmentOnAxis;
      SetChildAlongAxisWithScale(child, axis, pos + offsetInCell, scaleFactor);
    }
    // childSize is unscaled, so the scale is applied here to advance by the room the child really
    // covers.
    pos += childSize * scaleFactor + m_Spacing;
  }
}

}  // namespace engine::ui
