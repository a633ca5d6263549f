/*
 * Turns pointer input and property changes into a scrollbar value, and shows that value by writing
 * the handle's anchors inside its parent rectangle. Drags and presses beside the handle work out a
 * new value and pass it to Set, which redraws and notifies only if the stepped value differs.
 * UpdateVisuals derives the anchors from value, size and direction. It needs the cached container,
 * so UpdateCachedReferences must run first whenever the handle is replaced.
 */
#include "engine/ui/controls/scrollbar.h"

#include <cmath>

#include "engine/ui/layout/layout_utility.h"
#include "engine/ui/rect_transform_utility.h"

namespace engine::ui {

namespace {
// Clamps, then rounds to the nearest of `steps` evenly spaced values including both ends. With 5
// steps, 0.6 becomes round(2.4) / 4 = 0.5. The test for more than 1 also keeps the divisor from
// being zero.
float Stepped(float v, int steps) {
  v = Mathf::Clamp01(v);
  if (steps > 1) v = std::round(v * static_cast<float>(steps - 1)) / static_cast<float>(steps - 1);
  return v;
}
}  // namespace

float Scrollbar::value() const { return Stepped(m_Value, m_NumberOfSteps); }

void Scrollbar::set_handleRect(RectTransform* r) {
  m_HandleRect = r;
  UpdateCachedReferences();
  UpdateVisuals();
}
void Scrollbar::set_direction(Direction d) {
  m_Direction = d;
  UpdateVisuals();
}
void Scrollbar::set_size(float v) {
  v = Mathf::Clamp01(v);
  // Compared after clamping, so asking for 1.5 when the size is already 1 does nothing.
  if (m_Size == v) return;
  m_Size = v;
  UpdateVisuals();
}
void Scrollbar::set_numberOfSteps(int v) {
  // Both 0 and 1 leave the value continuous, and 11 gives steps of 0.1.
  m_NumberOfSteps = std::clamp(v, 0, 11);
  Set(m_Value, true);
  UpdateVisuals();
}

void Scrollbar::Set(float input, bool sendCallback) {
  float current = value();
  // The raw input is kept even when the method returns on the next line, so small changes add up.
  // With 3 steps, 0.2 still reads as 0, but a further 0.2 makes 0.4, which reads as 0.5.
  m_Value = input;
  if (current == value()) return;
  UpdateVisuals();
  if (sendCallback) m_OnValueChanged.Invoke(value());
}

void Scrollbar::UpdateCachedReferences() {
  RectTransform* h = m_HandleRect.Get();
  // Without a handle the container becomes null too, which makes UpdateVisuals and the drag
  // methods return early.
  m_ContainerRect = h ? AsRect(h->parent()) : nullptr;
}

void Scrollbar::UpdateVisuals() {
  // Cleared before the early return, so a handle that was taken away does not stay registered as
  // driven.
  m_Tracker.Clear();
  RectTransform* handle = m_HandleRect.Get();
  if (!handle || !m_ContainerRect) return;
  m_Tracker.Add(this, handle, DrivenTransformProperties::Anchors);
  // The axis across the bar keeps 0 to 1, so the handle's anchors span the full thickness of the
  // container.
  Vector2 anchorMin{0, 0}, anchorMax{1, 1};
  // The handle can travel only over the part it does not cover. Value 0.5 with size 0.2 gives 0.4,
  // so the anchors are 0.4 and 0.6, and value 1 ends exactly at 0.8 and 1.
  float movement = Mathf::Clamp01(value()) * (1 - m_Size);
  if (reverseValue()) {
    // Measured from the far end. Value 0.25 with size 0.2 moves 0.2, which gives anchors 0.6 and
    // 0.8.
    SetAxis(anchorMin, axis(), 1 - movement - m_Size);
    SetAxis(anchorMax, axis(), 1 - movement);
  } else {
    SetAxis(anchorMin, axis(), movement);
    SetAxis(anchorMax, axis(), movement + m_Size);
  }
  // Pivot, position and size delta are passed back unchanged, so only the anchors move.
  handle->SetLayout(anchorMin, anchorMax, handle->pivot(), handle->anchoredPosition(), handle->sizeDelta());
}

void Scrollbar::OnEnable() {
  Selectable::OnEnable();
  UpdateCachedReferences();
  Set(m_Value, false);
  // Needed although Set can redraw: Set returns early when the stepped value is unchanged, and the
  // handle must still be placed.
  UpdateVisuals();
}

void Scrollbar::OnDisable() {
  m_Tracker.Clear();
  Selectable::OnDisable();
}

void Scrollbar::OnRectTransformDimensionsChange() {
  // An inactive bar can skip this because OnEnable places the handle again.
  if (IsActive()) UpdateVisuals();
}

bool Scrollbar::MayDrag(const PointerEventData& eventData) const {
  return IsActive() && IsInteractable() && eventData.button == InputButton::Left;
}

void Scrollbar::OnBeginDrag(PointerEventData& eventData) {
  if (!MayDrag(eventData) || !m_ContainerRect) return;
  // Zero makes the handle centre on the cursor when a drag starts off the handle. A drag that
  // starts on it stores the distance from its centre instead, so it does not jump.
  m_Offset = {};
  RectTransform* handle = m_HandleRect.Get();
  Vector2 local;
  if (handle &&
      RectTransformUtility::RectangleContainsScreenPoint(handle, eventData.position, eventData.enterEventCamera()) &&
      RectTransformUtility::ScreenPointToLocalPointInRectangle(handle, eventData.position, eventData.pressEventCamera(), local))
    m_Offset = local - handle->rect().center();
}

void Scrollbar::OnDrag(PointerEventData& eventData) {
  if (!MayDrag(eventData) || !m_ContainerRect) return;
  UpdateDrag(eventData);
}

void Scrollbar::UpdateDrag(const PointerEventData& eventData) {
  RectTransform* container = m_ContainerRect.Get();
  RectTransform* handle = m_HandleRect.Get();
  if (!container || !handle) return;
  Vector2 localCursor;
  if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(container, eventData.position, eventData.pressEventCamera(),
                                                                localCursor))
    return;
  Rect cr = container->rect();
  // Gives the wanted handle centre, measured from the container's minimum corner.
  Vector2 handleCenterRelativeToContainerCorner = localCursor - m_Offset - Vector2{cr.x, cr.y};
  Rect hr = handle->rect();
  // Steps back from the centre by half the anchored span, leaving out what sizeDelta adds. In a
  // container 200 wide, a handle 40 wide with zero sizeDelta and its centre at 100 has its corner
  // at 80. With size 0.2 the free length is 160, so the value is 0.5.
  Vector2 handleCorner = handleCenterRelativeToContainerCorner -
                         (Vector2{hr.width, hr.height} - handle->sizeDelta()) * 0.5f;
  float parentSize = RectSize(cr, axis());
  float remainingSize = parentSize * (1 - m_Size);
  // At size 1 the handle fills the bar, and dividing by the free length would be a division by
  // zero.
  if (remainingSize <= 0) return;
  switch (m_Direction) {
    case Direction::LeftToRight: Set(Mathf::Clamp01(handleCorner.x / remainingSize), true); break;
    case Direction::RightToLeft: Set(Mathf::Clamp01(1 - handleCorner.x / remainingSize), true); break;
    case Direction::BottomToTop: Set(Mathf::Clamp01(handleCorner.y / remainingSize), true); break;
    case Direction::TopToBottom: Set(Mathf::Clamp01(1 - handleCorner.y / remainingSize), true); break;
  }
}

void Scrollbar::ClickStep(const PointerEventData& eventData) {
  RectTransform* handle = m_HandleRect.Get();
  // A press on the handle itself changes nothing, so it can start a drag without moving the value
  // first.
  if (!handle || RectTransformUtility::RectangleContainsScreenPoint(handle, eventData.position, eventData.enterEventCamera()))
    return;
  Vector2 local;
  if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(handle, eventData.position, eventData.pressEventCamera(), local))
    return;
  // A press beside the handle moves it one handle length toward the press.
  float axisCoordinate = AxisOf(local, axis());
  float change = axisCoordinate < 0 ? m_Size : -m_Size;
  // Reversed bars flip the sign so the handle still goes toward the press. From 0.5 with size 0.2,
  // a press to the left gives 0.3 for LeftToRight and 0.7 for RightToLeft.
  Set(m_Value + (reverseValue() ? change : -change), true);
}

void Scrollbar::OnPointerDown(PointerEventData& eventData) {
  // Tested before the base call, so presses of other buttons do not reach Selectable from here.
  if (!MayDrag(eventData)) return;
  Selectable::OnPointerDown(eventData);
  ClickStep(eventData);
}

void Scrollbar::OnPointerUp(PointerEventData& eventData) { Selectable::OnPointerUp(eventData); }

}  // namespace engine::ui
