// A graphic that masks can cut: rectangular masks (RectMask2D) clip or cull
// it, stencil masks (Mask) hide what falls outside their graphic. Images,
// raw images and text are maskable; `maskable = false` opts one out.
#pragma once
#include "engine/ui/clipping.h"
#include "engine/ui/graphic.h"

namespace engine::ui {

class MaskableGraphic : public Graphic, public IClippable {
 public:
  VDX_OBJECT_TYPE(MaskableGraphic, Graphic)
  bool maskable() const { return maskable_; }
  void set_maskable(bool v);

  // IClippable: a rectangular mask above sets these every frame.
  void RecalculateClipping() override;
  void Cull(Rect clipRect, bool validRect) override;
  void SetClipRect(Rect clipRect, bool validRect) override;

  // Called when the cull state flips (true: culled).
  std::function<void(bool)> onCullStateChanged;

  void OnTransformParentChanged() override;
  void OnDisable() override;

 private:
  bool maskable_ = true;
};

}  // namespace engine::ui
