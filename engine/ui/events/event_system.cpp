/*
 * Runs the input pass of the current event system, tracks the selected object and orders raycast
 * hits. EventSystemRunner holds the enabled systems of a player, and its EarlyUpdate picks the
 * current one and calls Process, which first settles the input module and then runs it. RaycastAll
 * gathers hits from the enabled raycasters and sorts them with RaycastComparer. Selection changes
 * go through SetSelectedGameObject, which guards against nested calls with selecting_.
 */
#include "engine/ui/events/event_system.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/render/camera.h"
#include "engine/render/renderers.h"
#include "engine/ui/events/base_raycaster.h"
#include "engine/ui/events/execute_events.h"
#include "engine/ui/events/input_module.h"

namespace engine::ui {

namespace {
// Null when no player is running. With create false a missing runner stays missing, so lookups and
// teardown do not bring one into being.
EventSystemRunner* Runner(bool create) {
  Player* p = Player::Current();
  if (!p) return nullptr;
  return create ? &p->GetSystem<EventSystemRunner>() : p->FindSystem<EventSystemRunner>();
}
}  // namespace

EventSystem::EventSystem() = default;
EventSystem::~EventSystem() = default;

EventSystem* EventSystem::current() {
  EventSystemRunner* r = Runner(false);
  if (!r) return nullptr;
  // Searched from the back because the latest system is last; destroyed or inactive ones are
  // passed over, and an earlier one takes over.
  for (auto it = r->systems.rbegin(); it != r->systems.rend(); ++it)
    if (EventSystem* s = it->Get(); s && s->isActiveAndEnabled()) return s;
  return nullptr;
}

void EventSystem::set_current(EventSystem* system) {
  EventSystemRunner* r = Runner(true);
  if (!r || !system) return;
  auto& v = r->systems;
  // Drops dead references and the system's old place before appending it, so it appears once and
  // last: with A, B in the list, making A current gives B, A.
  v.erase(std::remove_if(v.begin(), v.end(), [&](const Ref<EventSystem>& s) { return !s || s.Get() == system; }),
          v.end());
  v.emplace_back(system);
}

void EventSystem::OnEnable() { set_current(this); }

void EventSystem::OnDisable() {
  if (BaseInputModule* m = currentInputModule()) m->DeactivateModule();
  module_.Reset();
  if (EventSystemRunner* r = Runner(false)) {
    auto& v = r->systems;
    v.erase(std::remove_if(v.begin(), v.end(), [&](const Ref<EventSystem>& s) { return !s || s.Get() == this; }),
            v.end());
  }
}

// A selection made before Start is kept; the first selected object only fills an empty one.
void EventSystem::Start() {
  if (firstSelectedGameObject() && !currentSelectedGameObject()) SetSelectedGameObject(firstSelectedGameObject());
}

void EventSystem::SetSelectedGameObject(GameObject* selected, BaseEventData* pointer) {
  // A handler that selects from inside OnSelect or OnDeselect would nest these notifications, so
  // the inner call is logged and dropped, and the outer one completes.
  if (selecting_) {
    Debug::LogError("Attempting to select " + (selected ? selected->name() : std::string("null")) +
                    " while already selecting an object.");
    return;
  }
  // Turns a destroyed object into plain null, so that selecting it clears the selection.
  if (IsNull(selected)) selected = nullptr;
  if (selected == currentSelectedGameObject()) return;
  selecting_ = true;
  // Stands in when the caller passes no event data, so handlers always get a valid reference. It
  // lives only for this call.
  BaseEventData local(this);
  BaseEventData& data = pointer ? *pointer : local;
  ExecuteEvents::Execute<IDeselectHandler>(currentSelectedGameObject(), data, &ExecuteEvents::deselectHandler);
  // Set between the two events: during OnDeselect the system still reports the old object as
  // selected, and during OnSelect the new one.
  selected_ = selected;
  ExecuteEvents::Execute<ISelectHandler>(currentSelectedGameObject(), data, &ExecuteEvents::selectHandler);
  selecting_ = false;
}

BaseInputModule* EventSystem::currentInputModule() const {
  // The header only forward-declares BaseInputModule, so the reference is held as a Component and
  // cast back here. UpdateModules stores nothing but input modules in it, which keeps the cast
  // valid.
  auto* m = static_cast<BaseInputModule*>(module_.Get());
  return m && m->isActiveAndEnabled() ? m : nullptr;
}

// Takes the first module on this object, in component order, that wants to be active. The old one
// is deactivated before the new one is activated, and nothing is called when the choice is
// unchanged.
void EventSystem::UpdateModules() {
  BaseInputModule* chosen = nullptr;
  if (GameObject* go = gameObject())
    for (BaseInputModule* m : go->GetComponents<BaseInputModule>())
      if (m->ShouldActivateModule()) {
        chosen = m;
        break;
      }
  // Reads module_ directly, because currentInputModule returns null for a disabled module and the
  // old one would then miss its DeactivateModule call.
  BaseInputModule* old = static_cast<BaseInputModule*>(module_.Get());
  if (old == chosen) return;
  if (old) old->DeactivateModule();
  module_ = chosen;
  if (chosen) chosen->ActivateModule();
}

bool EventSystem::RaycastComparer(const RaycastResult& lhs, const RaycastResult& rhs) {
  // Returns whether lhs comes before (is in front of) rhs.
  BaseRaycaster* lm = lhs.module();
  BaseRaycaster* rm = rhs.module();
  if (lm != rm) {
    render::Camera* lc = lm ? lm->eventCamera() : nullptr;
    render::Camera* rc = rm ? rm->eventCamera() : nullptr;
    // Between different raycasters the camera with the higher depth is in front, but only when
    // both have a camera; otherwise the priorities decide, higher first.
    if (lc && rc && lc->depth != rc->depth) return lc->depth > rc->depth;
    int lp = lm ? lm->sortOrderPriority() : 0, rp = rm ? rm->sortOrderPriority() : 0;
    if (lp != rp) return lp > rp;
    lp = lm ? lm->renderOrderPriority() : 0;
    rp = rm ? rm->renderOrderPriority() : 0;
    if (lp != rp) return lp > rp;
  }
  if (lhs.sortingLayer != rhs.sortingLayer) {
    // Results carry layer ids; the layers' place in the list is what orders them.
    int lv = render::SortingLayer::GetLayerValueFromID(lhs.sortingLayer);
    int rv = render::SortingLayer::GetLayerValueFromID(rhs.sortingLayer);
    if (lv != rv) return lv > rv;
  }
  if (lhs.sortingOrder != rhs.sortingOrder) return lhs.sortingOrder > rhs.sortingOrder;
  // Depths are compared only within one raycaster. There, depth 5 comes before depth 3 even when
  // it is farther away; across raycasters distance decides next.
  if (lhs.depth != rhs.depth && lm == rm) return lhs.depth > rhs.depth;
  if (lhs.distance != rhs.distance) return lhs.distance < rhs.distance;
  return lhs.index < rhs.index;
}

void EventSystem::RaycastAll(const PointerEventData& eventData, std::vector<RaycastResult>& raycastResults) {
  raycastResults.clear();
  // Copied: a raycaster may be disabled by what it touches.
  std::vector<Ref<Component>> modules;
  for (BaseRaycaster* r : BaseRaycaster::All()) modules.emplace_back(r);
  for (auto& ref : modules) {
    auto* r = static_cast<BaseRaycaster*>(ref.Get());
    // Checked right before each call, since an earlier raycaster in this loop may have disabled or
    // destroyed this one.
    if (!r || !r->isActiveAndEnabled()) continue;
    r->Raycast(eventData, raycastResults);
  }
  // A stable sort keeps full ties in the order their raycasters were enabled.
  std::stable_sort(raycastResults.begin(), raycastResults.end(), &RaycastComparer);
}

bool EventSystem::IsPointerOverGameObject(int pointerId) const {
  BaseInputModule* m = currentInputModule();
  return m && m->IsPointerOverGameObject(pointerId);
}

void EventSystem::Process() {
  UpdateModules();
  // Asked for again after UpdateModules, as activating a module may have changed its state; with
  // no active module the frame's input pass does nothing.
  if (BaseInputModule* m = currentInputModule()) m->Process();
}

void EventSystemRunner::EarlyUpdate() {
  if (EventSystem* s = EventSystem::current()) {
    Ref<Component> keep(s);
    s->Process();
  }
}

}  // namespace engine::ui
