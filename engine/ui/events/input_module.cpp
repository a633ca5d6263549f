/*
 * Keeps a record for each pointer and turns its changes into enter, exit and drag events. The
 * mouse and touch steps refresh a record's position and delta and raycast through the event
 * system; ProcessMove and ProcessDrag then work from that record, so the refresh has to come
 * first. m_PointerData owns the records, while MouseState only borrows pointers to them. Handlers
 * run in the middle of these steps and may change objects or records, which is why chains and
 * lists are copied before events are sent.
 */
#include "engine/ui/events/input_module.h"

#include <cmath>

#include "engine/core/transform.h"
#include "engine/ui/events/event_system.h"
#include "engine/ui/events/execute_events.h"

namespace engine::ui {

// ---- BaseInput ----
Vector2 BaseInput::mousePosition() const { return Vector2(Input::mousePosition()); }
Vector2 BaseInput::mouseScrollDelta() const { return Input::mouseScrollDelta(); }
bool BaseInput::GetMouseButtonDown(int b) const { return Input::GetMouseButtonDown(b); }
bool BaseInput::GetMouseButtonUp(int b) const { return Input::GetMouseButtonUp(b); }
bool BaseInput::GetMouseButton(int b) const { return Input::GetMouseButton(b); }
int BaseInput::touchCount() const { return Input::touchCount(); }
Touch BaseInput::GetTouch(int i) const { return Input::GetTouch(i); }
bool BaseInput::GetKeyDown(KeyCode key) const { return Input::GetKeyDown(key); }

// ---- BaseInputModule ----
EventSystem* BaseInputModule::eventSystem() const { return GetComponent<EventSystem>(); }

// Enabling and disabling both make the event system on the same object update its modules; without
// such a component nothing happens.
void BaseInputModule::OnEnable() {
  if (EventSystem* es = eventSystem()) es->UpdateModules();
}
void BaseInputModule::OnDisable() {
  if (EventSystem* es = eventSystem()) es->UpdateModules();
}

// The length is compared squared: (0.3, 0.5) gives 0.34, below 0.6 * 0.6 = 0.36, so None. On a tie
// between the axes the vertical one wins, so (0.7, 0.7) is Up.
MoveDirection BaseInputModule::DetermineMoveDirection(float x, float y, float deadZone) {
  if (Vector2(x, y).sqrMagnitude() < deadZone * deadZone) return MoveDirection::None;
  if (std::fabs(x) > std::fabs(y)) return x > 0 ? MoveDirection::Right : MoveDirection::Left;
  return y > 0 ? MoveDirection::Up : MoveDirection::Down;
}

// Walks up from `a`, itself included, and looks for each step in the whole chain of `b`, so the
// first match is the deepest shared object. If `b` is a child of `a`, the answer is `a`; objects
// in separate trees give null.
GameObject* BaseInputModule::FindCommonRoot(GameObject* a, GameObject* b) {
  if (IsNull(a) || IsNull(b)) return nullptr;
  for (Transform* t1 = a->transform(); t1; t1 = t1->parent())
    for (Transform* t2 = b->transform(); t2; t2 = t2->parent())
      if (t1 == t2) return t1->gameObject();
  return nullptr;
}

// The order of the candidates decides, so they must come sorted with the front one first. Entries
// without an object are passed over, and an empty result means nothing was hit.
RaycastResult BaseInputModule::FindFirstRaycast(const std::vector<RaycastResult>& candidates) {
  for (const RaycastResult& r : candidates)
    if (r.gameObject()) return r;
  return {};
}

void BaseInputModule::HandlePointerExitAndEnter(PointerEventData& data, GameObject* newEnterTarget) {
  if (IsNull(newEnterTarget)) newEnterTarget = nullptr;
  // Held as a Ref and read again after events have run, since a handler may destroy the target.
  Ref<GameObject> target(newEnterTarget);
  // Leaving everything: exit to every hovered object.
  if (!newEnterTarget || !data.pointerEnter()) {
    // Iterates over a copy because an exit handler may change hovered_. This block also runs when
    // there is a target but no previous object; leftovers then get their exit, and the method goes
    // on to the enter step.
    auto hovered = data.hovered_;
    for (auto& h : hovered)
      ExecuteEvents::Execute<IPointerExitHandler>(h.Get(), data, &ExecuteEvents::pointerExitHandler);
    data.hovered_.clear();
    if (!target) {
      data.set_pointerEnter(nullptr);
      return;
    }
  }
  if (data.pointerEnter() == target.Get() && target) return;
  // Objects at or above the common root get no event. Moving from A/B/C to A/B/D makes B the root:
  // C gets exit, D gets enter, A and B hear nothing. With no previous object the root is null and
  // the whole chain of the target is entered.
  GameObject* commonRoot = FindCommonRoot(data.pointerEnter(), target.Get());
  Ref<GameObject> common(commonRoot);
  if (GameObject* old = data.pointerEnter()) {
    // The chain is collected before the first exit is sent, as a handler could reparent or destroy
    // objects during the walk. Exits go from the deepest object upwards.
    std::vector<Ref<GameObject>> chain;
    for (Transform* t = old->transform(); t && t->gameObject() != commonRoot; t = t->parent())
      chain.emplace_back(t->gameObject());
    for (auto& g : chain) {
      ExecuteEvents::Execute<IPointerExitHandler>(g.Get(), data, &ExecuteEvents::pointerExitHandler);
      auto& hv = data.hovered_;
      for (auto it = hv.begin(); it != hv.end();)
        it = (it->Get() == g.Get() || !*it) ? hv.erase(it) : it + 1;
    }
  }
  // Set before the enter events, so their handlers already see the new object. If an exit handler
  // destroyed the target, this stores null and no enter follows.
  data.set_pointerEnter(target.Get());
  if (GameObject* now = target.Get()) {
    std::vector<Ref<GameObject>> chain;
    for (Transform* t = now->transform(); t && t->gameObject() != common.Get(); t = t->parent())
      chain.emplace_back(t->gameObject());
    for (auto& g : chain) {
      if (!g) continue;
      ExecuteEvents::Execute<IPointerEnterHandler>(g.Get(), data, &ExecuteEvents::pointerEnterHandler);
      data.hovered_.push_back(g);
    }
  }
}

// ---- MouseState ----
bool MouseState::AnyPressesThisFrame() const {
  for (auto& b : buttons_)
    if (b.PressedThisFrame()) return true;
  return false;
}
bool MouseState::AnyReleasesThisFrame() const {
  for (auto& b : buttons_)
    if (b.ReleasedThisFrame()) return true;
  return false;
}

// ---- PointerInputModule ----
PointerEventData* PointerInputModule::GetPointerData(int id, bool create, bool* created) {
  if (created) *created = false;
  auto it = m_PointerData.find(id);
  if (it != m_PointerData.end()) return it->second.get();
  if (!create) return nullptr;
  auto data = std::make_unique<PointerEventData>(eventSystem());
  data->pointerId = id;
  // Taken before the move empties `data`. The record lives on the heap, so this pointer stays good
  // while other pointers are added, until its own entry is removed.
  PointerEventData* raw = data.get();
  m_PointerData.emplace(id, std::move(data));
  if (created) *created = true;
  return raw;
}

PointerEventData* PointerInputModule::GetLastPointerEventData(int id) const {
  auto it = m_PointerData.find(id);
  return it == m_PointerData.end() ? nullptr : it->second.get();
}

bool PointerInputModule::IsPointerOverGameObject(int pointerId) const {
  PointerEventData* d = GetLastPointerEventData(pointerId);
  return d && d->pointerEnter() != nullptr;
}

PointerEventData* PointerInputModule::GetTouchPointerEventData(const Touch& touch, bool& pressed, bool& released) {
  bool created = false;
  PointerEventData* data = GetPointerData(touch.fingerId, true, &created);
  data->Reset();
  // A finger without a record counts as pressed in any phase, so a touch whose beginning was
  // missed still starts a press.
  pressed = created || touch.phase == TouchPhase::Began;
  released = touch.phase == TouchPhase::Canceled || touch.phase == TouchPhase::Ended;
  if (created) data->position = touch.position;
  // Must be computed before the position is overwritten: from (100, 100) to (110, 95) the delta is
  // (10, -5). A fresh press has no movement.
  data->delta = pressed ? Vector2{} : touch.position - data->position;
  data->position = touch.position;
  data->button = InputButton::Left;
  // A cancelled touch is over nothing, so a following ProcessMove sends exits. An ended touch is
  // still raycast, which gives the release an object to land on.
  if (touch.phase == TouchPhase::Canceled) {
    data->pointerCurrentRaycast.Clear();
  } else if (EventSystem* es = eventSystem()) {
    es->RaycastAll(*data, m_RaycastResultCache);
    data->pointerCurrentRaycast = FindFirstRaycast(m_RaycastResultCache);
    m_RaycastResultCache.clear();
  }
  return data;
}

FramePressState PointerInputModule::StateForMouseButton(int buttonId) const {
  bool pressed = input()->GetMouseButtonDown(buttonId);
  bool released = input()->GetMouseButtonUp(buttonId);
  // Tested first: a click shorter than a frame sets both flags, and either single state would lose
  // half of it.
  if (pressed && released) return FramePressState::PressedAndReleased;
  if (pressed) return FramePressState::Pressed;
  if (released) return FramePressState::Released;
  return FramePressState::NotChanged;
}

// Copies only what the buttons share, the pointer's place and what lies under it. Press and drag
// state stay separate for each button, and the caller sets `button` itself.
void PointerInputModule::CopyFromTo(const PointerEventData& from, PointerEventData& to) {
  to.position = from.position;
  to.delta = from.delta;
  to.scrollDelta = from.scrollDelta;
  to.pointerCurrentRaycast = from.pointerCurrentRaycast;
  to.set_pointerEnter(from.pointerEnter());
}

MouseState& PointerInputModule::GetMousePointerEventData(int /*id*/) {
  bool created = false;
  PointerEventData* left = GetPointerData(kMouseLeftId, true, &created);
  left->Reset();
  Vector2 pos = input()->mousePosition();
  // Makes the first delta zero instead of a jump from the record's default position.
  if (created) left->position = pos;
  if (input()->cursorLocked()) {
    left->position = {-1, -1};
    left->delta = {};
  } else {
    left->delta = pos - left->position;
    left->position = pos;
  }
  left->scrollDelta = input()->mouseScrollDelta();
  left->button = InputButton::Left;
  if (EventSystem* es = eventSystem()) es->RaycastAll(*left, m_RaycastResultCache);
  left->pointerCurrentRaycast = FindFirstRaycast(m_RaycastResultCache);
  m_RaycastResultCache.clear();

  PointerEventData* right = GetPointerData(kMouseRightId, true);
  right->Reset();
  // Has to follow the left record's raycast, so that one raycast serves all three buttons.
  CopyFromTo(*left, *right);
  right->button = InputButton::Right;
  PointerEventData* middle = GetPointerData(kMouseMiddleId, true);
  middle->Reset();
  CopyFromTo(*left, *middle);
  middle->button = InputButton::Middle;

  m_MouseState.SetButtonState(InputButton::Left, StateForMouseButton(0), left);
  m_MouseState.SetButtonState(InputButton::Right, StateForMouseButton(1), right);
  m_MouseState.SetButtonState(InputButton::Middle, StateForMouseButton(2), middle);
  return m_MouseState;
}

void PointerInputModule::ProcessMove(PointerEventData& pointerEvent) {
  // A locked cursor points at nothing, so everything hovered gets its exit.
  GameObject* target = input()->cursorLocked() ? nullptr : pointerEvent.pointerCurrentRaycast.gameObject();
  HandlePointerExitAndEnter(pointerEvent, target);
}

bool PointerInputModule::ShouldStartDrag(Vector2 pressPos, Vector2 currentPos, float threshold, bool useDragThreshold) {
  if (!useDragThreshold) return true;
  // Squared lengths avoid a root, and reaching the threshold is enough: with 10, a move of (6, 8)
  // gives 100 >= 100 and starts the drag.
  return (pressPos - currentPos).sqrMagnitude() >= threshold * threshold;
}

void PointerInputModule::ProcessDrag(PointerEventData& pointerEvent) {
  if (!pointerEvent.IsPointerMoving() || input()->cursorLocked() || !pointerEvent.pointerDrag()) return;
  EventSystem* es = eventSystem();
  float threshold = es ? static_cast<float>(es->pixelDragThreshold) : 10.0f;
  if (!pointerEvent.dragging &&
      ShouldStartDrag(pointerEvent.pressPosition, pointerEvent.position, threshold, pointerEvent.useDragThreshold)) {
    // The begin handler runs while `dragging` is still false; the first drag event then follows in
    // this same call.
    ExecuteEvents::Execute<IBeginDragHandler>(pointerEvent.pointerDrag(), pointerEvent, &ExecuteEvents::beginDragHandler);
    pointerEvent.dragging = true;
  }
  if (pointerEvent.dragging) {
    // A drag that leaves the pressed object ends the press without a click.
    if (pointerEvent.pointerPress() != pointerEvent.pointerDrag()) {
      // The up event goes out before pointerPress is cleared, since that field names its receiver.
      ExecuteEvents::Execute<IPointerUpHandler>(pointerEvent.pointerPress(), pointerEvent, &ExecuteEvents::pointerUpHandler);
      pointerEvent.eligibleForClick = false;
      pointerEvent.set_pointerPress(nullptr);
      pointerEvent.set_rawPointerPress(nullptr);
    }
    ExecuteEvents::Execute<IDragHandler>(pointerEvent.pointerDrag(), pointerEvent, &ExecuteEvents::dragHandler);
  }
}

// Only ever clears the selection; choosing a new one is left to others. Pressing within the object
// that is already selected finds the same handler and keeps it.
void PointerInputModule::DeselectIfSelectionChanged(GameObject* currentOverGo, BaseEventData& pointerEvent) {
  GameObject* selectHandlerGO = ExecuteEvents::GetEventHandler<ISelectHandler>(currentOverGo);
  EventSystem* es = eventSystem();
  if (es && selectHandlerGO != es->currentSelectedGameObject()) es->SetSelectedGameObject(nullptr, &pointerEvent);
}

void PointerInputModule::ClearSelection() {
  BaseEventData data(eventSystem());
  // Taken out first: an exit handler may disable this module, which clears again.
  auto pointers = std::move(m_PointerData);
  // A moved-from map has no guaranteed content, so it is emptied explicitly. The records now
  // belong to the local map and are destroyed when this method returns.
  m_PointerData.clear();
  for (auto& [id, p] : pointers) HandlePointerExitAndEnter(*p, nullptr);
  if (EventSystem* es = eventSystem()) es->SetSelectedGameObject(nullptr, &data);
}

}  // namespace engine::ui
