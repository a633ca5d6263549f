// A raycaster finds the objects under a pointer for one kind of scene content
// (a canvas's graphics, 2D colliders). Enabled raycasters register themselves
// with the event system, which asks all of them and sorts the hits.
#pragma once
#include <climits>
#include <vector>

#include "engine/core/component.h"
#include "engine/ui/events/event_data.h"

namespace engine::ui {

class BaseRaycaster : public Component {
 public:
  VDX_OBJECT_TYPE(BaseRaycaster, Component)
  unsigned FrameHooks() const override { return 0; }

  virtual void Raycast(const PointerEventData& eventData, std::vector<RaycastResult>& resultAppendList) = 0;
  // The camera whose screen the hits are in; null for screen-space overlays.
  virtual render::Camera* eventCamera() const { return nullptr; }
  virtual int sortOrderPriority() const { return INT_MIN; }
  virtual int renderOrderPriority() const { return INT_MIN; }

  void OnEnable() override;
  void OnDisable() override;

  // Enabled raycasters, in the order they were enabled.
  static const std::vector<BaseRaycaster*>& All();
};

}  // namespace engine::ui
