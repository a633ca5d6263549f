// Settings for a whole UI subtree: an alpha that multiplies every graphic
// below, whether its controls respond (interactable) and whether its
// graphics catch raycasts. Nested groups multiply alpha and combine the flags
// with AND, up to a group that ignores its parents.
#pragma once
#include "engine/ui/graphic.h"
#include "engine/ui/ui_behaviour.h"

namespace engine::ui {

class CanvasGroup : public UIBehaviour, public ICanvasRaycastFilter {
 public:
  VDX_OBJECT_TYPE(CanvasGroup, UIBehaviour)
  unsigned FrameHooks() const override { return 0; }

  float alpha() const { return alpha_; }
  void set_alpha(float a);
  bool interactable() const { return interactable_; }
  void set_interactable(bool v);
  bool blocksRaycasts() const { return blocksRaycasts_; }
  void set_blocksRaycasts(bool v);
  bool ignoreParentGroups = false;

  bool IsRaycastLocationValid(Vector2 screenPoint, render::Camera* eventCamera) const override;
  void OnEnable() override { Changed(); }
  void OnDisable() override { Changed(); }
  void OnTransformParentChanged() override { Changed(); }

  // The alpha that reaches an object: the product of the enabled groups at
  // and above it, up to one that ignores its parents.
  static float GetAlphaFor(const Transform* t);
  // Whether the groups at and above `t` allow interaction / raycasts.
  static bool AllowsInteractionFor(const Transform* t);
  static bool AllowsRaycastsFor(const Transform* t);

 private:
  // Tells the UI components below that a group changed.
  void Changed();
  float alpha_ = 1;
  bool interactable_ = true;
  bool blocksRaycasts_ = true;
};

}  // namespace engine::ui
