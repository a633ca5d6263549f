// Row and column layouts: children one after another along the main axis with
// spacing, each sized between its minimum and preferred size as room allows,
// then grown by its flexible share; across the main axis each child fills the
// inner room or sits aligned in it. Children whose size the group does not
// control keep their size and are only placed.
#pragma once
#include "engine/ui/layout/layout_group.h"

namespace engine::ui {

class HorizontalOrVerticalLayoutGroup : public LayoutGroup {
 public:
  VDX_OBJECT_TYPE(HorizontalOrVerticalLayoutGroup, LayoutGroup)

  float spacing() const { return m_Spacing; }
  void set_spacing(float v) { Set(m_Spacing, v); }
  bool childForceExpandWidth() const { return m_ChildForceExpandWidth; }
  void set_childForceExpandWidth(bool v) { Set(m_ChildForceExpandWidth, v); }
  bool childForceExpandHeight() const { return m_ChildForceExpandHeight; }
  void set_childForceExpandHeight(bool v) { Set(m_ChildForceExpandHeight, v); }
  bool childControlWidth() const { return m_ChildControlWidth; }
  void set_childControlWidth(bool v) { Set(m_ChildControlWidth, v); }
  bool childControlHeight() const { return m_ChildControlHeight; }
  void set_childControlHeight(bool v) { Set(m_ChildControlHeight, v); }
  bool childScaleWidth() const { return m_ChildScaleWidth; }
  void set_childScaleWidth(bool v) { Set(m_ChildScaleWidth, v); }
  bool childScaleHeight() const { return m_ChildScaleHeight; }
  void set_childScaleHeight(bool v) { Set(m_ChildScaleHeight, v); }
  bool reverseArrangement() const { return m_ReverseArrangement; }
  void set_reverseArrangement(bool v) { Set(m_ReverseArrangement, v); }

  float m_Spacing = 0;
  bool m_ChildForceExpandWidth = true, m_ChildForceExpandHeight = true;
  bool m_ChildControlWidth = true, m_ChildControlHeight = true;
  bool m_ChildScaleWidth = false, m_ChildScaleHeight = false;
  bool m_ReverseArrangement = false;

 protected:
  void CalcAlongAxis(int axis, bool isVertical);
  void SetChildrenAlongAxis(int axis, bool isVertical);

 private:
  void GetChildSizes(RectTransform* child, int axis, bool controlSize, bool childForceExpand, float& min,
                     float& preferred, float& flexible) const;
};

class HorizontalLayoutGroup : public HorizontalOrVerticalLayoutGroup {
 public:
  VDX_OBJECT_TYPE(HorizontalLayoutGroup, HorizontalOrVerticalLayoutGroup)
  void CalculateLayoutInputHorizontal() override {
    LayoutGroup::CalculateLayoutInputHorizontal();
    CalcAlongAxis(0, false);
  }
  void CalculateLayoutInputVertical() override { CalcAlongAxis(1, false); }
  void SetLayoutHorizontal() override { SetChildrenAlongAxis(0, false); }
  void SetLayoutVertical() override { SetChildrenAlongAxis(1, false); }
};

class VerticalLayoutGroup : public HorizontalOrVerticalLayoutGroup {
 public:
  VDX_OBJECT_TYPE(VerticalLayoutGroup, HorizontalOrVerticalLayoutGroup)
  void CalculateLayoutInputHorizontal() override {
    LayoutGroup::CalculateLayoutInputHorizontal();
    CalcAlongAxis(0, true);
  }
  void CalculateLayoutInputVertical() override { CalcAlongAxis(1, true); }
  void SetLayoutHorizontal() override { SetChildrenAlongAxis(0, true); }
  void SetLayoutVertical() override { SetChildrenAlongAxis(1, true); }
};

}  // namespace engine::ui
