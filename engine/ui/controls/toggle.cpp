/*
 * Flips an on/off value and keeps the toggles of a group consistent. A click or submit reaches
 * Set, which consults the group; the group answers by calling Set on the other members, so the two
 * classes call each other and rely on the new value being stored first. Toggles are registered
 * while enabled, and NotifyToggleOn accepts only a registered one.
 */
#include "engine/ui/controls/toggle.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/ui/graphic.h"

namespace engine::ui {

ToggleGroup* Toggle::group() const { return m_Group.Get(); }
void Toggle::set_group(ToggleGroup* g) {
  SetToggleGroup(g, true);
  PlayEffect(true);
}
Graphic* Toggle::graphic() const { return m_Graphic.Get(); }
void Toggle::set_graphic(Graphic* g) {
  m_Graphic = g;
  PlayEffect(true);
}

void Toggle::OnEnable() {
  Selectable::OnEnable();
  SetToggleGroup(m_Group.Get(), false);
  PlayEffect(true);
}

void Toggle::OnDisable() {
  // Leaves the group's list but keeps m_Group, so OnEnable can join the same group again.
  SetToggleGroup(nullptr, false);
  Selectable::OnDisable();
}

void Toggle::SetToggleGroup(ToggleGroup* newGroup, bool setMemberValue) {
  if (ToggleGroup* old = m_Group.Get()) old->UnregisterToggle(this);
  if (setMemberValue) m_Group = newGroup;
  // Registration comes first, since NotifyToggleOn logs an error and stops for a toggle that is
  // not listed.
  if (newGroup && IsActive()) newGroup->RegisterToggle(this);
  if (newGroup && m_IsOn && IsActive()) newGroup->NotifyToggleOn(this);
}

void Toggle::Set(bool value, bool sendCallback) {
  if (m_IsOn == value) return;
  // Stored before the group is asked. When B replaces A, B is already on as A's Set(false) runs,
  // so AnyTogglesOn is true and A may go off.
  m_IsOn = value;
  ToggleGroup* g = m_Group.Get();
  if (g && g->isActiveAndEnabled() && IsActive()) {
    // The last toggle of a group that may not be empty stays on.
    if (m_IsOn || (!g->AnyTogglesOn() && !g->allowSwitchOff())) {
      m_IsOn = true;
      g->NotifyToggleOn(this, sendCallback);
    }
  }
  PlayEffect(toggleTransition == ToggleTransition::None);
  // Passes m_IsOn instead of value, because the group rule above may have put it back to true.
  if (sendCallback) onValueChanged.Invoke(m_IsOn);
}

void Toggle::PlayEffect(bool instant) {
  Graphic* g = m_Graphic.Get();
  if (!g) return;
  g->CrossFadeAlpha(m_IsOn ? 1.0f : 0.0f, instant ? 0.0f : 0.1f, true);
}

void Toggle::InternalToggle() {
  if (!IsActive() || !IsInteractable()) return;
  set_isOn(!m_IsOn);
}

void Toggle::OnPointerClick(PointerEventData& eventData) {
  if (eventData.button != InputButton::Left) return;
  InternalToggle();
}

void Toggle::OnSubmit(BaseEventData&) { InternalToggle(); }

// ---- ToggleGroup ----

std::vector<Toggle*> ToggleGroup::toggles() const {
  // A snapshot without expired references, so m_Toggles may change in a callback while a caller
  // loops over the result.
  std::vector<Toggle*> out;
  for (auto& t : m_Toggles)
    if (Toggle* p = t.Get()) out.push_back(p);
  return out;
}

void ToggleGroup::NotifyToggleOn(Toggle* toggle, bool sendCallback) {
  if (std::none_of(m_Toggles.begin(), m_Toggles.end(), [&](const Ref<Toggle>& t) { return t.Get() == toggle; })) {
    Debug::LogError("Toggle " + (toggle ? toggle->name() : std::string("null")) + " is not part of ToggleGroup " + name());
    return;
  }
  for (Toggle* t : toggles()) {
    if (t == toggle) continue;
    if (sendCallback) t->set_isOn(false);
    else t->SetIsOnWithoutNotify(false);
  }
}

void ToggleGroup::RegisterToggle(Toggle* toggle) {
  if (!toggle) return;
  for (auto& t : m_Toggles)
    if (t.Get() == toggle) return;
  m_Toggles.emplace_back(toggle);
}

void ToggleGroup::UnregisterToggle(Toggle* toggle) {
  m_Toggles.erase(std::remove_if(m_Toggles.begin(), m_Toggles.end(),
                                 [&](const Ref<Toggle>& t) { return !t || t.Get() == toggle; }),
                  m_Toggles.end());
}

bool ToggleGroup::AnyTogglesOn() const {
  for (Toggle* t : toggles())
    if (t->isOn()) return true;
  return false;
}

std::vector<Toggle*> ToggleGroup::ActiveToggles() const {
  std::vector<Toggle*> out;
  for (Toggle* t : toggles())
    if (t->isOn()) out.push_back(t);
  return out;
}

Toggle* ToggleGroup::GetFirstActiveToggle() const {
  auto on = ActiveToggles();
  return on.empty() ? nullptr : on.front();
}

void ToggleGroup::SetAllTogglesOff(bool sendCallback) {
  bool old = m_AllowSwitchOff;
  // Without this, Set would turn the last toggle straight back on.
  m_AllowSwitchOff = true;
  for (Toggle* t : toggles()) {
    if (sendCallback) t->set_isOn(false);
    else t->SetIsOnWithoutNotify(false);
  }
  m_AllowSwitchOff = old;
}

void ToggleGroup::EnsureValidState() {
  auto all = toggles();
  if (!m_AllowSwitchOff && !AnyTogglesOn() && !all.empty()) {
    // set_isOn notifies the group only if both group and toggle are active, so the call below
    // covers the other cases.
    all.front()->set_isOn(true);
    NotifyToggleOn(all.front());
  }
  auto on = ActiveToggles();
  // With A, B and C all on, A stays on as the first registered, and the others are switched off
  // with callbacks.
  if (on.size() > 1) NotifyToggleOn(GetFirstActiveToggle());
}

}  // namespace engine::ui
