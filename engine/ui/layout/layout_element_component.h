// LayoutElement: sizes set by hand that override what an object's graphics
// report (at layout priority 1), or take the object out of its group's layout.
// A size of -1 leaves that size to the other elements.
#pragma once
#include "engine/ui/layout/layout_utility.h"
#include "engine/ui/ui_behaviour.h"

namespace engine::ui {

class LayoutElement : public UIBehaviour, public ILayoutElement, public ILayoutIgnorer {
 public:
  VDX_OBJECT_TYPE(LayoutElement, UIBehaviour)
  unsigned FrameHooks() const override { return 0; }

  bool ignoreLayout() const override { return m_IgnoreLayout; }
  void set_ignoreLayout(bool v) { Set(m_IgnoreLayout, v); }
  float minWidth() const override { return m_MinWidth; }
  void set_minWidth(float v) { Set(m_MinWidth, v); }
  float minHeight() const override { return m_MinHeight; }
  void set_minHeight(float v) { Set(m_MinHeight, v); }
  float preferredWidth() const override { return m_PreferredWidth; }
  void set_preferredWidth(float v) { Set(m_PreferredWidth, v); }
  float preferredHeight() const override { return m_PreferredHeight; }
  void set_preferredHeight(float v) { Set(m_PreferredHeight, v); }
  float flexibleWidth() const override { return m_FlexibleWidth; }
  void set_flexibleWidth(float v) { Set(m_FlexibleWidth, v); }
  float flexibleHeight() const override { return m_FlexibleHeight; }
  void set_flexibleHeight(float v) { Set(m_FlexibleHeight, v); }
  int layoutPriority() const override { return m_LayoutPriority; }
  void set_layoutPriority(int v) { Set(m_LayoutPriority, v); }
  void CalculateLayoutInputHorizontal() override {}
  void CalculateLayoutInputVertical() override {}

  void OnEnable() override { SetDirty(); }
  void OnDisable() override { SetDirty(); }
  void OnTransformParentChanged() override { SetDirty(); }
  void OnDidApplyAnimationProperties() override { SetDirty(); }
  void OnBeforeTransformParentChanged() override { SetDirty(); }
  void AfterDeserialize() override { SetDirty(); }
  void SetDirty();

  // Serialized (scene files and scripts go through the setters).
  bool m_IgnoreLayout = false;
  float m_MinWidth = -1, m_MinHeight = -1, m_PreferredWidth = -1, m_PreferredHeight = -1;
  float m_FlexibleWidth = -1, m_FlexibleHeight = -1;
  int m_LayoutPriority = 1;

 private:
  template <class V>
  void Set(V& field, V value) {
    if (field == value) return;
    field = value;
    SetDirty();
  }
};

}  // namespace engine::ui
