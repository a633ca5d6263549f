// A scrollbar: a handle of `size` (0..1 of the bar) at `value` (0..1) along
// the bar, dragged by the pointer or moved a handle's length by a press
// beside it. With numberOfSteps > 1 the value snaps to that many steps.
#pragma once
#include "engine/ui/controls/selectable.h"
#include "engine/ui/events/ui_event.h"
#include "engine/ui/rect_transform.h"

namespace engine::ui {

// Works on a raw m_Value and reports the clamped, stepped form through value(). The handle moves
// inside its own parent, which need not be the bar's rectangle.
class Scrollbar : public Selectable, public IBeginDragHandler, public IDragHandler,
                  public IInitializePotentialDragHandler {
 public:
  VDX_OBJECT_TYPE(Scrollbar, Selectable)
  enum class Direction : int { LeftToRight = 0, RightToLeft = 1, BottomToTop = 2, TopToBottom = 3 };
  friend constexpr auto EnumNames(Direction) {
    using enum Direction;
    return MakeEnumNames<Direction>({{"LeftToRight", LeftToRight}, {"RightToLeft", RightToLeft},
                                     {"BottomToTop", BottomToTop}, {"TopToBottom", TopToBottom}});
  }
  using ScrollEvent = UIEvent<float>;

  RectTransform* handleRect() const { return m_HandleRect.Get(); }
  void set_handleRect(RectTransform* r);
  Direction direction() const { return m_Direction; }
  void set_direction(Direction d);
  // Stepped when numberOfSteps > 1.
  float value() const;
  // Listeners hear of it only if the stepped value changes, so writing the same value again raises
  // no event.
  void set_value(float v) { Set(v, true); }
  // Still moves the handle; only the event is left out.
  void SetValueWithoutNotify(float v) { Set(v, false); }
  float size() const { return m_Size; }
  void set_size(float v);
  int numberOfSteps() const { return m_NumberOfSteps; }
  void set_numberOfSteps(int v);
  ScrollEvent& onValueChanged() { return m_OnValueChanged; }

  void OnBeginDrag(PointerEventData& eventData) override;
  void OnDrag(PointerEventData& eventData) override;
  void OnPointerDown(PointerEventData& eventData) override;
  void OnPointerUp(PointerEventData& eventData) override;
  // Lets a drag begin with the smallest movement instead of waiting for the threshold distance.
  void OnInitializePotentialDrag(PointerEventData& eventData) override { eventData.useDragThreshold = false; }
  void OnEnable() override;
  void OnDisable() override;
  void OnRectTransformDimensionsChange() override;

  // A direct write leaves m_ContainerRect on the old parent until set_handleRect or OnEnable
  // refreshes it.
  Ref<RectTransform> m_HandleRect;
  Direction m_Direction = Direction::LeftToRight;
  // May lie between steps or outside 0..1, so read value() for the effective position.
  float m_Value = 0;
  float m_Size = 0.2f;
  int m_NumberOfSteps = 0;
  ScrollEvent m_OnValueChanged;

 private:
  // 0 stands for x and 1 for y.
  int axis() const { return m_Direction == Direction::LeftToRight || m_Direction == Direction::RightToLeft ? 0 : 1; }
  // When reversed, value 0 puts the handle at the right or top end.
  bool reverseValue() const { return m_Direction == Direction::RightToLeft || m_Direction == Direction::TopToBottom; }
  bool MayDrag(const PointerEventData& eventData) const;
  void Set(float input, bool sendCallback);
  void UpdateCachedReferences();
  void UpdateVisuals();
  void UpdateDrag(const PointerEventData& eventData);
  void ClickStep(const PointerEventData& eventData);

  Ref<RectTransform> m_ContainerRect;
  // Cursor position relative to the handle's centre, in the handle's local units, fixed when a
  // drag begins and subtracted on each move.
  Vector2 m_Offset{};
  DrivenRectTransformTracker m_Tracker;
};

}  // namespace engine::ui
