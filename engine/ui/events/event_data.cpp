/*
 * Resolves the weak references in event records and passes selection requests on to the event
 * system. The code sits here because the header only forward-declares EventSystem and
 * BaseRaycaster.
 */
#include "engine/ui/events/event_data.h"

#include "engine/ui/events/base_raycaster.h"
#include "engine/ui/events/event_system.h"

namespace engine::ui {

bool RaycastResult::isValid() const { return module() != nullptr && gameObject() != nullptr; }
BaseRaycaster* RaycastResult::module() const { return module_.Get(); }
void RaycastResult::set_module(BaseRaycaster* m) { module_ = m; }

GameObject* BaseEventData::selectedObject() const {
  return eventSystem_ ? eventSystem_->currentSelectedGameObject() : nullptr;
}
// Passes this record along, so the deselect and select handlers receive it as their event data;
// without an event system nothing happens.
void BaseEventData::set_selectedObject(GameObject* go) {
  if (eventSystem_) eventSystem_->SetSelectedGameObject(go, this);
}

void PointerEventData::set_pointerPress(GameObject* go) {
  // Setting the same object again must not overwrite lastPress_. With A pressed, setting B leaves
  // lastPress_ at A, and setting B once more still leaves it at A.
  if (pointerPress_.Get() == go) return;
  lastPress_ = pointerPress_;
  pointerPress_ = go;
}

std::vector<GameObject*> PointerEventData::hovered() const {
  std::vector<GameObject*> out;
  // Destroyed objects are skipped in the result but stay in hovered_, so positions in the two
  // lists can differ.
  for (auto& r : hovered_)
    if (GameObject* go = r.Get()) out.push_back(go);
  return out;
}

render::Camera* PointerEventData::enterEventCamera() const {
  BaseRaycaster* m = pointerCurrentRaycast.module();
  return m ? m->eventCamera() : nullptr;
}
render::Camera* PointerEventData::pressEventCamera() const {
  BaseRaycaster* m = pointerPressRaycast.module();
  return m ? m->eventCamera() : nullptr;
}

}  // namespace engine::ui
