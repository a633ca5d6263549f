// Input modules turn the engine's input into UI events. BaseInputModule holds
// what every module shares; PointerInputModule keeps one pointer record per
// mouse button and finger and does the enter/exit, move and drag steps;
// StandaloneInputModule is the mouse, touch and keyboard module. Its per-frame
// mouse-state step (GetMousePointerEventData) is virtual so a game's module can
// replace it and keep everything else.
#pragma once
#include <map>
#include <memory>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/input.h"
#include "engine/ui/events/event_data.h"

namespace engine::ui {

class EventSystem;

// Where a module reads input; a test or a game may substitute its own.
class BaseInput {
 public:
  virtual ~BaseInput() = default;
  virtual Vector2 mousePosition() const;
  virtual Vector2 mouseScrollDelta() const;
  virtual bool GetMouseButtonDown(int button) const;
  virtual bool GetMouseButtonUp(int button) const;
  virtual bool GetMouseButton(int button) const;
  virtual bool mousePresent() const { return true; }
  virtual int touchCount() const;
  virtual Touch GetTouch(int index) const;
  virtual bool GetKeyDown(KeyCode key) const;
  virtual bool cursorLocked() const { return false; }
};

class BaseInputModule : public Component {
 public:
  VDX_OBJECT_TYPE(BaseInputModule, Component)
  unsigned FrameHooks() const override { return 0; }

  virtual void Process() = 0;
  virtual bool ShouldActivateModule() const { return isActiveAndEnabled(); }
  virtual void ActivateModule() {}
  virtual void DeactivateModule() {}
  virtual bool IsPointerOverGameObject(int /*pointerId*/) const { return false; }

  BaseInput* input() const { return inputOverride ? inputOverride : &defaultInput_; }
  BaseInput* inputOverride = nullptr;
  EventSystem* eventSystem() const;

  void OnEnable() override;
  void OnDisable() override;

  static MoveDirection DetermineMoveDirection(float x, float y, float deadZone = 0.6f);
  static GameObject* FindCommonRoot(GameObject* a, GameObject* b);
  static RaycastResult FindFirstRaycast(const std::vector<RaycastResult>& candidates);
  // Sends exit to the objects the pointer left and enter to those it entered,
  // up to their common parent.
  void HandlePointerExitAndEnter(PointerEventData& currentPointerData, GameObject* newEnterTarget);

 protected:
  std::vector<RaycastResult> m_RaycastResultCache;
  mutable BaseInput defaultInput_;
};

struct MouseButtonEventData {
  FramePressState buttonState = FramePressState::NotChanged;
  PointerEventData* buttonData = nullptr;
  bool PressedThisFrame() const {
    return buttonState == FramePressState::Pressed || buttonState == FramePressState::PressedAndReleased;
  }
  bool ReleasedThisFrame() const {
    return buttonState == FramePressState::Released || buttonState == FramePressState::PressedAndReleased;
  }
};

// The three mouse buttons' records and their press state of this frame.
class MouseState {
 public:
  MouseButtonEventData& GetButtonState(InputButton button) { return buttons_[static_cast<int>(button)]; }
  void SetButtonState(InputButton button, FramePressState state, PointerEventData* data) {
    buttons_[static_cast<int>(button)] = {state, data};
  }
  bool AnyPressesThisFrame() const;
  bool AnyReleasesThisFrame() const;

 private:
  MouseButtonEventData buttons_[3];
};

class PointerInputModule : public BaseInputModule {
 public:
  VDX_OBJECT_TYPE(PointerInputModule, BaseInputModule)
  static constexpr int kMouseLeftId = -1;
  static constexpr int kMouseRightId = -2;
  static constexpr int kMouseMiddleId = -3;

  bool IsPointerOverGameObject(int pointerId) const override;
  // The record of a pointer, or null.
  PointerEventData* GetLastPointerEventData(int id) const;

 protected:
  // The record of `id`; `created` says whether it was made now.
  PointerEventData* GetPointerData(int id, bool create, bool* created = nullptr);
  void RemovePointerData(int id) { m_PointerData.erase(id); }
  PointerEventData* GetTouchPointerEventData(const Touch& touch, bool& pressed, bool& released);
  // The mouse-state step: fills the three button records for this frame.
  virtual MouseState& GetMousePointerEventData(int id = 0);
  FramePressState StateForMouseButton(int buttonId) const;
  static void CopyFromTo(const PointerEventData& from, PointerEventData& to);
  void ProcessMove(PointerEventData& pointerEvent);
  void ProcessDrag(PointerEventData& pointerEvent);
  void DeselectIfSelectionChanged(GameObject* currentOverGo, BaseEventData& pointerEvent);
  void ClearSelection();
  static bool ShouldStartDrag(Vector2 pressPos, Vector2 currentPos, float threshold, bool useDragThreshold);

  std::map<int, std::unique_ptr<PointerEventData>> m_PointerData;
  MouseState m_MouseState;
};

class StandaloneInputModule : public PointerInputModule {
 public:
  VDX_OBJECT_TYPE(StandaloneInputModule, PointerInputModule)

  void Process() override;
  void ActivateModule() override;
  void DeactivateModule() override;

  // Seconds between two presses of the same object that still count as one
  // multi-click.
  static constexpr float kDoubleClickTime = 0.3f;

 protected:
  bool SendUpdateEventToSelectedObject();
  bool SendMoveEventToSelectedObject();
  bool SendSubmitEventToSelectedObject();
  void ProcessMouseEvent(int id = 0);
  bool ProcessTouchEvents();
  void ProcessMousePress(MouseButtonEventData& data);
  void ProcessTouchPress(PointerEventData& pointerEvent, bool pressed, bool released);
  void ReleaseMouse(PointerEventData& pointerEvent, GameObject* currentOverGo);
  void PressPointer(PointerEventData& pointerEvent, GameObject* currentOverGo);

  Vector2 m_LastMousePosition{}, m_MousePosition{};
  Ref<GameObject> m_CurrentFocusedGameObject;
};

}  // namespace engine::ui
