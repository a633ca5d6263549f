// The event system: one current per player. Each frame, after input, it lets
// its input module turn the input into pointer, navigation and selection
// events; it keeps the selected object and asks the raycasters what is under a
// pointer.
#pragma once
#include <vector>

#include "engine/core/component.h"
#include "engine/core/player.h"
#include "engine/ui/events/event_data.h"

namespace engine::ui {

class BaseInputModule;

class EventSystem : public Component {
 public:
  EventSystem();
  ~EventSystem() override;
  VDX_OBJECT_TYPE(EventSystem, Component)
  unsigned FrameHooks() const override { return 0; }  // driven by the event runner

  // The most recently enabled event system of the running player.
  static EventSystem* current();
  static void set_current(EventSystem* system);

  GameObject* currentSelectedGameObject() const { return selected_.Get(); }
  GameObject* firstSelectedGameObject() const { return firstSelected_.Get(); }
  void set_firstSelectedGameObject(GameObject* go) { firstSelected_ = go; }
  // Sends deselect to the old object and select to the new one. A call from
  // inside a select or deselect handler is refused with an error line.
  void SetSelectedGameObject(GameObject* selected, BaseEventData* pointer = nullptr);
  bool alreadySelecting() const { return selecting_; }

  // Pixels a pointer must move from where it went down before a drag begins.
  int pixelDragThreshold = 10;
  bool sendNavigationEvents = true;

  BaseInputModule* currentInputModule() const;
  // Rebinds to the first enabled input module on this object.
  void UpdateModules();

  // Every raycaster's hits for this pointer, sorted front to back.
  void RaycastAll(const PointerEventData& eventData, std::vector<RaycastResult>& raycastResults);
  static bool RaycastComparer(const RaycastResult& a, const RaycastResult& b);
  // Whether the pointer (mouse: -1, the default) is over a UI object.
  bool IsPointerOverGameObject(int pointerId = -1) const;

  void OnEnable() override;
  void OnDisable() override;
  void Start() override;

  // One input pass: the runner calls it once per frame for the current system.
  void Process();

 private:
  Ref<GameObject> selected_, firstSelected_;
  Ref<Component> module_;
  bool selecting_ = false;
};

// Drives the current event system once per frame, right after input.
class EventSystemRunner : public EngineSystem {
 public:
  void EarlyUpdate() override;
  std::vector<Ref<EventSystem>> systems;  // enabled ones, latest last
};

}  // namespace engine::ui
