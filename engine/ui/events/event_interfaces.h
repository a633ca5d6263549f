// The UI event handler kinds. A component takes an event kind by deriving from
// its interface; the event system finds handlers by these types.
#pragma once
#include "engine/ui/events/event_data.h"

namespace engine::ui {

// Gives each UI event kind its own abstract interface with one method, and a number for the kinds
// that event triggers store. ExecuteEvents finds a component's handlers by dynamic_cast to these
// interfaces, so deriving from one is all the subscription a component needs. EventTrigger maps
// each interface method to its EventTriggerType, so a new kind needs an interface, an enum value
// with its name, a function in ExecuteEvents and an override in EventTrigger.
class IEventSystemHandler {
 public:
  virtual ~IEventSystemHandler() = default;
};

// The base is virtual so that a component with several interfaces has a single IEventSystemHandler
// part, and converting to that type stays unambiguous.
#define VDX_UI_HANDLER(Iface, Method, Data)          \
  class Iface : public virtual IEventSystemHandler { \
   public:                                           \
    virtual void Method(Data& eventData) = 0;        \
  };

// The third argument must match the cast in the ExecuteEvents function of the same kind: that
// function receives a BaseEventData and static_casts it to this type unchecked.
VDX_UI_HANDLER(IPointerEnterHandler, OnPointerEnter, PointerEventData)
VDX_UI_HANDLER(IPointerExitHandler, OnPointerExit, PointerEventData)
VDX_UI_HANDLER(IPointerDownHandler, OnPointerDown, PointerEventData)
VDX_UI_HANDLER(IPointerUpHandler, OnPointerUp, PointerEventData)
VDX_UI_HANDLER(IPointerClickHandler, OnPointerClick, PointerEventData)
VDX_UI_HANDLER(IInitializePotentialDragHandler, OnInitializePotentialDrag, PointerEventData)
VDX_UI_HANDLER(IBeginDragHandler, OnBeginDrag, PointerEventData)
VDX_UI_HANDLER(IDragHandler, OnDrag, PointerEventData)
VDX_UI_HANDLER(IEndDragHandler, OnEndDrag, PointerEventData)
VDX_UI_HANDLER(IDropHandler, OnDrop, PointerEventData)
VDX_UI_HANDLER(IScrollHandler, OnScroll, PointerEventData)
VDX_UI_HANDLER(IUpdateSelectedHandler, OnUpdateSelected, BaseEventData)
VDX_UI_HANDLER(ISelectHandler, OnSelect, BaseEventData)
VDX_UI_HANDLER(IDeselectHandler, OnDeselect, BaseEventData)
VDX_UI_HANDLER(IMoveHandler, OnMove, AxisEventData)
VDX_UI_HANDLER(ISubmitHandler, OnSubmit, BaseEventData)
VDX_UI_HANDLER(ICancelHandler, OnCancel, BaseEventData)

#undef VDX_UI_HANDLER

// The event kinds by number, as event triggers store them.
enum class EventTriggerType : int {
  // Stored entries hold these numbers, so existing values must not be changed or reused. They do
  // not follow the order of the interfaces above: Drag is 5 but BeginDrag is 13.
  PointerEnter = 0, PointerExit = 1, PointerDown = 2, PointerUp = 3, PointerClick = 4, Drag = 5, Drop = 6,
  Scroll = 7, UpdateSelected = 8, Select = 9, Deselect = 10, Move = 11, InitializePotentialDrag = 12,
  BeginDrag = 13, EndDrag = 14, Submit = 15, Cancel = 16,
};
// Pairs each value with its name; a value added to the enum needs a pair here too.
constexpr auto EnumNames(EventTriggerType) {
  using enum EventTriggerType;
  return MakeEnumNames<EventTriggerType>(
      {{"PointerEnter", PointerEnter}, {"PointerExit", PointerExit}, {"PointerDown", PointerDown},
       {"PointerUp", PointerUp}, {"PointerClick", PointerClick}, {"Drag", Drag}, {"Drop", Drop}, {"Scroll", Scroll},
       {"UpdateSelected", UpdateSelected}, {"Select", Select}, {"Deselect", Deselect}, {"Move", Move},
       {"InitializePotentialDrag", InitializePotentialDrag}, {"BeginDrag", BeginDrag}, {"EndDrag", EndDrag},
       {"Submit", Submit}, {"Cancel", Cancel}});
}

}  // namespace engine::ui
