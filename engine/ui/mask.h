// Masks. Mask: the graphic on its object becomes a stencil shape; everything
// below draws only where that graphic drew (`showMaskGraphic` false hides the
// shape itself). RectMask2D: no graphic needed; the graphics below are cut
// to its rectangle (clipped on their geometry, or culled when wholly outside),
// nested ones to the intersection. Both refuse raycasts outside their rectangle.
#pragma once
#include <vector>

#include "engine/ui/clipping.h"
#include "engine/ui/graphic.h"
#include "engine/ui/ui_behaviour.h"

namespace engine::ui {

class Mask : public UIBehaviour, public ICanvasRaycastFilter {
 public:
  VDX_OBJECT_TYPE(Mask, UIBehaviour)
  unsigned FrameHooks() const override { return 0; }
  bool showMaskGraphic = true;
  Graphic* graphic() const { return GetComponent<Graphic>(); }
  // Active, with a graphic to mask by.
  bool MaskEnabled() const { return IsActive() && graphic() != nullptr; }
  bool IsRaycastLocationValid(Vector2 screenPoint, render::Camera* eventCamera) const override;
};

class RectMask2D : public UIBehaviour, public IClipper, public ICanvasRaycastFilter {
 public:
  VDX_OBJECT_TYPE(RectMask2D, UIBehaviour)
  unsigned FrameHooks() const override { return 0; }
  // Shrinks the clipping rectangle: left, bottom, right, top.
  Vector4 padding{};
  // The clipping rectangle in the space of the canvas that batches it.
  Rect canvasRect() const;
  void PerformClipping() override;
  bool IsRaycastLocationValid(Vector2 screenPoint, render::Camera* eventCamera) const override;
  void OnEnable() override;
  void OnDisable() override;
  void OnTransformParentChanged() override;
};

}  // namespace engine::ui
