// The standard module: touches when there are any, else the mouse; then the
// selected object's update, navigation (arrow keys), submit (Return) and
// cancel (Escape) events.
#include <cmath>

#include "engine/core/math.h"
#include "engine/core/time.h"
#include "engine/ui/events/event_system.h"
#include "engine/ui/events/execute_events.h"
#include "engine/ui/events/input_module.h"

namespace engine::ui {

// Both stored positions start at the present mouse position, so that travel from before the
// activation does not count as movement. A selection that already exists is kept; the first
// selected object is only the fallback.
void StandaloneInputModule::ActivateModule() {
  m_MousePosition = input()->mousePosition();
  m_LastMousePosition = m_MousePosition;
  EventSystem* es = eventSystem();
  if (!es) return;
  GameObject* toSelect = es->currentSelectedGameObject();
  if (!toSelect) toSelect = es->firstSelectedGameObject();
  BaseEventData data(es);
  es->SetSelectedGameObject(toSelect, &data);
}

void StandaloneInputModule::DeactivateModule() { ClearSelection(); }

// The selected object's update event goes out first, because a handler that uses it holds back the
// move, submit and cancel events of the same call. The mouse is processed only when there are no
// touches, and pointer events go out even when navigation events are turned off.
void StandaloneInputModule::Process() {
  bool usedEvent = SendUpdateEventToSelectedObject();
  if (!ProcessTouchEvents() && input()->mousePresent()) ProcessMouseEvent();
  EventSystem* es = eventSystem();
  if (es && es->sendNavigationEvents) {
    // A used move also holds back submit and cancel below.
    if (!usedEvent) usedEvent |= SendMoveEventToSelectedObject();
    if (!usedEvent) SendSubmitEventToSelectedObject();
  }
  // The old current position must be saved before the new one is read; the other way round both
  // fields would hold the same point.
  m_LastMousePosition = m_MousePosition;
  m_MousePosition = input()->mousePosition();
}

bool StandaloneInputModule::SendUpdateEventToSelectedObject() {
  EventSystem* es = eventSystem();
  if (!es || !es->currentSelectedGameObject()) return false;
  BaseEventData data(es);
  ExecuteEvents::Execute<IUpdateSelectedHandler>(es->currentSelectedGameObject(), data,
                                                 &ExecuteEvents::updateSelectedHandler);
  return data.used();
}

// Opposite keys cancel out: Left and Right going down together give x = 0, and with no vertical
// key no event is sent. Left with Up gives the vector (-1, 1), from which DetermineMoveDirection
// picks the direction that is passed along with it.
bool StandaloneInputModule::SendMoveEventToSelectedObject() {
  EventSystem* es = eventSystem();
  if (!es) return false;
  float x = 0, y = 0;
  if (input()->GetKeyDown(KeyCode::LeftArrow)) x -= 1;
  if (input()->GetKeyDown(KeyCode::RightArrow)) x += 1;
  if (input()->GetKeyDown(KeyCode::UpArrow)) y += 1;
  if (input()->GetKeyDown(KeyCode::DownArrow)) y -= 1;
  if (x == 0 && y == 0) return false;
  AxisEventData data(es);
  data.moveVector = {x, y};
  data.moveDir = DetermineMoveDirection(x, y);
  if (data.moveDir != MoveDirection::None)
    ExecuteEvents::Execute<IMoveHandler>(es->currentSelectedGameObject(), data, &ExecuteEvents::moveHandler);
  return data.used();
}

bool StandaloneInputModule::SendSubmitEventToSelectedObject() {
  EventSystem* es = eventSystem();
  if (!es || !es->currentSelectedGameObject()) return false;
  // One event data serves both keys, so if Return and Escape go down together both events are
  // sent, and the result is true when either handler used it.
  BaseEventData data(es);
  if (input()->GetKeyDown(KeyCode::Return))
    ExecuteEvents::Execute<ISubmitHandler>(es->currentSelectedGameObject(), data, &ExecuteEvents::submitHandler);
  if (input()->GetKeyDown(KeyCode::Escape))
    ExecuteEvents::Execute<ICancelHandler>(es->currentSelectedGameObject(), data, &ExecuteEvents::cancelHandler);
  return data.used();
}

// Returns true for any touch, even one that is over nothing, which keeps Process from handling the
// mouse as well.
bool StandaloneInputModule::ProcessTouchEvents() {
  int n = input()->touchCount();
  for (int i = 0; i < n; ++i) {
    Touch touch = input()->GetTouch(i);
    bool pressed = false, released = false;
    PointerEventData* pointer = GetTouchPointerEventData(touch, pressed, released);
    ProcessTouchPress(*pointer, pressed, released);
    if (!released) {
      ProcessMove(*pointer);
      ProcessDrag(*pointer);
    } else {
      // A lifted finger gets no move or drag, and its data is removed only after ProcessTouchPress
      // has sent the release events that need it. The pointer must not be used past this line.
      RemovePointerData(pointer->pointerId);
    }
  }
  return n > 0;
}

// The left button's data also stands for the mouse as a whole: hover and scroll are handled
// through it alone, so that they are not sent once per button. Right and middle only press,
// release and drag.
void StandaloneInputModule::ProcessMouseEvent(int id) {
  MouseState& mouse = GetMousePointerEventData(id);
  MouseButtonEventData& left = mouse.GetButtonState(InputButton::Left);
  m_CurrentFocusedGameObject = left.buttonData ? left.buttonData->pointerCurrentRaycast.gameObject() : nullptr;
  ProcessMousePress(left);
  if (left.buttonData) {
    ProcessMove(*left.buttonData);
    ProcessDrag(*left.buttonData);
  }
  for (InputButton b : {InputButton::Right, InputButton::Middle}) {
    MouseButtonEventData& d = mouse.GetButtonState(b);
    ProcessMousePress(d);
    if (d.buttonData) ProcessDrag(*d.buttonData);
  }
  if (left.buttonData && !Mathf::Approximately(left.buttonData->scrollDelta.sqrMagnitude(), 0.0f)) {
    // The handler is looked up first, so that the scroll event starts at an object that takes it
    // rather than at whatever the raycast hit.
    GameObject* scrollHandler =
        ExecuteEvents::GetEventHandler<IScrollHandler>(left.buttonData->pointerCurrentRaycast.gameObject());
    ExecuteEvents::ExecuteHierarchy<IScrollHandler>(scrollHandler, *left.buttonData, &ExecuteEvents::scrollHandler);
  }
}

// Shared by the mouse buttons and touches. The drag and click state is reset and the press
// position stored before any handler is called, so handlers see a fresh press. Deselection comes
// before the pointer-down event, so an object that selects itself in its handler is not deselected
// by the same press.
void StandaloneInputModule::PressPointer(PointerEventData& pointerEvent, GameObject* currentOverGo) {
  pointerEvent.eligibleForClick = true;
  pointerEvent.delta = {};
  pointerEvent.dragging = false;
  pointerEvent.useDragThreshold = true;
  pointerEvent.pressPosition = pointerEvent.position;
  pointerEvent.pointerPressRaycast = pointerEvent.pointerCurrentRaycast;
  DeselectIfSelectionChanged(currentOverGo, pointerEvent);

  // The press goes to the nearest press handler; an object that only takes
  // clicks still becomes the pressed one, so that its click arrives.
  GameObject* newPressed =
      ExecuteEvents::ExecuteHierarchy<IPointerDownHandler>(currentOverGo, pointerEvent, &ExecuteEvents::pointerDownHandler);
  if (!newPressed) newPressed = ExecuteEvents::GetEventHandler<IPointerClickHandler>(currentOverGo);

  float time = Time::unscaledTime();
  if (newPressed && newPressed == pointerEvent.lastPress()) {
    // Measured from press to press in unscaled time, so slowed or paused game time does not alter
    // double clicks. Repeated quick presses on one object count 1, 2, 3; a press that comes too
    // late or lands on another object starts again at 1.
    float diff = time - pointerEvent.clickTime;
    pointerEvent.clickCount = diff < kDoubleClickTime ? pointerEvent.clickCount + 1 : 1;
  } else {
    pointerEvent.clickCount = 1;
  }
  pointerEvent.set_pointerPress(newPressed);
  pointerEvent.set_rawPointerPress(currentOverGo);
  pointerEvent.clickTime = time;

  // Looked up separately from the press target, so one object can take the click while another
  // takes the drag. The drag target is told at the press, before any dragging has begun.
  pointerEvent.set_pointerDrag(ExecuteEvents::GetEventHandler<IDragHandler>(currentOverGo));
  if (GameObject* drag = pointerEvent.pointerDrag())
    ExecuteEvents::Execute<IInitializePotentialDragHandler>(drag, pointerEvent, &ExecuteEvents::initializePotentialDrag);
}

// Used for touches too. The order is pointer up, then click or drop, then end of drag, and only
// then is the drag target cleared, so that the drop and end-drag handlers can still read it from
// the event.
void StandaloneInputModule::ReleaseMouse(PointerEventData& pointerEvent, GameObject* currentOverGo) {
  ExecuteEvents::Execute<IPointerUpHandler>(pointerEvent.pointerPress(), pointerEvent, &ExecuteEvents::pointerUpHandler);
  GameObject* clickHandler = ExecuteEvents::GetEventHandler<IPointerClickHandler>(currentOverGo);
  // A click needs the release to resolve to the same handler as the press: pressing one button and
  // letting go over another clicks neither. A drop is tried only when no click was sent.
  if (pointerEvent.pointerPress() && pointerEvent.pointerPress() == clickHandler && pointerEvent.eligibleForClick) {
    ExecuteEvents::Execute<IPointerClickHandler>(pointerEvent.pointerPress(), pointerEvent,
                                                 &ExecuteEvents::pointerClickHandler);
  } else if (pointerEvent.pointerDrag() && pointerEvent.dragging) {
    ExecuteEvents::ExecuteHierarchy<IDropHandler>(currentOverGo, pointerEvent, &ExecuteEvents::dropHandler);
  }
  pointerEvent.eligibleForClick = false;
  pointerEvent.set_pointerPress(nullptr);
  pointerEvent.set_rawPointerPress(nullptr);
  if (pointerEvent.pointerDrag() && pointerEvent.dragging)
    ExecuteEvents::Execute<IEndDragHandler>(pointerEvent.pointerDrag(), pointerEvent, &ExecuteEvents::endDragHandler);
  pointerEvent.dragging = false;
  pointerEvent.set_pointerDrag(nullptr);
}

void StandaloneInputModule::ProcessMousePress(MouseButtonEventData& data) {
  if (!data.buttonData) return;
  PointerEventData& pointerEvent = *data.buttonData;
  // Held in a Ref and read again with Get() at each step, because the handlers called in between
  // can run arbitrary game code.
  Ref<GameObject> over(pointerEvent.pointerCurrentRaycast.gameObject());
  // Two separate tests, press first: a button that goes down and up within one frame still gets a
  // complete press and release.
  if (data.PressedThisFrame()) PressPointer(pointerEvent, over.Get());
  if (data.ReleasedThisFrame()) {
    ReleaseMouse(pointerEvent, over.Get());
    // What the press hid: the object now under the pointer gets its enter.
    if (over.Get() != pointerEvent.pointerEnter()) {
      // The null target first makes the pointer leave everything it was in; the second call then
      // enters the new object from a clean state.
      HandlePointerExitAndEnter(pointerEvent, nullptr);
      HandlePointerExitAndEnter(pointerEvent, over.Get());
    }
  }
}

void StandaloneInputModule::ProcessTouchPress(PointerEventData& pointerEvent, bool pressed, bool released) {
  Ref<GameObject> over(pointerEvent.pointerCurrentRaycast.gameObject());
  if (pressed) {
    // A finger does not hover before it lands, so the enter is sent here, ahead of the
    // pointer-down event.
    if (pointerEvent.pointerEnter() != over.Get()) {
      HandlePointerExitAndEnter(pointerEvent, over.Get());
      pointerEvent.set_pointerEnter(over.Get());
    }
    PressPointer(pointerEvent, over.Get());
  }
  if (released) {
    ReleaseMouse(pointerEvent, over.Get());
    // A finger that lifts leaves everything it was over.
    HandlePointerExitAndEnter(pointerEvent, nullptr);
    pointerEvent.set_pointerEnter(nullptr);
  }
}

}  // namespace engine::ui
