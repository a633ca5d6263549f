// The standard scroll frame: one content rectangle moved inside a view (the
// viewport, or the frame's own rectangle) by drags and the mouse wheel, with
// three edge rules (unrestricted, elastic, clamped), inertia after release,
// optional scrollbars that can hide themselves and give their room back to
// the viewport, and onValueChanged with the normalized position after every
// movement. It is a rebuildable canvas element (pre- and post-layout), a
// layout element (all sizes -1) and a layout controller (the viewport and the
// scrollbars). The drag and scroll handlers are virtual so that frames for
// nesting or scripted hooks extend them.
#pragma once
#include <array>

#include "engine/render/mesh.h"
#include "engine/ui/canvas_update_registry.h"
#include "engine/ui/controls/scrollbar.h"
#include "engine/ui/events/event_interfaces.h"
#include "engine/ui/events/ui_event.h"
#include "engine/ui/layout/layout_utility.h"
#include "engine/ui/ui_behaviour.h"

namespace engine::ui {

using render::Bounds;

// Property setters come in two kinds. Those defined inline only store their value, while those for
// the viewport, scrollbars, visibility and spacing are defined out of line. The layout-element
// side reports constants, so the size of the content never reaches a parent layout through this
// class.
class ScrollRect : public UIBehaviour, public IInitializePotentialDragHandler, public IBeginDragHandler,
                   public IEndDragHandler, public IDragHandler, public IScrollHandler, public ICanvasElement,
                   public ILayoutElement, public ILayoutGroup {
 public:
  ScrollRect();
  ~ScrollRect() override;
  VDX_OBJECT_TYPE(ScrollRect, UIBehaviour)
  unsigned FrameHooks() const override { return kLateUpdate; }

  // The default is Elastic, set on m_MovementType below.
  enum class MovementType : int { Unrestricted = 0, Elastic = 1, Clamped = 2 };
  // The unnamed parameter only selects the overload through argument-dependent lookup. The table
  // is written by hand, so a new enumerator needs an entry here too.
  friend constexpr auto EnumNames(MovementType) {
    using enum MovementType;
    return MakeEnumNames<MovementType>({{"Unrestricted", Unrestricted}, {"Elastic", Elastic}, {"Clamped", Clamped}});
  }
  // Each bar has its own setting, so the horizontal one can stay permanent while the vertical one
  // hides.
  enum class ScrollbarVisibility : int { Permanent = 0, AutoHide = 1, AutoHideAndExpandViewport = 2 };
  friend constexpr auto EnumNames(ScrollbarVisibility) {
    using enum ScrollbarVisibility;
    return MakeEnumNames<ScrollbarVisibility>(
        {{"Permanent", Permanent}, {"AutoHide", AutoHide}, {"AutoHideAndExpandViewport", AutoHideAndExpandViewport}});
  }
  using ScrollRectEvent = UIEvent<Vector2>;

  // ---- settings ----
  RectTransform* content() const { return m_Content.Get(); }
  // Stores the reference and nothing else: no dirty marking and no new bounds, so m_ContentBounds
  // still describes the previous content right after this call.
  void set_content(RectTransform* r) { m_Content = r; }
  bool horizontal() const { return m_Horizontal; }
  void set_horizontal(bool v) { m_Horizontal = v; }
  bool vertical() const { return m_Vertical; }
  void set_vertical(bool v) { m_Vertical = v; }
  MovementType movementType() const { return m_MovementType; }
  // Takes no step to pull the content back into range. The new rule counts from the next
  // calculation that reads the field.
  void set_movementType(MovementType v) { m_MovementType = v; }
  float elasticity() const { return m_Elasticity; }
  void set_elasticity(float v) { m_Elasticity = v; }
  bool inertia() const { return m_Inertia; }
  void set_inertia(bool v) { m_Inertia = v; }
  float decelerationRate() const { return m_DecelerationRate; }
  void set_decelerationRate(float v) { m_DecelerationRate = v; }
  float scrollSensitivity() const { return m_ScrollSensitivity; }
  void set_scrollSensitivity(float v) { m_ScrollSensitivity = v; }
  RectTransform* viewport() const { return m_Viewport.Get(); }
  void set_viewport(RectTransform* r);
  Scrollbar* horizontalScrollbar() const { return m_HorizontalScrollbar.Get(); }
  void set_horizontalScrollbar(Scrollbar* s);
  Scrollbar* verticalScrollbar() const { return m_VerticalScrollbar.Get(); }
  void set_verticalScrollbar(Scrollbar* s);
  ScrollbarVisibility horizontalScrollbarVisibility() const { return m_HorizontalScrollbarVisibility; }
  void set_horizontalScrollbarVisibility(ScrollbarVisibility v);
  ScrollbarVisibility verticalScrollbarVisibility() const { return m_VerticalScrollbarVisibility; }
  void set_verticalScrollbarVisibility(ScrollbarVisibility v);
  float horizontalScrollbarSpacing() const { return m_HorizontalScrollbarSpacing; }
  void set_horizontalScrollbarSpacing(float v);
  float verticalScrollbarSpacing() const { return m_VerticalScrollbarSpacing; }
  void set_verticalScrollbarSpacing(float v);
  ScrollRectEvent& onValueChanged() { return m_OnValueChanged; }

  // ---- state ----
  Vector2 velocity() const { return m_Velocity; }
  void set_velocity(Vector2 v) { m_Velocity = v; }
  // Not const, unlike the plain getters, so code holding a const ScrollRect cannot ask for the
  // position.
  Vector2 normalizedPosition();
  void set_normalizedPosition(Vector2 v);
  float horizontalNormalizedPosition();
  // Axis 0 is horizontal and 1 vertical, the same numbering that Scrollbar::axis() uses. The value
  // goes on unclamped from here.
  void set_horizontalNormalizedPosition(float v) { SetNormalizedPosition(v, 0); }
  float verticalNormalizedPosition();
  void set_verticalNormalizedPosition(float v) { SetNormalizedPosition(v, 1); }
  // Same path as set_horizontalNormalizedPosition, so a change made in SetNormalizedPosition
  // reaches both spellings.
  void SetHorizontalNormalizedPosition(float v) { SetNormalizedPosition(v, 0); }
  void SetVerticalNormalizedPosition(float v) { SetNormalizedPosition(v, 1); }
  RectTransform* viewRect();
  bool dragging() const { return m_Dragging; }

  // Clears the velocity alone. m_Dragging and the content position stay as they are, so a drag in
  // progress is not ended by this.
  void StopMovement() { m_Velocity = {}; }
  bool IsActive() const override;

  // ---- pointer ----
  void OnInitializePotentialDrag(PointerEventData& eventData) override;
  void OnBeginDrag(PointerEventData& eventData) override;
  void OnEndDrag(PointerEventData& eventData) override;
  void OnDrag(PointerEventData& eventData) override;
  void OnScroll(PointerEventData& data) override;

  // ---- rebuild and layout ----
  void Rebuild(CanvasUpdate executing) override;
  Transform* elementTransform() const override { return transform(); }
  // The interface method is const but hands out a mutable Object, so the constness of this has to
  // be cast away.
  Object* elementObject() const override { return const_cast<ScrollRect*>(this); }
  // The two completion callbacks have nothing to do, since this class's rebuild work enters
  // through Rebuild.
  void LayoutComplete() override {}
  void GraphicUpdateComplete() override {}
  // Nothing has to be measured because the sizes below are constants.
  void CalculateLayoutInputHorizontal() override {}
  void CalculateLayoutInputVertical() override {}
  float minWidth() const override { return -1; }
  float preferredWidth() const override { return -1; }
  float flexibleWidth() const override { return -1; }
  float minHeight() const override { return -1; }
  float preferredHeight() const override { return -1; }
  float flexibleHeight() const override { return -1; }
  int layoutPriority() const override { return -1; }
  void SetLayoutHorizontal() override;
  void SetLayoutVertical() override;

  void OnEnable() override;
  void OnDisable() override;
  // Calls SetDirty without testing IsActive first, unlike the handler in Scrollbar, so SetDirty is
  // also reached for an inactive frame.
  void OnRectTransformDimensionsChange() override { SetDirty(); }
  // The per-frame step: springs, inertia, change report, scrollbar visibility.
  void LateUpdate() override;

  // ---- the frame's maths ----
  static float RubberDelta(float overStretching, float viewSize);
  // contentSize and contentPos are both input and output. Pass local copies if the measured values
  // are still needed afterwards.
  static void AdjustBounds(const Bounds& viewBounds, Vector2 contentPivot, Vector3& contentSize, Vector3& contentPos);
  static Bounds InternalGetBounds(const std::array<Vector3, 4>& corners, Transform* viewTransform);
  // Besides delta, each argument has a matching field in the frame: the two bounds, the two axis
  // switches and the movement type.
  static Vector2 InternalCalculateOffset(const Bounds& viewBounds, const Bounds& contentBounds, bool horizontal,
                                         bool vertical, MovementType movementType, Vector2 delta);
  // Critically damped spring toward `target` (returns the new position).
  static float SmoothDamp(float current, float target, float& velocity, float smoothTime, float dt);

  void UpdateBounds();
  // Returns a copy of the stored bounds and measures nothing, so the result is only as fresh as
  // the last update of the field.
  Bounds contentBounds() const { return m_ContentBounds; }
  Bounds viewBounds() const { return m_ViewBounds; }
  bool hScrollingNeeded() const;
  bool vScrollingNeeded() const;

  // Serialized settings.
  Ref<RectTransform> m_Content;
  bool m_Horizontal = true, m_Vertical = true;
  MovementType m_MovementType = MovementType::Elastic;
  float m_Elasticity = 0.1f;
  bool m_Inertia = true;
  float m_DecelerationRate = 0.135f;
  float m_ScrollSensitivity = 1.0f;
  Ref<RectTransform> m_Viewport;
  Ref<Scrollbar> m_HorizontalScrollbar, m_VerticalScrollbar;
  ScrollbarVisibility m_HorizontalScrollbarVisibility = ScrollbarVisibility::Permanent;
  ScrollbarVisibility m_VerticalScrollbarVisibility = ScrollbarVisibility::Permanent;
  float m_HorizontalScrollbarSpacing = 0, m_VerticalScrollbarSpacing = 0;
  ScrollRectEvent m_OnValueChanged;

 protected:
  void SetContentAnchoredPosition(Vector2 position);
  // Needs only delta, because the other inputs of InternalCalculateOffset are held as fields.
  Vector2 CalculateOffset(Vector2 delta) const;
  void SetNormalizedPosition(float value, int axis);
  void EnsureLayoutHasRebuilt();
  void SetDirty();
  void SetDirtyCaching();
  void UpdateCachedData();
  void UpdatePrevData();
  void UpdateScrollbars(Vector2 offset);
  void UpdateScrollbarVisibility();
  void UpdateScrollbarLayout();
  Bounds GetBounds();
  // Returns the RectTransform itself, whereas RectTransform::rect() returns the rectangle with its
  // position and size. The two are easy to confuse.
  RectTransform* rect() const { return rectTransform(); }

  Vector2 m_PointerStartLocalCursor{};
  Vector2 m_ContentStartPosition{};
  // Kept apart from the m_Viewport setting, which can be empty while the frame still needs a
  // rectangle to act as its view.
  Ref<RectTransform> m_ViewRect;
  Bounds m_ContentBounds{}, m_ViewBounds{};
  Vector2 m_Velocity{};
  // Readable from outside through dragging(). m_Scrolling below has no such getter.
  bool m_Dragging = false;
  bool m_Scrolling = false;
  // Together with the two bounds below, a second copy of position, content bounds and view bounds,
  // which lets a later frame be compared with an earlier one.
  Vector2 m_PrevPosition{};
  Bounds m_PrevContentBounds{}, m_PrevViewBounds{};
  bool m_HasRebuiltLayout = false;
  bool m_HSliderExpand = false, m_VSliderExpand = false;
  float m_HSliderHeight = 0, m_VSliderWidth = 0;
  Ref<RectTransform> m_HorizontalScrollbarRect, m_VerticalScrollbarRect;
  DrivenRectTransformTracker m_Tracker;
  // Has the array type that InternalGetBounds takes, so it can be passed there directly.
  std::array<Vector3, 4> m_Corners{};

 private:
  // The flag picks the bar: true for the horizontal one, false for the vertical one.
  void AddScrollbarListener(bool horizontalBar);
  void RemoveScrollbarListener(bool horizontalBar);
  int hListener_ = 0, vListener_ = 0;
  // Remembered apart from m_HorizontalScrollbar and m_VerticalScrollbar, which are public and can
  // be reassigned, so the bar that was listened to can still be told from the current one.
  Ref<Scrollbar> hListenedOn_, vListenedOn_;
};

}  // namespace engine::ui
