/*
 * Raises the click event for clicks and submits, and times the pressed look after a submit.
 */
#include "engine/ui/controls/button.h"

#include "engine/core/time.h"

namespace engine::ui {

void Button::Press() {
  if (!IsActive() || !IsInteractable()) return;
  m_OnClick.Invoke();
}

void Button::OnPointerClick(PointerEventData& eventData) {
  if (eventData.button != InputButton::Left) return;
  Press();
}

void Button::OnSubmit(BaseEventData&) {
  // A click listener may destroy the button, so it is checked again before its members are used.
  Ref<Component> keep(this);
  Press();
  if (!keep || !IsActive() || !IsInteractable()) return;
  DoStateTransition(SelectionState::Pressed, false);
  // The floor keeps the timer positive when the fade is zero, so Update still restores the normal
  // state.
  submitShowing_ = std::max(m_Colors.fadeDuration, 1e-6f);
}

void Button::Update() {
  if (submitShowing_ <= 0) return;
  submitShowing_ -= Time::unscaledDeltaTime();
  if (submitShowing_ <= 0) DoStateTransition(currentSelectionState(), false);
}

}  // namespace engine::ui
