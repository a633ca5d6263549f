// The UI's per-player state and its frame step: the rebuild queues, the live
// canvases and graphics, colour fades. Before each frame is drawn (and at the
// end of a frame that draws nothing) it sizes the screen canvases, runs the
// rebuild scheduler and the canvases' will-render listeners.
#pragma once
#include <functional>
#include <map>
#include <memory>
#include <unordered_set>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/core/player.h"

namespace engine::ui {

class Canvas;
class Graphic;
class ICanvasElement;
class IClipper;

class UISystem : public EngineSystem {
 public:
  UISystem();
  ~UISystem() override;
  void PreLateUpdate() override;
  void EndOfFrame() override;
  void Shutdown() override;

  // The current player's UI state (created on first use); null without a player.
  static UISystem* Current();

  // Sizes root canvases, runs the rebuild passes and the will-render listeners,
  // then batches every canvas.
  void UpdateCanvases();
  void RemoveHooks();

  struct QueuedElement {
    ICanvasElement* element;
    std::weak_ptr<Object> object;  // empty when the element is no engine object
    bool hasObject;
  };
  struct Queue {
    std::vector<QueuedElement> items;
    std::unordered_set<ICanvasElement*> index;
  };
  Queue layoutQueue, graphicQueue;
  bool performingLayout = false, performingGraphics = false;

  std::vector<Canvas*> canvases;  // enabled canvases, in enabling order
  std::vector<IClipper*> clippers;
  std::map<int, std::function<void()>> willRender;
  int nextWillRender = 1;

  // Colour fades started by Graphic::CrossFadeColor, stepped every frame.
  struct Fade {
    Ref<Graphic> graphic;
    Color from, to;
    float duration, elapsed;
    bool ignoreTimeScale, useRGB, useAlpha;
  };
  std::vector<Fade> fades;
  int textAtlasWatch = 0;  // the will-render listener that refreshes labels of grown font atlases

 private:
  int renderListener_ = 0, overlayPass_ = 0, collector_ = 0;
  bool updatedThisFrame_ = false;
};

}  // namespace engine::ui
