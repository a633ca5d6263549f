// The raycaster for 2D sprite colliders: the pointer's screen point, through
// the event camera, becomes a world point on the 2D plane, and every enabled
// 2D collider containing it is a hit for the collider's object. Hits sort by
// the sorting layer and order of the object's renderer (front first), then by
// distance from the camera. Put it beside the camera that shows the sprites.
#pragma once
#include <vector>

#include "engine/ui/events/base_raycaster.h"

namespace engine::ui {

class Physics2DRaycaster : public BaseRaycaster {
 public:
  VDX_OBJECT_TYPE(Physics2DRaycaster, BaseRaycaster)

  // Layers this raycaster reports (bit n: layer n), further limited by the
  // camera's culling mask: what the camera does not draw cannot be clicked.
  int eventMask = -1;
  int finalEventMask() const;

  void Raycast(const PointerEventData& eventData, std::vector<RaycastResult>& resultAppendList) override;
  // The camera on this object, else the main camera.
  render::Camera* eventCamera() const override;

  // The world point on the z = 0 plane under a screen point, or false when the
  // camera's view never meets that plane there.
  static bool ScreenToPlanePoint(const render::Camera* cam, Vector2 screen, Vector2& world);
};

}  // namespace engine::ui
