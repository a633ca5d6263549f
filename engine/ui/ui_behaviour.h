// The base of UI components: the notifications the UI hierarchy sends to the
// components of an object (its rectangle resized, its parent or canvas changed,
// a canvas group above it changed, an animation wrote its fields).
#pragma once
#include "engine/core/component.h"

namespace engine::ui {

class RectTransform;

class UIBehaviour : public Component {
 public:
  VDX_OBJECT_TYPE(UIBehaviour, Component)
  // Enabled and its object active in the hierarchy.
  virtual bool IsActive() const { return isActiveAndEnabled(); }

  virtual void OnRectTransformDimensionsChange() {}
  virtual void OnBeforeTransformParentChanged() {}
  virtual void OnTransformParentChanged() {}
  virtual void OnCanvasHierarchyChanged() {}
  virtual void OnCanvasGroupChanged() {}
  virtual void OnDidApplyAnimationProperties() {}

  // The object's rectangle, or null when its transform is a plain one.
  RectTransform* rectTransform() const;
};

// Sends a notification to every UI component of `go`, in component order.
template <class Fn>
void ForEachUIBehaviour(GameObject* go, Fn&& fn) {
  if (!go) return;
  auto comps = go->components();  // a callback may add or remove components
  for (auto& c : comps) {
    if (c->IsDestroyed()) continue;
    if (auto* b = dynamic_cast<UIBehaviour*>(c.get())) fn(*b);
  }
}

}  // namespace engine::ui
