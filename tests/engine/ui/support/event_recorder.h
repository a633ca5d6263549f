// Test helpers for UI events: a raycaster that hits objects by screen
// rectangle (for delivery tests that do not need a canvas), and a component
// that writes every event it gets into a journal as "object:Kind".
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/ui/events/base_raycaster.h"
#include "engine/ui/events/event_interfaces.h"

namespace uitest {

using namespace engine;
using namespace engine::ui;

// Reports every target under the pointer, in list order and without sorting by depth. Ordering the
// hits is left to the caller.
class RectRaycaster : public BaseRaycaster {
 public:
  struct Target {
    Ref<GameObject> go;
    // Must be in the same space as the pointer position, since the two are compared directly.
    Rect rect;
    int depth;
  };
  std::vector<Target> targets;
  render::Camera* camera = nullptr;
  void Raycast(const PointerEventData& data, std::vector<RaycastResult>& out) override {
    for (auto& t : targets) {
      // The empty-reference test comes first because the next one dereferences the object. Targets
      // that are gone or inactive are skipped, not removed.
      if (!t.go || !t.go->activeInHierarchy() || !t.rect.Contains(data.position)) continue;
      RaycastResult r;
      r.set_gameObject(t.go.Get());
      r.set_module(this);
      r.depth = t.depth;
      r.screenPosition = data.position;
      // Taken from the shared output list, so numbering continues after hits already there: with
      // two present, the next gets index 2.
      r.index = static_cast<float>(out.size());
      out.push_back(r);
    }
  }
  render::Camera* eventCamera() const override { return camera; }
};

// One list for the whole program, shared by all recorders so that order across objects is kept. It
// outlives a single test, so clear it through the reference before relying on its contents.
inline std::vector<std::string>& Journal() {
  static std::vector<std::string> j;
  return j;
}

// Pointer events go through Keep, which also stores their data; the others only add a journal
// entry and leave the stored data as it was.
class EventRecorder : public Component,
                      public IPointerEnterHandler, public IPointerExitHandler, public IPointerDownHandler,
                      public IPointerUpHandler, public IPointerClickHandler, public IInitializePotentialDragHandler,
                      public IBeginDragHandler, public IDragHandler, public IEndDragHandler, public IDropHandler,
                      public IScrollHandler, public ISelectHandler, public IDeselectHandler,
                      public IMoveHandler, public ISubmitHandler, public ICancelHandler {
 public:
  unsigned FrameHooks() const override { return 0; }
  PointerEventData last;  // copy of the last pointer data
  bool hasLast = false;
  std::function<void(const std::string&)> onEvent;

  void Note(const std::string& kind) {
    Journal().push_back(gameObject()->name() + ":" + kind);
    // Runs after the entry is written, so a callback that reads the journal finds its own event
    // there.
    if (onEvent) onEvent(kind);
  }
  void Keep(PointerEventData& d, const std::string& kind) {
    // Stored before Note so that the callback already sees this event's data. Being a copy, it
    // does not follow later changes to the event.
    last = d;
    hasLast = true;
    Note(kind);
  }
  void OnPointerEnter(PointerEventData& d) override { Keep(d, "Enter"); }
  void OnPointerExit(PointerEventData& d) override { Keep(d, "Exit"); }
  void OnPointerDown(PointerEventData& d) override { Keep(d, "Down"); }
  void OnPointerUp(PointerEventData& d) override { Keep(d, "Up"); }
  void OnPointerClick(PointerEventData& d) override { Keep(d, "Click"); }
  void OnInitializePotentialDrag(PointerEventData& d) override { Keep(d, "InitDrag"); }
  void OnBeginDrag(PointerEventData& d) override { Keep(d, "BeginDrag"); }
  void OnDrag(PointerEventData& d) override { Keep(d, "Drag"); }
  void OnEndDrag(PointerEventData& d) override { Keep(d, "EndDrag"); }
  void OnDrop(PointerEventData& d) override { Keep(d, "Drop"); }
  void OnScroll(PointerEventData& d) override { Keep(d, "Scroll"); }
  void OnSelect(BaseEventData&) override { Note("Select"); }
  void OnDeselect(BaseEventData&) override { Note("Deselect"); }
  // The direction's name is joined to "Move" without a separator, so each direction is its own
  // kind in the journal.
  void OnMove(AxisEventData& d) override { Note(std::string("Move") + engine::NameOf(d.moveDir)); }
  void OnSubmit(BaseEventData&) override { Note("Submit"); }
  void OnCancel(BaseEventData&) override { Note("Cancel"); }
};

// Only takes clicks, so that press and drag bubble past it.
class ClickOnly : public Component, public IPointerClickHandler {
 public:
  unsigned FrameHooks() const override { return 0; }
  int clicks = 0;
  void OnPointerClick(PointerEventData&) override {
    ++clicks;
    // Same format as the recorder's entries, so clicks on both kinds of component can be compared
    // in one sequence.
    Journal().push_back(gameObject()->name() + ":Click");
  }
};

}  // namespace uitest
