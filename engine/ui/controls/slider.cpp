/*
 * Keeps a number within its range and mirrors it in the anchors of the fill and handle. Changes
 * from code and from the pointer meet in Set, which clamps, stores, redraws and then notifies. For
 * a drag, UpdateDrag turns the screen position into a fraction of the container, and
 * set_normalizedValue turns that into a value. The cached containers must be refreshed before
 * UpdateVisuals, which skips a part whose container is missing.
 */
#include "engine/ui/controls/slider.h"

#include <cmath>

#include "engine/ui/layout/layout_utility.h"
#include "engine/ui/rect_transform_utility.h"

namespace engine::ui {

void Slider::set_fillRect(RectTransform* r) {
  m_FillRect = r;
  UpdateCachedReferences();
  UpdateVisuals();
}
void Slider::set_handleRect(RectTransform* r) {
  m_HandleRect = r;
  UpdateCachedReferences();
  UpdateVisuals();
}
void Slider::set_direction(Direction d) {
  m_Direction = d;
  UpdateVisuals();
}
void Slider::set_minValue(float v) {
  m_MinValue = v;
  Set(m_Value, true);
  UpdateVisuals();
}
void Slider::set_maxValue(float v) {
  m_MaxValue = v;
  Set(m_Value, true);
  // Needed even if Set changes nothing, because the fraction moves with the range: value 0.5 in
  // 0..1 sits at 0.5, but at 0.25 once the maximum is 2.
  UpdateVisuals();
}
void Slider::set_wholeNumbers(bool v) {
  m_WholeNumbers = v;
  Set(m_Value, true);
  UpdateVisuals();
}

float Slider::ClampValue(float input) const {
  // The ends may be given in reverse, and std::clamp requires lo <= hi.
  float lo = std::min(m_MinValue, m_MaxValue), hi = std::max(m_MinValue, m_MaxValue);
  float v = std::clamp(input, lo, hi);
  if (m_WholeNumbers) v = std::round(v);
  return v;
}

float Slider::value() const { return m_WholeNumbers ? std::round(m_Value) : m_Value; }

float Slider::normalizedValue() const {
  // Equal ends would divide by zero. Reversed ends work: from 10 to 0, value 7.5 gives -2.5 / -10
  // = 0.25.
  if (Mathf::Approximately(m_MinValue, m_MaxValue)) return 0;
  return Mathf::Clamp01((value() - m_MinValue) / (m_MaxValue - m_MinValue));
}

void Slider::Set(float input, bool sendCallback) {
  float v = ClampValue(input);
  if (m_Value == v) return;
  m_Value = v;
  // Redrawn before the callback, so listeners see a slider that already matches the new value.
  UpdateVisuals();
  if (sendCallback) m_OnValueChanged.Invoke(v);
}

void Slider::UpdateCachedReferences() {
  m_FillContainerRect = m_FillRect ? AsRect(m_FillRect->parent()) : nullptr;
  m_HandleContainerRect = m_HandleRect ? AsRect(m_HandleRect->parent()) : nullptr;
}

void Slider::UpdateVisuals() {
  m_Tracker.Clear();
  float n = normalizedValue();
  if (RectTransform* fill = m_FillRect.Get(); fill && m_FillContainerRect) {
    m_Tracker.Add(this, fill, DrivenTransformProperties::Anchors);
    Vector2 anchorMin{0, 0}, anchorMax{1, 1};
    // A reversed fill grows from the far end: at n = 0.25 it spans 0.75 to 1 along the axis.
    if (reverseValue()) SetAxis(anchorMin, axis(), 1 - n);
    else SetAxis(anchorMax, axis(), n);
    fill->SetLayout(anchorMin, anchorMax, fill->pivot(), fill->anchoredPosition(), fill->sizeDelta());
  }
  if (RectTransform* handle = m_HandleRect.Get(); handle && m_HandleContainerRect) {
    m_Tracker.Add(this, handle, DrivenTransformProperties::Anchors);
    Vector2 anchorMin{0, 0}, anchorMax{1, 1};
    float at = reverseValue() ? 1 - n : n;
    SetAxis(anchorMin, axis(), at);
    SetAxis(anchorMax, axis(), at);
    handle->SetLayout(anchorMin, anchorMax, handle->pivot(), handle->anchoredPosition(), handle->sizeDelta());
  }
}

void Slider::OnEnable() {
  Selectable::OnEnable();
  UpdateCachedReferences();
  // Brings a stored value into range without raising the callback. Set returns early if nothing
  // changed, hence the separate redraw.
  Set(m_Value, false);
  UpdateVisuals();
}

void Slider::OnDisable() {
  m_Tracker.Clear();
  Selectable::OnDisable();
}

void Slider::OnRectTransformDimensionsChange() {
  if (IsActive()) UpdateVisuals();
}

bool Slider::MayDrag(const PointerEventData& eventData) const {
  return IsActive() && IsInteractable() && eventData.button == InputButton::Left;
}

void Slider::UpdateDrag(const PointerEventData& eventData, render::Camera* cam) {
  RectTransform* clickRect = m_HandleContainerRect ? m_HandleContainerRect.Get() : m_FillContainerRect.Get();
  if (!clickRect) return;
  Rect r = clickRect->rect();
  if (RectSize(r, axis()) <= 0) return;
  Vector2 localCursor;
  if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(clickRect, eventData.position, cam, localCursor)) return;
  // Moves the origin from the pivot to the rect's minimum corner: with x = -100, width 200, no
  // offset and the cursor at 50, the fraction is 150 / 200 = 0.75.
  localCursor -= Vector2{r.x, r.y};
  float val = Mathf::Clamp01(AxisOf(localCursor - m_Offset, axis()) / RectSize(r, axis()));
  set_normalizedValue(reverseValue() ? 1 - val : val);
}

void Slider::OnPointerDown(PointerEventData& eventData) {
  if (!MayDrag(eventData)) return;
  Selectable::OnPointerDown(eventData);
  // Cleared on each press, so a press on the track does not inherit the offset of an earlier grab.
  m_Offset = {};
  RectTransform* handle = m_HandleRect.Get();
  Vector2 local;
  if (m_HandleContainerRect && handle &&
      RectTransformUtility::RectangleContainsScreenPoint(handle, eventData.position, eventData.enterEventCamera())) {
    // Grabbing the handle keeps it where it was grabbed.
    if (RectTransformUtility::ScreenPointToLocalPointInRectangle(handle, eventData.position, eventData.pressEventCamera(), local))
      m_Offset = local;
  } else {
    UpdateDrag(eventData, eventData.pressEventCamera());
  }
}

void Slider::OnDrag(PointerEventData& eventData) {
  if (!MayDrag(eventData)) return;
  UpdateDrag(eventData, eventData.pressEventCamera());
}

}  // namespace engine::ui
