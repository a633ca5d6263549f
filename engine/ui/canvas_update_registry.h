// The rebuild scheduler. Elements whose layout or graphics changed register
// here; once per frame, before the canvases draw (and on
// Canvas::ForceUpdateCanvases), the registry runs:
//   1. layout: every queued element's Rebuild(PreLayout), then all of them
//      Rebuild(Layout), then Rebuild(PostLayout) (shallowest objects first),
//      then LayoutComplete on each;
//   2. clipping: the rectangular masks cut their graphics;
//   3. graphics: Rebuild(PreRender), then Rebuild(LatePreRender), then
//      GraphicUpdateComplete on each.
// An element is queued once however often it registers; a destroyed one is
// dropped. Registering for layout while the layout pass runs (or for graphics
// while the graphics pass runs) is refused with a log line: it would never end.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "engine/core/enum_names.h"
#include "engine/core/object.h"

namespace engine {
class Transform;
}

namespace engine::ui {

enum class CanvasUpdate : int { PreLayout = 0, Layout = 1, PostLayout = 2, PreRender = 3, LatePreRender = 4, MaxUpdateValue = 5 };
constexpr auto EnumNames(CanvasUpdate) {
  using enum CanvasUpdate;
  return MakeEnumNames<CanvasUpdate>({{"PreLayout", PreLayout}, {"Layout", Layout}, {"PostLayout", PostLayout},
                                      {"PreRender", PreRender}, {"LatePreRender", LatePreRender},
                                      {"MaxUpdateValue", MaxUpdateValue}});
}

class ICanvasElement {
 public:
  virtual ~ICanvasElement() = default;
  virtual void Rebuild(CanvasUpdate executing) = 0;
  // The element's transform (orders the layout pass by depth in the hierarchy).
  virtual Transform* elementTransform() const = 0;
  virtual void LayoutComplete() = 0;
  virtual void GraphicUpdateComplete() = 0;
  // The engine object this element is, if any: a destroyed one is skipped.
  virtual Object* elementObject() const { return nullptr; }
  // True when the element can no longer be rebuilt.
  virtual bool IsDestroyed() const;
};

class CanvasUpdateRegistry {
 public:
  static bool RegisterCanvasElementForLayoutRebuild(ICanvasElement* element);
  // As above, but without the log line when refused.
  static bool TryRegisterCanvasElementForLayoutRebuild(ICanvasElement* element);
  static bool RegisterCanvasElementForGraphicRebuild(ICanvasElement* element);
  static bool TryRegisterCanvasElementForGraphicRebuild(ICanvasElement* element);
  static void UnRegisterCanvasElementForRebuild(ICanvasElement* element);
  static void DisableCanvasElementForRebuild(ICanvasElement* element);
  static bool IsRebuildingLayout();
  static bool IsRebuildingGraphics();
  // Runs the three passes now (the UI system calls it before drawing).
  static void PerformUpdate();
  // Number of queued elements (tests, diagnostics).
  static int layoutQueueCount();
  static int graphicQueueCount();
};

}  // namespace engine::ui
