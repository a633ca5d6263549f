// The root of a UI tree: where and in which order its graphics draw.
//   ScreenSpaceOverlay  drawn over every camera, in screen pixels
//   ScreenSpaceCamera   a plane `planeDistance` in front of `worldCamera`, sized to
//                       its view (overlay when no camera is set)
//   WorldSpace          a rectangle placed in the scene like any object
// The rectangle of a screen canvas is driven to the screen size divided by
// `scaleFactor` (CanvasScaler sets that). A canvas below another is nested:
// it draws as part of its parent, in hierarchy order, unless it overrides the
// sorting, when it sorts with the root canvases by its own `sortingOrder`.
#pragma once
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/enum_names.h"
#include "engine/core/math.h"
#include "engine/ui/ui_behaviour.h"

namespace engine::render {
class Camera;
}

namespace engine::ui {

class Graphic;
struct CanvasBatch;

enum class RenderMode : int { ScreenSpaceOverlay = 0, ScreenSpaceCamera = 1, WorldSpace = 2 };
constexpr auto EnumNames(RenderMode) {
  using enum RenderMode;
  return MakeEnumNames<RenderMode>(
      {{"ScreenSpaceOverlay", ScreenSpaceOverlay}, {"ScreenSpaceCamera", ScreenSpaceCamera}, {"WorldSpace", WorldSpace}});
}

class Canvas : public UIBehaviour {
 public:
  Canvas();
  ~Canvas() override;
  VDX_OBJECT_TYPE(Canvas, UIBehaviour)
  unsigned FrameHooks() const override { return 0; }

  RenderMode renderMode = RenderMode::ScreenSpaceOverlay;
  Ref<render::Camera> worldCamera;
  float planeDistance = 100;
  bool pixelPerfect = false;
  // Own order; a nested canvas uses it only with overrideSorting.
  int sortingOrder() const;
  void set_sortingOrder(int v) { sortingOrder_ = v; }
  bool overrideSorting = false;
  int sortingLayerID = 0;
  // Canvas pixels per screen pixel; set by a CanvasScaler.
  float scaleFactor() const { return scaleFactor_; }
  void set_scaleFactor(float v);
  float referencePixelsPerUnit = 100;

  bool isRootCanvas() const;
  // The root of this canvas's tree (itself when root).
  Canvas* rootCanvas() const;
  // The nearest enabled canvas above this one, or null.
  Canvas* parentCanvas() const;
  // The canvas's draw order among all drawn canvases of the last frame.
  int renderOrder() const { return renderOrder_; }
  // Screen-space rectangle, in pixels (the screen, or the camera's view).
  Rect pixelRect() const;
  // The camera whose view a screen canvas follows (null: overlay).
  render::Camera* renderCamera() const;
  // The canvas draws as an overlay over every camera.
  bool drawsAsOverlay() const;

  // Rebuilds every queued layout and graphic now.
  static void ForceUpdateCanvases();
  // Called every frame just before the canvases are rebuilt and drawn.
  static int AddWillRenderCanvases(std::function<void()> fn);
  static void RemoveWillRenderCanvases(int id);
  // Every enabled canvas, in enabling order.
  static std::vector<Canvas*> allCanvases();

  void OnEnable() override;
  void OnDisable() override;
  void OnTransformParentChanged() override;

  // ---- internal ----
  // Drives the rectangle of a root screen canvas to its screen or camera.
  void UpdateRootRectInternal();
  std::vector<Graphic*> graphics;  // registered, in no fixed order
  std::unique_ptr<CanvasBatch> batch;
  void SetRenderOrderInternal(int o) { renderOrder_ = o; }

 private:
  void NotifyHierarchy();
  int sortingOrder_ = 0;
  float scaleFactor_ = 1;
  int renderOrder_ = 0;
};

}  // namespace engine::ui
