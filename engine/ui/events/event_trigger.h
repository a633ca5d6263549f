// A component that takes every UI event kind and calls the listeners of the
// entries registered for that kind, with the event data. Scripts fill entries
// (or derive, as their per-object listener does, and replace some handlers).
#pragma once
#include <vector>

#include "engine/core/component.h"
#include "engine/ui/events/event_interfaces.h"
#include "engine/ui/events/ui_event.h"

namespace engine::ui {

// Turns every handler interface into a lookup in one list of entries: each override passes its own
// EventTriggerType and the event data to Run, which invokes the callbacks of matching entries.
// Because the class implements all the interfaces, ExecuteEvents sees it as a handler of every
// kind even when triggers is empty. Bubbling therefore stops at its object: a scroll over a child
// with an EventTrigger does not reach a scroll handler on the parent.
class EventTrigger : public Component,
                     public IPointerEnterHandler, public IPointerExitHandler, public IPointerDownHandler,
                     public IPointerUpHandler, public IPointerClickHandler, public IInitializePotentialDragHandler,
                     public IBeginDragHandler, public IDragHandler, public IEndDragHandler, public IDropHandler,
                     public IScrollHandler, public IUpdateSelectedHandler, public ISelectHandler,
                     public IDeselectHandler, public IMoveHandler, public ISubmitHandler, public ICancelHandler {
 public:
  VDX_OBJECT_TYPE(EventTrigger, Component)
  unsigned FrameHooks() const override { return 0; }

  using TriggerEvent = UIEvent<BaseEventData*>;
  struct Entry {
    EventTriggerType eventID = EventTriggerType::PointerClick;
    // Listeners get a BaseEventData pointer whatever the kind; for pointer kinds it points to a
    // PointerEventData and for Move to an AxisEventData.
    TriggerEvent callback;
  };
  // May hold several entries of one kind. Run calls them all in list order, while GetOrAddEntry
  // returns the first.
  std::vector<Entry> triggers;

  // The entry of a kind, added when there is none.
  Entry& GetOrAddEntry(EventTriggerType id);

  // A derived class that overrides one of these handlers bypasses the entries of that kind unless
  // it calls this version or Run itself.
  void OnPointerEnter(PointerEventData& d) override { Run(EventTriggerType::PointerEnter, d); }
  void OnPointerExit(PointerEventData& d) override { Run(EventTriggerType::PointerExit, d); }
  void OnPointerDown(PointerEventData& d) override { Run(EventTriggerType::PointerDown, d); }
  void OnPointerUp(PointerEventData& d) override { Run(EventTriggerType::PointerUp, d); }
  void OnPointerClick(PointerEventData& d) override { Run(EventTriggerType::PointerClick, d); }
  void OnInitializePotentialDrag(PointerEventData& d) override { Run(EventTriggerType::InitializePotentialDrag, d); }
  void OnBeginDrag(PointerEventData& d) override { Run(EventTriggerType::BeginDrag, d); }
  void OnDrag(PointerEventData& d) override { Run(EventTriggerType::Drag, d); }
  void OnEndDrag(PointerEventData& d) override { Run(EventTriggerType::EndDrag, d); }
  void OnDrop(PointerEventData& d) override { Run(EventTriggerType::Drop, d); }
  void OnScroll(PointerEventData& d) override { Run(EventTriggerType::Scroll, d); }
  void OnUpdateSelected(BaseEventData& d) override { Run(EventTriggerType::UpdateSelected, d); }
  void OnSelect(BaseEventData& d) override { Run(EventTriggerType::Select, d); }
  void OnDeselect(BaseEventData& d) override { Run(EventTriggerType::Deselect, d); }
  void OnMove(AxisEventData& d) override { Run(EventTriggerType::Move, d); }
  void OnSubmit(BaseEventData& d) override { Run(EventTriggerType::Submit, d); }
  void OnCancel(BaseEventData& d) override { Run(EventTriggerType::Cancel, d); }

 protected:
  // Rereads the list size on each step, so an entry of the same kind appended by a listener is
  // called in the same pass.
  void Run(EventTriggerType id, BaseEventData& data);
};

}  // namespace engine::ui
