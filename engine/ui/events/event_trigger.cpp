/*
 * Stores listeners in entries by event kind and calls those that match an incoming event.
 */
#include "engine/ui/events/event_trigger.h"

namespace engine::ui {

EventTrigger::Entry& EventTrigger::GetOrAddEntry(EventTriggerType id) {
  for (auto& e : triggers)
    if (e.eventID == id) return e;
  triggers.push_back(Entry{id, {}});
  // This reference is good only until triggers grows again, since that can move the entries.
  return triggers.back();
}

void EventTrigger::Run(EventTriggerType id, BaseEventData& data) {
  // By index: a listener may add entries.
  for (size_t i = 0; i < triggers.size(); ++i)
    if (triggers[i].eventID == id) {
      // The copy keeps the running callback alive if a listener grows triggers and its storage
      // moves.
      TriggerEvent ev = triggers[i].callback;
      ev.Invoke(&data);
    }
}

}  // namespace engine::ui
