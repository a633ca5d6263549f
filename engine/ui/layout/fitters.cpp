/*
 * Resizes an object's own rectangle, either to the minimum or preferred size reported for it or to
 * a width-to-height ratio. A changed setting does not resize at once: it marks the rectangle for a
 * rebuild, and the SetLayout calls then do the work. Each component registers the properties it
 * takes over with its tracker, and gives them up by clearing the tracker when disabled.
 */
#include "engine/ui/layout/fitters.h"

#include "engine/ui/layout/layout_rebuilder.h"

namespace engine::ui {

using D = DrivenTransformProperties;

void ContentSizeFitter::SetDirty() {
  if (!IsActive()) return;
  if (RectTransform* r = rectTransform()) LayoutRebuilder::MarkLayoutForRebuild(r);
}

void ContentSizeFitter::OnDisable() {
  m_Tracker.Clear();
  // Marked directly rather than through SetDirty, which does nothing once IsActive() is false.
  if (RectTransform* r = rectTransform()) LayoutRebuilder::MarkLayoutForRebuild(r);
}

void ContentSizeFitter::HandleSelfFittingAlongAxis(int axis) {
  RectTransform* rect = rectTransform();
  if (!rect) return;
  FitMode fit = axis == 0 ? m_HorizontalFit : m_VerticalFit;
  if (fit == FitMode::Unconstrained) {
    m_Tracker.Add(this, rect, D::None);
    return;
  }
  m_Tracker.Add(this, rect, axis == 0 ? D::SizeDeltaX : D::SizeDeltaY);
  float size = fit == FitMode::MinSize ? LayoutUtility::GetMinSize(rect, axis) : LayoutUtility::GetPreferredSize(rect, axis);
  rect->SetSizeWithCurrentAnchors(axis == 0 ? RectTransform::Axis::Horizontal : RectTransform::Axis::Vertical, size);
}

void ContentSizeFitter::SetLayoutHorizontal() {
  // Cleared in the horizontal pass alone, so that pass must come first; clearing in the vertical
  // one too would drop the width entry just added.
  m_Tracker.Clear();
  HandleSelfFittingAlongAxis(0);
}

void ContentSizeFitter::SetLayoutVertical() { HandleSelfFittingAlongAxis(1); }

void AspectRatioFitter::SetDirty() {
  if (!IsActive()) return;
  if (RectTransform* r = rectTransform()) LayoutRebuilder::MarkLayoutForRebuild(r);
}

void AspectRatioFitter::OnDisable() {
  m_Tracker.Clear();
  if (RectTransform* r = rectTransform()) LayoutRebuilder::MarkLayoutForRebuild(r);
}

Vector2 AspectRatioFitter::GetParentSize() const {
  RectTransform* rect = rectTransform();
  if (!rect) return {};
  Rect p = rect->parentRect();
  return {p.width, p.height};
}

void AspectRatioFitter::UpdateRect() {
  RectTransform* rect = rectTransform();
  if (!IsActive() || !rect) return;
  m_Tracker.Clear();
  switch (m_AspectMode) {
    case AspectMode::None:
      break;
    case AspectMode::HeightControlsWidth:
      m_Tracker.Add(this, rect, D::SizeDeltaX);
      rect->SetSizeWithCurrentAnchors(RectTransform::Axis::Horizontal, rect->rect().height * m_AspectRatio);
      break;
    case AspectMode::WidthControlsHeight:
      m_Tracker.Add(this, rect, D::SizeDeltaY);
      rect->SetSizeWithCurrentAnchors(RectTransform::Axis::Vertical, rect->rect().width / m_AspectRatio);
      break;
    case AspectMode::FitInParent:
    case AspectMode::EnvelopeParent: {
      m_Tracker.Add(this, rect, D::Anchors | D::AnchoredPosition | D::SizeDeltaX | D::SizeDeltaY);
      Vector2 parentSize = GetParentSize();
      // With a 400 by 200 parent and ratio 1, fitting gives a sizeDelta of (-200, 0), so 200 by
      // 200; enveloping gives (0, 200), so 400 by 400.
      Vector2 sizeDelta{};
      // Fit: the side that is too long for the parent's shape shrinks;
      // envelope: the side that is too short grows.
      if ((parentSize.y * m_AspectRatio < parentSize.x) ^ (m_AspectMode == AspectMode::FitInParent)) {
        sizeDelta.y = parentSize.x / m_AspectRatio - parentSize.y;
      } else {
        sizeDelta.x = parentSize.y * m_AspectRatio - parentSize.x;
      }
      // Anchors stretched over the whole parent make sizeDelta the difference from the parent's
      // size.
      rect->SetLayout({0, 0}, {1, 1}, rect->pivot(), {0, 0}, sizeDelta);
      break;
    }
  }
}

}  // namespace engine::ui
