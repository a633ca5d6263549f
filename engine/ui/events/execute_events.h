// Delivery of one event kind to an object's handlers, and bubbling: the event
// goes to the nearest object, from the target up through its parents, that has
// a live, enabled handler of that kind. Destroyed or inactive objects and
// disabled components never receive an event; a handler that destroys objects
// while the event runs does not disturb the delivery.
#pragma once
#include <vector>

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/ui/events/event_interfaces.h"

namespace engine::ui::ExecuteEvents {

template <class H>
using EventFunction = void (*)(H* handler, BaseEventData& data);

// The functions that call each kind's method with its data type.
inline void pointerEnterHandler(IPointerEnterHandler* h, BaseEventData& d) { h->OnPointerEnter(static_cast<PointerEventData&>(d)); }
inline void pointerExitHandler(IPointerExitHandler* h, BaseEventData& d) { h->OnPointerExit(static_cast<PointerEventData&>(d)); }
inline void pointerDownHandler(IPointerDownHandler* h, BaseEventData& d) { h->OnPointerDown(static_cast<PointerEventData&>(d)); }
inline void pointerUpHandler(IPointerUpHandler* h, BaseEventData& d) { h->OnPointerUp(static_cast<PointerEventData&>(d)); }
inline void pointerClickHandler(IPointerClickHandler* h, BaseEventData& d) { h->OnPointerClick(static_cast<PointerEventData&>(d)); }
inline void initializePotentialDrag(IInitializePotentialDragHandler* h, BaseEventData& d) {
  h->OnInitializePotentialDrag(static_cast<PointerEventData&>(d));
}
inline void beginDragHandler(IBeginDragHandler* h, BaseEventData& d) { h->OnBeginDrag(static_cast<PointerEventData&>(d)); }
inline void dragHandler(IDragHandler* h, BaseEventData& d) { h->OnDrag(static_cast<PointerEventData&>(d)); }
inline void endDragHandler(IEndDragHandler* h, BaseEventData& d) { h->OnEndDrag(static_cast<PointerEventData&>(d)); }
inline void dropHandler(IDropHandler* h, BaseEventData& d) { h->OnDrop(static_cast<PointerEventData&>(d)); }
inline void scrollHandler(IScrollHandler* h, BaseEventData& d) { h->OnScroll(static_cast<PointerEventData&>(d)); }
inline void updateSelectedHandler(IUpdateSelectedHandler* h, BaseEventData& d) { h->OnUpdateSelected(d); }
inline void selectHandler(ISelectHandler* h, BaseEventData& d) { h->OnSelect(d); }
inline void deselectHandler(IDeselectHandler* h, BaseEventData& d) { h->OnDeselect(d); }
inline void moveHandler(IMoveHandler* h, BaseEventData& d) { h->OnMove(static_cast<AxisEventData&>(d)); }
inline void submitHandler(ISubmitHandler* h, BaseEventData& d) { h->OnSubmit(d); }
inline void cancelHandler(ICancelHandler* h, BaseEventData& d) { h->OnCancel(d); }

// Whether a component may take events now.
inline bool Receives(const Component* c) { return c && !c->IsDestroyed() && c->isActiveAndEnabled(); }

template <class H>
std::vector<Ref<Component>> Handlers(GameObject* go) {
  std::vector<Ref<Component>> out;
  if (IsNull(go) || !go->activeInHierarchy()) return out;
  for (auto& c : go->components())
    if (dynamic_cast<H*>(c.get()) && Receives(c.get())) out.emplace_back(c);
  return out;
}

template <class H>
bool CanHandleEvent(GameObject* go) {
  if (IsNull(go) || !go->activeInHierarchy()) return false;
  for (auto& c : go->components())
    if (dynamic_cast<H*>(c.get()) && Receives(c.get())) return true;
  return false;
}

// Calls every handler of kind H on `target`; true when there was one.
template <class H>
bool Execute(GameObject* target, BaseEventData& data, EventFunction<H> fn) {
  auto handlers = Handlers<H>(target);
  for (auto& ref : handlers) {
    Component* c = ref.Get();  // an earlier handler may have destroyed it
    if (!Receives(c)) continue;
    if (auto* h = dynamic_cast<H*>(c)) fn(h, data);
  }
  return !handlers.empty();
}

// The nearest object from `root` up through its parents that handles H.
template <class H>
GameObject* GetEventHandler(GameObject* root) {
  if (IsNull(root)) return nullptr;
  for (Transform* t = root->transform(); t; t = t->parent())
    if (CanHandleEvent<H>(t->gameObject())) return t->gameObject();
  return nullptr;
}

// Delivers to the nearest handling object (bubbling); returns it, or null.
template <class H>
GameObject* ExecuteHierarchy(GameObject* root, BaseEventData& data, EventFunction<H> fn) {
  GameObject* go = GetEventHandler<H>(root);
  if (!go) return nullptr;
  Ref<GameObject> keep(go);
  Execute<H>(go, data, fn);
  return keep.Get();
}

}  // namespace engine::ui::ExecuteEvents
