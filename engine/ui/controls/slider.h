// A slider: a value between minValue and maxValue (whole numbers if asked)
// shown by a fill rectangle that grows along the slider and a handle placed
// at the value; the pointer sets it by pressing or dragging anywhere along it.
#pragma once
#include "engine/ui/controls/selectable.h"
#include "engine/ui/events/ui_event.h"
#include "engine/ui/rect_transform.h"

namespace engine::ui {

class Slider : public Selectable, public IDragHandler, public IInitializePotentialDragHandler {
 public:
  VDX_OBJECT_TYPE(Slider, Selectable)
  enum class Direction : int { LeftToRight = 0, RightToLeft = 1, BottomToTop = 2, TopToBottom = 3 };
  friend constexpr auto EnumNames(Direction) {
    using enum Direction;
    return MakeEnumNames<Direction>({{"LeftToRight", LeftToRight}, {"RightToLeft", RightToLeft},
                                     {"BottomToTop", BottomToTop}, {"TopToBottom", TopToBottom}});
  }
  using SliderEvent = UIEvent<float>;

  RectTransform* fillRect() const { return m_FillRect.Get(); }
  void set_fillRect(RectTransform* r);
  RectTransform* handleRect() const { return m_HandleRect.Get(); }
  void set_handleRect(RectTransform* r);
  Direction direction() const { return m_Direction; }
  void set_direction(Direction d);
  float minValue() const { return m_MinValue; }
  void set_minValue(float v);
  float maxValue() const { return m_MaxValue; }
  void set_maxValue(float v);
  bool wholeNumbers() const { return m_WholeNumbers; }
  void set_wholeNumbers(bool v);
  float value() const;
  void set_value(float v) { Set(v, true); }
  // Same clamping and redraw as set_value, but without raising onValueChanged.
  void SetValueWithoutNotify(float v) { Set(v, false); }
  float normalizedValue() const;
  // Maps a fraction to the range: 0.25 in 0..10 gives 2.5, which wholeNumbers then rounds to 3.
  void set_normalizedValue(float v) { set_value(Mathf::LerpUnclamped(m_MinValue, m_MaxValue, Mathf::Clamp01(v))); }
  SliderEvent& onValueChanged() { return m_OnValueChanged; }

  void OnPointerDown(PointerEventData& eventData) override;
  void OnDrag(PointerEventData& eventData) override;
  // With the threshold off, the handle can follow the pointer from the first small movement.
  void OnInitializePotentialDrag(PointerEventData& eventData) override { eventData.useDragThreshold = false; }
  void OnEnable() override;
  void OnDisable() override;
  void OnRectTransformDimensionsChange() override;

  Ref<RectTransform> m_FillRect, m_HandleRect;
  Direction m_Direction = Direction::LeftToRight;
  float m_MinValue = 0, m_MaxValue = 1;
  bool m_WholeNumbers = false;
  // May be out of range or fractional when written directly; OnEnable clamps it, and value()
  // rounds on reading when wholeNumbers is set.
  float m_Value = 0;
  SliderEvent m_OnValueChanged;

 private:
  // 0 is horizontal and 1 vertical, the index passed to SetAxis, AxisOf and RectSize.
  int axis() const { return m_Direction == Direction::LeftToRight || m_Direction == Direction::RightToLeft ? 0 : 1; }
  // True where the minimum is at the right or top, the end with the larger anchor coordinate, so
  // drawing and dragging both use one minus the fraction.
  bool reverseValue() const { return m_Direction == Direction::RightToLeft || m_Direction == Direction::TopToBottom; }
  float ClampValue(float input) const;
  bool MayDrag(const PointerEventData& eventData) const;
  void Set(float input, bool sendCallback);
  void UpdateCachedReferences();
  void UpdateVisuals();
  void UpdateDrag(const PointerEventData& eventData, render::Camera* cam);

  // Parents of the fill and handle, the rects their anchors refer to. Changing a parent does not
  // refresh them; setting the rect again or enabling the slider does.
  Ref<RectTransform> m_FillContainerRect, m_HandleContainerRect;
  // Where the handle was grabbed, in its own local space. UpdateDrag subtracts it so the handle
  // does not jump to the pointer.
  Vector2 m_Offset{};
  DrivenRectTransformTracker m_Tracker;
};

}  // namespace engine::ui
