// The raycaster of a canvas: the canvas's graphics under the pointer that
// are raycast targets, drawn (depth >= 0), not culled, inside their rectangle
// (with the raycast padding) and accepted by the raycast filters above them
// (masks, canvas groups), front (highest depth) first.
#pragma once
#include <vector>

#include "engine/ui/events/base_raycaster.h"
#include "engine/ui/events/graphic_screen_boxes.h"

namespace engine::ui {

class Canvas;
class Graphic;

class GraphicRaycaster : public BaseRaycaster {
 public:
  VDX_OBJECT_TYPE(GraphicRaycaster, BaseRaycaster)

  // Graphics facing away from the camera are skipped.
  bool ignoreReversedGraphics = true;

  void Raycast(const PointerEventData& eventData, std::vector<RaycastResult>& resultAppendList) override;
  render::Camera* eventCamera() const override;
  int sortOrderPriority() const override;
  int renderOrderPriority() const override;

  Canvas* canvas() const;
  // The screen boxes overlay raycasts go through (tests watch them).
  const GraphicScreenBoxes& screenBoxes() const { return m_Boxes; }

  // The graphics of `graphics` hit at `pointerPosition`, highest depth first.
  static void Raycast(render::Camera* eventCamera, Vector2 pointerPosition, const std::vector<Graphic*>& graphics,
                      std::vector<Graphic*>& results);

 private:
  std::vector<Graphic*> m_RaycastResults;
  GraphicScreenBoxes m_Boxes;
};

}  // namespace engine::ui
