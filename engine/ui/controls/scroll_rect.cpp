/*
 * Moves a content rectangle behind a viewport by drag, wheel, scrollbar or code, and keeps the
 * bars and the viewport's size in step with it. UpdateBounds measures view and content in the
 * view's own space; the overshoot, the normalized position and the bar sizes all come from those
 * two boxes, so they must be refreshed after a move. Input handlers move the content at once,
 * while LateUpdate applies spring-back, inertia and clamping and then notifies listeners. The
 * layout methods rely on bar sizes and expand flags cached at PreLayout.
 */
#include "engine/ui/controls/scroll_rect.h"

#include <cfloat>
#include <cmath>

#include "engine/core/time.h"
#include "engine/ui/canvas.h"
#include "engine/ui/layout/layout_rebuilder.h"
#include "engine/ui/rect_transform_utility.h"

namespace engine::ui {

namespace {
// Compares the squared distance, so points closer than about 0.00001 count as equal.
bool Same(Vector2 a, Vector2 b) { return (a - b).sqrMagnitude() < 1e-10f; }
bool Same(Vector3 a, Vector3 b) { return (a - b).sqrMagnitude() < 1e-10f; }
bool Same(const Bounds& a, const Bounds& b) { return Same(a.center, b.center) && Same(a.extents, b.extents); }
float& At(Vector2& v, int axis) { return axis == 0 ? v.x : v.y; }
float At3(const Vector3& v, int axis) { return axis == 0 ? v.x : v.y; }
Bounds BoxOf(const Rect& r) {
  Vector2 c = r.center();
  return Bounds{Vector3(c.x, c.y, 0), Vector3(r.width * 0.5f, r.height * 0.5f, 0)};
}
}  // namespace

ScrollRect::ScrollRect() = default;
ScrollRect::~ScrollRect() = default;

// Requiring content here lets the handlers that test IsActive use m_Content without checking it
// again.
bool ScrollRect::IsActive() const { return UIBehaviour::IsActive() && m_Content; }

// Resolved on first use and kept: the viewport if one is set, otherwise this object's own
// rectangle. SetDirtyCaching drops the kept value so that a new viewport takes effect.
RectTransform* ScrollRect::viewRect() {
  if (!m_ViewRect) m_ViewRect = m_Viewport ? m_Viewport.Get() : rect();
  return m_ViewRect.Get();
}

void ScrollRect::set_viewport(RectTransform* r) {
  m_Viewport = r;
  SetDirtyCaching();
}
void ScrollRect::set_horizontalScrollbarVisibility(ScrollbarVisibility v) {
  m_HorizontalScrollbarVisibility = v;
  SetDirtyCaching();
}
void ScrollRect::set_verticalScrollbarVisibility(ScrollbarVisibility v) {
  m_VerticalScrollbarVisibility = v;
  SetDirtyCaching();
}
void ScrollRect::set_horizontalScrollbarSpacing(float v) {
  m_HorizontalScrollbarSpacing = v;
  SetDirty();
}
void ScrollRect::set_verticalScrollbarSpacing(float v) {
  m_VerticalScrollbarSpacing = v;
  SetDirty();
}

void ScrollRect::AddScrollbarListener(bool h) {
  // Removing first keeps at most one listener per axis, however often this is called.
  RemoveScrollbarListener(h);
  Scrollbar* bar = h ? m_HorizontalScrollbar.Get() : m_VerticalScrollbar.Get();
  if (!bar) return;
  // The callback holds a checked reference, so a bar that outlives this object calls into nothing.
  Ref<ScrollRect> self(this);
  int id = bar->onValueChanged().AddListener([self, h](float v) {
    if (ScrollRect* s = self.Get()) s->SetNormalizedPosition(v, h ? 0 : 1);
  });
  (h ? hListener_ : vListener_) = id;
  (h ? hListenedOn_ : vListenedOn_) = bar;
}

void ScrollRect::RemoveScrollbarListener(bool h) {
  // Unsubscribes from the bar that was really listened to, which may differ from the one the field
  // names now.
  Ref<Scrollbar>& on = h ? hListenedOn_ : vListenedOn_;
  int& id = h ? hListener_ : vListener_;
  if (Scrollbar* bar = on.Get()) bar->onValueChanged().RemoveListener(id);
  on.Reset();
  id = 0;
}

void ScrollRect::set_horizontalScrollbar(Scrollbar* s) {
  RemoveScrollbarListener(true);
  m_HorizontalScrollbar = s;
  if (s) AddScrollbarListener(true);
  SetDirtyCaching();
}

void ScrollRect::set_verticalScrollbar(Scrollbar* s) {
  RemoveScrollbarListener(false);
  m_VerticalScrollbar = s;
  if (s) AddScrollbarListener(false);
  SetDirtyCaching();
}

// ---- rebuild ----

void ScrollRect::Rebuild(CanvasUpdate executing) {
  // The sizes and expand flags must be current before SetLayoutHorizontal and
  // UpdateScrollbarLayout read them.
  if (executing == CanvasUpdate::PreLayout) UpdateCachedData();
  if (executing == CanvasUpdate::PostLayout) {
    UpdateBounds();
    UpdateScrollbars({});
    // Storing the state after layout as the previous one keeps LateUpdate from reporting the
    // layout's own changes as scrolling.
    UpdatePrevData();
    m_HasRebuiltLayout = true;
  }
}

void ScrollRect::UpdateCachedData() {
  Transform* self = transform();
  Scrollbar* hb = m_HorizontalScrollbar.Get();
  Scrollbar* vb = m_VerticalScrollbar.Get();
  m_HorizontalScrollbarRect = hb ? AsRect(hb->transform()) : nullptr;
  m_VerticalScrollbarRect = vb ? AsRect(vb->transform()) : nullptr;
  RectTransform* hr = m_HorizontalScrollbarRect.Get();
  RectTransform* vr = m_VerticalScrollbarRect.Get();
  RectTransform* view = viewRect();
  // The viewport may only be resized for the bars when all three share this
  // object as their parent.
  bool viewIsChild = view && view->parent() == self;
  // A missing bar counts as a child, so an object with just one bar can still expand its viewport.
  bool hScrollbarIsChild = !hr || hr->parent() == self;
  bool vScrollbarIsChild = !vr || vr->parent() == self;
  bool allAreChildren = viewIsChild && hScrollbarIsChild && vScrollbarIsChild;
  m_HSliderExpand = allAreChildren && hr && m_HorizontalScrollbarVisibility == ScrollbarVisibility::AutoHideAndExpandViewport;
  m_VSliderExpand = allAreChildren && vr && m_VerticalScrollbarVisibility == ScrollbarVisibility::AutoHideAndExpandViewport;
  m_HSliderHeight = hr ? hr->rect().height : 0;
  m_VSliderWidth = vr ? vr->rect().width : 0;
}

void ScrollRect::OnEnable() {
  AddScrollbarListener(true);
  AddScrollbarListener(false);
  // Registered directly because SetDirty returns early while there is no content.
  CanvasUpdateRegistry::TryRegisterCanvasElementForLayoutRebuild(this);
  SetDirty();
}

void ScrollRect::OnDisable() {
  CanvasUpdateRegistry::UnRegisterCanvasElementForRebuild(this);
  RemoveScrollbarListener(true);
  RemoveScrollbarListener(false);
  m_Dragging = false;
  m_Scrolling = false;
  // Makes the next use after enabling run a layout before it trusts the boxes.
  m_HasRebuiltLayout = false;
  m_Tracker.Clear();
  m_Velocity = {};
  // Marked directly, since SetDirty does nothing once the object is inactive.
  if (RectTransform* r = rect()) LayoutRebuilder::MarkLayoutForRebuild(r);
}

void ScrollRect::EnsureLayoutHasRebuilt() {
  // Inside a layout pass no update is forced, and the caller works with the boxes as they stand.
  if (!m_HasRebuiltLayout && !CanvasUpdateRegistry::IsRebuildingLayout()) Canvas::ForceUpdateCanvases();
}

void ScrollRect::SetDirty() {
  if (!IsActive()) return;
  LayoutRebuilder::MarkLayoutForRebuild(rect());
}

void ScrollRect::SetDirtyCaching() {
  if (!IsActive()) return;
  CanvasUpdateRegistry::TryRegisterCanvasElementForLayoutRebuild(this);
  LayoutRebuilder::MarkLayoutForRebuild(rect());
  m_ViewRect.Reset();
}

// ---- pointer ----

void ScrollRect::OnInitializePotentialDrag(PointerEventData& eventData) {
  if (eventData.button != InputButton::Left) return;
  // Pressing stops content that is still gliding, even if no drag follows.
  m_Velocity = {};
}

void ScrollRect::OnBeginDrag(PointerEventData& eventData) {
  if (eventData.button != InputButton::Left || !IsActive()) return;
  UpdateBounds();
  // Stays zero if the screen point cannot be mapped into the view.
  m_PointerStartLocalCursor = {};
  Vector2 local;
  if (RectTransformUtility::ScreenPointToLocalPointInRectangle(viewRect(), eventData.position,
                                                               eventData.pressEventCamera(), local))
    m_PointerStartLocalCursor = local;
  // OnDrag adds the whole cursor movement since the start to this position, so small errors do not
  // build up from event to event.
  m_ContentStartPosition = m_Content->anchoredPosition();
  m_Dragging = true;
}

void ScrollRect::OnEndDrag(PointerEventData& eventData) {
  if (eventData.button != InputButton::Left) return;
  m_Dragging = false;
}

void ScrollRect::OnDrag(PointerEventData& eventData) {
  if (!m_Dragging || eventData.button != InputButton::Left || !IsActive()) return;
  Vector2 localCursor;
  if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(viewRect(), eventData.position,
                                                                eventData.pressEventCamera(), localCursor))
    return;
  UpdateBounds();
  Vector2 position = m_ContentStartPosition + (localCursor - m_PointerStartLocalCursor);
  // The content box describes the current position, so the planned move is passed in as a
  // difference from it.
  Vector2 offset = CalculateOffset(position - m_Content->anchoredPosition());
  // First places the content exactly at the edge; the elastic step then gives part of the
  // overshoot back. With a view 100 wide and content dragged 20 past its left edge, the offset is
  // -20 and RubberDelta returns about -9.9, so the content ends 9.9 past the edge.
  position += offset;
  if (m_MovementType == MovementType::Elastic) {
    // Past an edge the content follows the finger with growing resistance.
    if (offset.x != 0) position.x -= RubberDelta(offset.x, m_ViewBounds.size().x);
    if (offset.y != 0) position.y -= RubberDelta(offset.y, m_ViewBounds.size().y);
  }
  SetContentAnchoredPosition(position);
}

void ScrollRect::OnScroll(PointerEventData& data) {
  if (!IsActive()) return;
  EnsureLayoutHasRebuilt();
  UpdateBounds();
  Vector2 delta = data.scrollDelta;
  delta.y *= -1;  // wheel down is positive in the event, up is positive on screen
  // With one scroll axis, the stronger wheel direction drives it: (3, -1) on a vertical-only view
  // becomes (0, 3).
  if (m_Vertical && !m_Horizontal) {
    if (std::fabs(delta.x) > std::fabs(delta.y)) delta.y = delta.x;
    delta.x = 0;
  }
  if (m_Horizontal && !m_Vertical) {
    if (std::fabs(delta.y) > std::fabs(delta.x)) delta.x = delta.y;
    delta.y = 0;
  }
  if (data.IsScrolling()) m_Scrolling = true;
  Vector2 position = m_Content->anchoredPosition() + delta * m_ScrollSensitivity;
  // Only Clamped stops at the edge here. Elastic content may pass it and is pulled back in
  // LateUpdate.
  if (m_MovementType == MovementType::Clamped) position += CalculateOffset(position - m_Content->anchoredPosition());
  SetContentAnchoredPosition(position);
  UpdateBounds();
}

void ScrollRect::SetContentAnchoredPosition(Vector2 position) {
  RectTransform* c = m_Content.Get();
  if (!c) return;
  Vector2 current = c->anchoredPosition();
  // A disabled axis keeps its current coordinate, whatever the caller computed for it.
  if (!m_Horizontal) position.x = current.x;
  if (!m_Vertical) position.y = current.y;
  if (Same(position, current)) return;
  c->set_anchoredPosition(position);
  UpdateBounds();
}

// ---- the per-frame step ----

float ScrollRect::SmoothDamp(float current, float target, float& velocity, float smoothTime, float dt) {
  // A damped spring step that updates the velocity in place; the floor avoids dividing by zero.
  // The polynomial approximates 1 / exp(x). From 0 towards 100 at rest, with smoothTime 0.1 and dt
  // 0.02, x is 0.4, e about 0.67, the output about 6.2 and the velocity about 536.
  smoothTime = std::max(0.0001f, smoothTime);
  float omega = 2.0f / smoothTime;
  float x = omega * dt;
  float e = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
  float change = current - target;
  float temp = (velocity + omega * change) * dt;
  velocity = (velocity - omega * temp) * e;
  float output = target + (change + temp) * e;
  // Both sides agree when the result has passed the target in the direction of travel, or has just
  // reached it from above. Snapping there keeps the content from swinging around the edge.
  if ((target - current > 0.0f) == (output > target)) {  // overshot
    output = target;
    velocity = 0;
  }
  return output;
}

void ScrollRect::LateUpdate() {
  RectTransform* c = m_Content.Get();
  if (!c) return;
  Ref<Component> keep(this);
  EnsureLayoutHasRebuilt();
  // The forced update can run callbacks that destroy this object or clear its content.
  if (!keep || !m_Content) return;
  UpdateBounds();
  float dt = Time::unscaledDeltaTime();
  Vector2 offset = CalculateOffset({});
  // Content that is inside its limits and at rest skips the whole step.
  if (!m_Dragging && (!Same(offset, Vector2{}) || !Same(m_Velocity, Vector2{}))) {
    Vector2 position = c->anchoredPosition();
    for (int axis = 0; axis < 2; ++axis) {
      // On an axis past its edge the spring takes precedence over inertia. The other axis can
      // still glide in the same frame.
      if (m_MovementType == MovementType::Elastic && At(offset, axis) != 0) {
        float speed = At(m_Velocity, axis);
        // After a wheel step the spring is three times slower. OnScroll sets the flag and the end
        // of this method clears it, so it lasts for one step.
        float smoothTime = m_Scrolling ? m_Elasticity * 3.0f : m_Elasticity;
        float now = AxisOf(c->anchoredPosition(), axis);
        At(position, axis) = SmoothDamp(now, now + At(offset, axis), speed, smoothTime, dt);
        // Speeds under 1 unit per second become zero; otherwise the decay would go on and the
        // resting test above would not be met.
        if (std::fabs(speed) < 1) speed = 0;
        At(m_Velocity, axis) = speed;
      } else if (m_Inertia) {
        // Raising the rate to dt makes the decay independent of frame rate: a rate of 0.25 halves
        // the speed in half a second, in one step or thirty.
        At(m_Velocity, axis) *= std::pow(m_DecelerationRate, dt);
        if (std::fabs(At(m_Velocity, axis)) < 1) At(m_Velocity, axis) = 0;
        At(position, axis) += At(m_Velocity, axis) * dt;
      } else {
        At(m_Velocity, axis) = 0;
      }
    }
    if (m_MovementType == MovementType::Clamped) {
      // Checked against the position after inertia, so the glide ends exactly at the edge.
      offset = CalculateOffset(position - c->anchoredPosition());
      position += offset;
    }
    SetContentAnchoredPosition(position);
  }
  // A zero-length frame says nothing about speed.
  if (m_Dragging && m_Inertia && dt > 0) {
    // While dragging, the speed is measured from the content's real movement and blended in, so a
    // release carries the motion on. A frame of 0.02 s takes a fifth of the new value.
    Vector2 newVelocity = (c->anchoredPosition() - m_PrevPosition) / dt;
    m_Velocity = Vector2::Lerp(m_Velocity, newVelocity, dt * 10);
  }
  // A resized view or content updates the bars and notifies listeners too, not just a move.
  if (!Same(m_ViewBounds, m_PrevViewBounds) || !Same(m_ContentBounds, m_PrevContentBounds) ||
      !Same(c->anchoredPosition(), m_PrevPosition)) {
    UpdateScrollbars(offset);
    m_OnValueChanged.Invoke(normalizedPosition());
    // A listener may have destroyed this object, so nothing may be touched before this check.
    if (!keep) return;
    UpdatePrevData();
  }
  UpdateScrollbarVisibility();
  m_Scrolling = false;
}

void ScrollRect::UpdatePrevData() {
  m_PrevPosition = m_Content ? m_Content->anchoredPosition() : Vector2{};
  m_PrevViewBounds = m_ViewBounds;
  m_PrevContentBounds = m_ContentBounds;
}

void ScrollRect::UpdateScrollbars(Vector2 offset) {
  if (Scrollbar* h = m_HorizontalScrollbar.Get()) {
    float cs = m_ContentBounds.size().x;
    // The handle shows the visible share and shrinks while the content is past an edge: a view of
    // 100 over content of 400 gives 0.25, and with an offset of 20 it gives 80 / 400 = 0.2. Empty
    // content gives a full-size handle.
    h->set_size(cs > 0 ? Mathf::Clamp01((m_ViewBounds.size().x - std::fabs(offset.x)) / cs) : 1);
    h->set_value(horizontalNormalizedPosition());
  }
  if (Scrollbar* v = m_VerticalScrollbar.Get()) {
    float cs = m_ContentBounds.size().y;
    v->set_size(cs > 0 ? Mathf::Clamp01((m_ViewBounds.size().y - std::fabs(offset.y)) / cs) : 1);
    v->set_value(verticalNormalizedPosition());
  }
}

// ---- normalized position ----

Vector2 ScrollRect::normalizedPosition() { return {horizontalNormalizedPosition(), verticalNormalizedPosition()}; }
void ScrollRect::set_normalizedPosition(Vector2 v) {
  SetNormalizedPosition(v.x, 0);
  SetNormalizedPosition(v.y, 1);
}

float ScrollRect::horizontalNormalizedPosition() {
  UpdateBounds();
  float cs = m_ContentBounds.size().x, vs = m_ViewBounds.size().x;
  // Content no larger than the view reads 0 or 1 by its edge, never 0/0.
  if (cs <= vs || Mathf::Approximately(cs, vs)) return m_ViewBounds.min().x > m_ContentBounds.min().x ? 1.0f : 0.0f;
  // 0 shows the left end and 1 the right. With a view from -50 to 50 and content 300 wide starting
  // at -100, this is 50 / 200 = 0.25.
  return (m_ViewBounds.min().x - m_ContentBounds.min().x) / (cs - vs);
}

float ScrollRect::verticalNormalizedPosition() {
  UpdateBounds();
  float cs = m_ContentBounds.size().y, vs = m_ViewBounds.size().y;
  if (cs <= vs || Mathf::Approximately(cs, vs)) return m_ViewBounds.min().y > m_ContentBounds.min().y ? 1.0f : 0.0f;
  // Measured from the bottom: 0 shows the lower end of the content and 1 the top.
  return (m_ViewBounds.min().y - m_ContentBounds.min().y) / (cs - vs);
}

void ScrollRect::SetNormalizedPosition(float value, int axis) {
  EnsureLayoutHasRebuilt();
  UpdateBounds();
  RectTransform* c = m_Content.Get();
  if (!c) return;
  // UpdateBounds widens small content to the view's size, so this is not negative; at zero, any
  // value lines the edges up.
  float hiddenLength = At3(m_ContentBounds.size(), axis) - At3(m_ViewBounds.size(), axis);
  // The reverse of the getters: with a view starting at -50, 200 hidden and a value of 0.25, the
  // content must start at -100. The gap between that and its present edge is added to the local
  // position.
  float contentBoundsMinPosition = At3(m_ViewBounds.min(), axis) - value * hiddenLength;
  Vector3 localPosition = c->localPosition();
  float current = axis == 0 ? localPosition.x : localPosition.y;
  float newLocal = current + contentBoundsMinPosition - At3(m_ContentBounds.min(), axis);
  // Tiny differences are ignored, so a value that matches the current position neither moves the
  // content nor stops its glide.
  if (std::fabs(current - newLocal) > 0.01f) {
    (axis == 0 ? localPosition.x : localPosition.y) = newLocal;
    c->set_localPosition(localPosition);
    // An explicit position ends inertia on this axis only.
    At(m_Velocity, axis) = 0;
    UpdateBounds();
  }
}

// ---- boxes ----

bool ScrollRect::hScrollingNeeded() const { return m_ContentBounds.size().x > m_ViewBounds.size().x + 0.01f; }
// The small slack keeps rounding from switching a bar on when the content just fits.
bool ScrollRect::vScrollingNeeded() const { return m_ContentBounds.size().y > m_ViewBounds.size().y + 0.01f; }

void ScrollRect::UpdateBounds() {
  RectTransform* view = viewRect();
  m_ViewBounds = view ? BoxOf(view->rect()) : Bounds{};
  // GetBounds returns the measured box; AdjustBounds below then enlarges it where it is smaller
  // than the view. The layout methods use the measured box without that step.
  m_ContentBounds = GetBounds();
  RectTransform* c = m_Content.Get();
  if (!c) return;
  Vector3 contentSize = m_ContentBounds.size();
  Vector3 contentPos = m_ContentBounds.center;
  AdjustBounds(m_ViewBounds, c->pivot(), contentSize, contentPos);
  m_ContentBounds.extents = contentSize * 0.5f;
  m_ContentBounds.center = contentPos;
}

void ScrollRect::AdjustBounds(const Bounds& viewBounds, Vector2 contentPivot, Vector3& contentSize, Vector3& contentPos) {
  // Content smaller than the view behaves as if it filled the view, aligned
  // by its pivot.
  Vector3 excess = viewBounds.size() - contentSize;
  // The edge chosen by the pivot stays in place. In a view from -50 to 50, content 60 wide with
  // pivot 0 and centre -20 has an excess of 40: the centre moves to 0 and the width becomes 100,
  // so the left edge is still -50.
  if (excess.x > 0) {
    contentPos.x -= excess.x * (contentPivot.x - 0.5f);
    contentSize.x = viewBounds.size().x;
  }
  if (excess.y > 0) {
    contentPos.y -= excess.y * (contentPivot.y - 0.5f);
    contentSize.y = viewBounds.size().y;
  }
}

Bounds ScrollRect::GetBounds() {
  RectTransform* c = m_Content.Get();
  RectTransform* view = viewRect();
  if (!c || !view) return {};
  m_Corners = c->GetWorldCorners();
  return InternalGetBounds(m_Corners, view);
}

// Converts world corners into the view's space and takes their extremes, so content that is scaled
// or rotated against the view gets the upright box that encloses it. The starting values are
// reversed so that the first corner replaces them.
Bounds ScrollRect::InternalGetBounds(const std::array<Vector3, 4>& corners, Transform* viewTransform) {
  Vector3 vMin{FLT_MAX, FLT_MAX, FLT_MAX}, vMax{-FLT_MAX, -FLT_MAX, -FLT_MAX};
  for (const Vector3& corner : corners) {
    Vector3 v = viewTransform->InverseTransformPoint(corner);
    vMin = {std::min(v.x, vMin.x), std::min(v.y, vMin.y), std::min(v.z, vMin.z)};
    vMax = {std::max(v.x, vMax.x), std::max(v.y, vMax.y), std::max(v.z, vMax.z)};
  }
  return Bounds{(vMin + vMax) * 0.5f, (vMax - vMin) * 0.5f};
}

Vector2 ScrollRect::CalculateOffset(Vector2 delta) const {
  return InternalCalculateOffset(m_ViewBounds, m_ContentBounds, m_Horizontal, m_Vertical, m_MovementType, delta);
}

Vector2 ScrollRect::InternalCalculateOffset(const Bounds& viewBounds, const Bounds& contentBounds, bool horizontal,
                                            bool vertical, MovementType movementType, Vector2 delta) {
  Vector2 offset{};
  // Unrestricted content has no edges to return to, so it gets no offset.
  if (movementType == MovementType::Unrestricted) return offset;
  Vector2 min{contentBounds.min().x, contentBounds.min().y};
  Vector2 max{contentBounds.max().x, contentBounds.max().y};
  if (horizontal) {
    min.x += delta.x;
    max.x += delta.x;
    float maxOffset = viewBounds.max().x - max.x;
    float minOffset = viewBounds.min().x - min.x;
    // Negative when the content's left edge lies inside the view: at 20 against a view edge of 0
    // the offset is -20, the move that closes the gap. The left gap is tested before the right
    // one, and vertically the top comes before the bottom.
    if (minOffset < -0.001f) offset.x = minOffset;
    else if (maxOffset > 0.001f) offset.x = maxOffset;
  }
  if (vertical) {
    min.y += delta.y;
    max.y += delta.y;
    float maxOffset = viewBounds.max().y - max.y;
    float minOffset = viewBounds.min().y - min.y;
    if (maxOffset > 0.001f) offset.y = maxOffset;
    else if (minOffset < -0.001f) offset.y = minOffset;
  }
  return offset;
}

float ScrollRect::RubberDelta(float overStretching, float viewSize) {
  // Resistance grows with the stretch: for a view of 100, a stretch of 20 gives about 9.9 and one
  // of 100 about 35.5. The result approaches the view's size without reaching it, and the sign
  // follows the stretch.
  float r = (1 - (1 / ((std::fabs(overStretching) * 0.55f / viewSize) + 1))) * viewSize;
  return overStretching < 0 ? -r : r;
}

// ---- scrollbars and layout ----

namespace {
void UpdateOneScrollbarVisibility(bool needed, bool axisEnabled, ScrollRect::ScrollbarVisibility visibility,
                                  Scrollbar* scrollbar) {
  if (!scrollbar) return;
  // A permanent bar follows whether its axis is enabled, even if the content fits. The other modes
  // follow the overflow alone.
  bool wanted = visibility == ScrollRect::ScrollbarVisibility::Permanent ? axisEnabled : needed;
  if (scrollbar->gameObject()->activeSelf() != wanted) scrollbar->gameObject()->SetActive(wanted);
}
}  // namespace

void ScrollRect::UpdateScrollbarVisibility() {
  UpdateOneScrollbarVisibility(vScrollingNeeded(), m_Vertical, m_VerticalScrollbarVisibility, m_VerticalScrollbar.Get());
  UpdateOneScrollbarVisibility(hScrollingNeeded(), m_Horizontal, m_HorizontalScrollbarVisibility,
                               m_HorizontalScrollbar.Get());
}

// Fits the viewport around the bars by trial: it fills the parent first, then gives up room for
// each bar that the measured content needs, measuring again after each change.
void ScrollRect::SetLayoutHorizontal() {
  m_Tracker.Clear();
  RectTransform* view = viewRect();
  if (!view) return;
  using D = DrivenTransformProperties;
  // Refreshes both boxes without widening small content, after each change to the viewport.
  auto boxes = [&] {
    m_ViewBounds = BoxOf(view->rect());
    m_ContentBounds = GetBounds();
  };
  if (m_HSliderExpand || m_VSliderExpand) {
    m_Tracker.Add(this, view, D::Anchors | D::SizeDelta | D::AnchoredPosition);
    // Stretched to the parent with no margins, so the first measurement shows whether the content
    // fits without bars.
    view->SetLayout({0, 0}, {1, 1}, view->pivot(), {0, 0}, {0, 0});
    if (RectTransform* c = m_Content.Get()) LayoutRebuilder::ForceRebuildLayoutImmediate(c);
    boxes();
  }
  if (m_VSliderExpand && vScrollingNeeded()) {
    // With stretched anchors a negative size delta shrinks the viewport: a bar 20 wide with
    // spacing -3 takes 17.
    view->set_sizeDelta({-(m_VSliderWidth + m_VerticalScrollbarSpacing), view->sizeDelta().y});
    // A narrower viewport can change the content's layout, so it is rebuilt before the horizontal
    // overflow is judged.
    if (RectTransform* c = m_Content.Get()) LayoutRebuilder::ForceRebuildLayoutImmediate(c);
    boxes();
  }
  if (m_HSliderExpand && hScrollingNeeded()) {
    view->set_sizeDelta({view->sizeDelta().x, -(m_HSliderHeight + m_HorizontalScrollbarSpacing)});
    boxes();
  }
  // The horizontal bar took room and now the content overflows vertically too.
  if (m_VSliderExpand && vScrollingNeeded() && view->sizeDelta().x == 0 && view->sizeDelta().y < 0)
    view->set_sizeDelta({-(m_VSliderWidth + m_VerticalScrollbarSpacing), view->sizeDelta().y});
}

void ScrollRect::SetLayoutVertical() {
  // Runs before the boxes are measured again, so the bars are sized from the overflow that the
  // horizontal step found.
  UpdateScrollbarLayout();
  if (RectTransform* view = viewRect()) m_ViewBounds = BoxOf(view->rect());
  m_ContentBounds = GetBounds();
}

// Stretches each bar along its side and shortens it by the other bar's thickness when that one is
// needed, so the two do not overlap in the corner.
void ScrollRect::UpdateScrollbarLayout() {
  using D = DrivenTransformProperties;
  if (m_VSliderExpand && m_HorizontalScrollbar) {
    if (RectTransform* hr = m_HorizontalScrollbarRect.Get()) {
      // Only the horizontal properties are driven; the bar's height and vertical place stay as
      // they were set.
      m_Tracker.Add(this, hr, D::AnchoredPositionX | D::AnchorMinX | D::AnchorMaxX | D::SizeDeltaX);
      Vector2 amin = hr->anchorMin(), amax = hr->anchorMax(), ap = hr->anchoredPosition(), sd = hr->sizeDelta();
      amin.x = 0;
      amax.x = 1;
      ap.x = 0;
      sd.x = vScrollingNeeded() ? -(m_VSliderWidth + m_VerticalScrollbarSpacing) : 0;
      hr->SetLayout(amin, amax, hr->pivot(), ap, sd);
    }
  }
  if (m_HSliderExpand && m_VerticalScrollbar) {
    if (RectTransform* vr = m_VerticalScrollbarRect.Get()) {
      m_Tracker.Add(this, vr, D::AnchoredPositionY | D::AnchorMinY | D::AnchorMaxY | D::SizeDeltaY);
      Vector2 amin = vr->anchorMin(), amax = vr->anchorMax(), ap = vr->anchoredPosition(), sd = vr->sizeDelta();
      amin.y = 0;
      amax.y = 1;
      ap.y = 0;
      // A horizontal bar 20 high with spacing -3 shortens the vertical bar by 17; without
      // horizontal overflow it keeps its full length.
      sd.y = hScrollingNeeded() ? -(m_HSliderHeight + m_HorizontalScrollbarSpacing) : 0;
      vr->SetLayout(amin, amax, vr->pivot(), ap, sd);
    }
  }
}

}  // namespace engine::ui
