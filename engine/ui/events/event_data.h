// The data that travels with a UI event: the base record (which event system
// sent it, whether a handler used it), navigation data, and the pointer record
// an input module keeps per mouse button or finger. Objects are held by weak
// reference, so an event record never points at a destroyed object.
#pragma once
#include <climits>
#include <vector>

#include "engine/core/enum_names.h"
#include "engine/core/game_object.h"
#include "engine/core/math.h"

namespace engine::render {
class Camera;
}

namespace engine::ui {

class EventSystem;
class BaseRaycaster;

enum class MoveDirection : int { Left = 0, Up = 1, Right = 2, Down = 3, None = 4 };
constexpr auto EnumNames(MoveDirection) {
  using enum MoveDirection;
  return MakeEnumNames<MoveDirection>({{"Left", Left}, {"Up", Up}, {"Right", Right}, {"Down", Down}, {"None", None}});
}

enum class InputButton : int { Left = 0, Right = 1, Middle = 2 };
constexpr auto EnumNames(InputButton) {
  using enum InputButton;
  return MakeEnumNames<InputButton>({{"Left", Left}, {"Right", Right}, {"Middle", Middle}});
}

enum class FramePressState : int { Pressed = 0, Released = 1, PressedAndReleased = 2, NotChanged = 3 };
constexpr auto EnumNames(FramePressState) {
  using enum FramePressState;
  return MakeEnumNames<FramePressState>(
      {{"Pressed", Pressed}, {"Released", Released}, {"PressedAndReleased", PressedAndReleased}, {"NotChanged", NotChanged}});
}

// One hit of a raycaster. Results sort by module priorities, sorting layer and
// order, depth (higher first), distance (nearer first) and index.
struct RaycastResult {
  Ref<GameObject> gameObject_;
  Ref<BaseRaycaster> module_;
  float distance = 0;
  float index = 0;
  int depth = 0;
  int sortingLayer = 0;
  int sortingOrder = 0;
  Vector3 worldPosition{};
  Vector3 worldNormal{};
  Vector2 screenPosition{};
  int displayIndex = 0;

  GameObject* gameObject() const { return gameObject_.Get(); }
  void set_gameObject(GameObject* go) { gameObject_ = go; }
  BaseRaycaster* module() const;
  void set_module(BaseRaycaster* m);
  bool isValid() const;
  void Clear() { *this = RaycastResult{}; }
};

class BaseEventData {
 public:
  explicit BaseEventData(EventSystem* system = nullptr) : eventSystem_(system) {}
  virtual ~BaseEventData() = default;
  void Reset() { used_ = false; }
  void Use() { used_ = true; }
  bool used() const { return used_; }
  EventSystem* eventSystem() const { return eventSystem_; }
  GameObject* selectedObject() const;
  void set_selectedObject(GameObject* go);

 private:
  EventSystem* eventSystem_;
  bool used_ = false;
};

class AxisEventData : public BaseEventData {
 public:
  using BaseEventData::BaseEventData;
  Vector2 moveVector{};
  MoveDirection moveDir = MoveDirection::None;
};

class PointerEventData : public BaseEventData {
 public:
  using BaseEventData::BaseEventData;

  GameObject* pointerEnter() const { return pointerEnter_.Get(); }
  void set_pointerEnter(GameObject* go) { pointerEnter_ = go; }
  // The object that took the press (a press or click handler), and the one
  // under the pointer when it went down.
  GameObject* pointerPress() const { return pointerPress_.Get(); }
  void set_pointerPress(GameObject* go);
  GameObject* lastPress() const { return lastPress_.Get(); }
  GameObject* rawPointerPress() const { return rawPointerPress_.Get(); }
  void set_rawPointerPress(GameObject* go) { rawPointerPress_ = go; }
  GameObject* pointerDrag() const { return pointerDrag_.Get(); }
  void set_pointerDrag(GameObject* go) { pointerDrag_ = go; }
  // Objects the pointer is over, from the entered one up to the root; live
  // ones only.
  std::vector<GameObject*> hovered() const;
  std::vector<Ref<GameObject>> hovered_;

  RaycastResult pointerCurrentRaycast;
  RaycastResult pointerPressRaycast;
  bool eligibleForClick = false;
  int pointerId = -1;
  Vector2 position{};
  Vector2 delta{};
  Vector2 pressPosition{};
  float clickTime = 0;  // unscaled seconds of the last press
  int clickCount = 0;
  Vector2 scrollDelta{};
  bool useDragThreshold = true;
  bool dragging = false;
  InputButton button = InputButton::Left;

  // The cameras of the raycasters that found the entered and the pressed object.
  render::Camera* enterEventCamera() const;
  render::Camera* pressEventCamera() const;
  bool IsPointerMoving() const { return delta.sqrMagnitude() > 0.0f; }
  bool IsScrolling() const { return scrollDelta.sqrMagnitude() > 0.0f; }

 private:
  Ref<GameObject> pointerEnter_, pointerPress_, lastPress_, rawPointerPress_, pointerDrag_;
};

}  // namespace engine::ui
