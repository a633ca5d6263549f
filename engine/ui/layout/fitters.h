// Controllers that size their own rectangle: ContentSizeFitter (to the
// minimum or preferred size its layout elements report) and AspectRatioFitter
// (one side from the other, or fitting in / enveloping the parent).
#pragma once
#include "engine/ui/layout/layout_utility.h"
#include "engine/ui/ui_behaviour.h"

namespace engine::ui {

// Treats the two axes independently: each has its own FitMode, and an Unconstrained axis keeps its
// size. Events and setters go through SetDirty, which asks for a rebuild only while the component
// is active; the sizes change later, in the horizontal and then the vertical pass.
class ContentSizeFitter : public UIBehaviour, public ILayoutSelfController {
 public:
  VDX_OBJECT_TYPE(ContentSizeFitter, UIBehaviour)
  unsigned FrameHooks() const override { return 0; }
  enum class FitMode : int { Unconstrained = 0, MinSize = 1, PreferredSize = 2 };
  friend constexpr auto EnumNames(FitMode) {
    using enum FitMode;
    return MakeEnumNames<FitMode>({{"Unconstrained", Unconstrained}, {"MinSize", MinSize}, {"PreferredSize", PreferredSize}});
  }

  FitMode horizontalFit() const { return m_HorizontalFit; }
  void set_horizontalFit(FitMode v) { Set(m_HorizontalFit, v); }
  FitMode verticalFit() const { return m_VerticalFit; }
  void set_verticalFit(FitMode v) { Set(m_VerticalFit, v); }

  void SetLayoutHorizontal() override;
  void SetLayoutVertical() override;

  void OnEnable() override { SetDirty(); }
  void OnDisable() override;
  void OnRectTransformDimensionsChange() override { SetDirty(); }
  void AfterDeserialize() override { SetDirty(); }
  void SetDirty();

  // Writing these fields directly skips the rebuild request that the setters make.
  FitMode m_HorizontalFit = FitMode::Unconstrained;
  FitMode m_VerticalFit = FitMode::Unconstrained;

 private:
  void HandleSelfFittingAlongAxis(int axis);
  template <class V>
  void Set(V& field, V value) {
    // An unchanged value returns early, so setting the same mode repeatedly costs no rebuild.
    if (field == value) return;
    field = value;
    SetDirty();
  }
  DrivenRectTransformTracker m_Tracker;
};

// Derives one side from the other or both from the parent, in a single step: UpdateRect handles
// all modes and clears its tracker itself, so it does not depend on an earlier pass of this
// component.
class AspectRatioFitter : public UIBehaviour, public ILayoutSelfController {
 public:
  VDX_OBJECT_TYPE(AspectRatioFitter, UIBehaviour)
  unsigned FrameHooks() const override { return 0; }
  enum class AspectMode : int { None = 0, WidthControlsHeight = 1, HeightControlsWidth = 2, FitInParent = 3, EnvelopeParent = 4 };
  friend constexpr auto EnumNames(AspectMode) {
    using enum AspectMode;
    return MakeEnumNames<AspectMode>({{"None", None}, {"WidthControlsHeight", WidthControlsHeight},
                                      {"HeightControlsWidth", HeightControlsWidth}, {"FitInParent", FitInParent},
                                      {"EnvelopeParent", EnvelopeParent}});
  }

  AspectMode aspectMode() const { return m_AspectMode; }
  void set_aspectMode(AspectMode v) { Set(m_AspectMode, v); }
  // Width divided by height; kept above a small positive number.
  float aspectRatio() const { return m_AspectRatio; }
  // The ratio is a divisor in UpdateRect, so zero and negative values are raised to 0.001 here.
  void set_aspectRatio(float v) { Set(m_AspectRatio, std::max(0.001f, v)); }

  // Left empty because the vertical pass may set the width as well, from a height that has to be
  // known first.
  void SetLayoutHorizontal() override {}
  void SetLayoutVertical() override { UpdateRect(); }

  void OnEnable() override { SetDirty(); }
  void OnDisable() override;
  void OnRectTransformDimensionsChange() override { SetDirty(); }
  // FitInParent and EnvelopeParent take their size from the parent, so a new parent calls for a
  // new size.
  void OnTransformParentChanged() override { SetDirty(); }
  void AfterDeserialize() override { SetDirty(); }
  void SetDirty();
  void UpdateRect();

  AspectMode m_AspectMode = AspectMode::None;
  // A direct write bypasses the lower limit in set_aspectRatio as well as the rebuild request.
  float m_AspectRatio = 1;

 private:
  // Gives a zero size when the object has no rectangle.
  Vector2 GetParentSize() const;
  template <class V>
  void Set(V& field, V value) {
    if (field == value) return;
    field = value;
    SetDirty();
  }
  DrivenRectTransformTracker m_Tracker;
};

}  // namespace engine::ui
