#include "engine/ui/layout/layout_utility.h"

#include <algorithm>

namespace engine::ui {

RectTransform* AsRect(Transform* t) { return t && LayoutCast<RectTransform>(t) ? static_cast<RectTransform*>(t) : nullptr; }

bool LayoutActive(const Component* c) { return c && !c->IsDestroyed() && c->isActiveAndEnabled(); }

namespace {

template <class Fn>
float GetLayoutProperty(RectTransform* rect, Fn&& property, float defaultValue) {
  if (!rect || rect->IsDestroyed() || !rect->gameObject()) return 0;
  float best = defaultValue;
  int bestPriority = INT_MIN;
  for (auto& c : rect->gameObject()->components()) {
    auto* e = LayoutCast<ILayoutElement>(c.get());
    if (!e || !LayoutActive(c.get())) continue;
    float v = property(*e);
    if (v < 0) continue;  // this element has no say on the property
    int priority = e->layoutPriority();
    if (priority > bestPriority) {
      best = v;
      bestPriority = priority;
    } else if (priority == bestPriority && v > best) {
      best = v;
    }
  }
  return best;
}

}  // namespace

float LayoutUtility::GetMinSize(RectTransform* r, int axis) { return axis == 0 ? GetMinWidth(r) : GetMinHeight(r); }
float LayoutUtility::GetPreferredSize(RectTransform* r, int axis) {
  return axis == 0 ? GetPreferredWidth(r) : GetPreferredHeight(r);
}
float LayoutUtility::GetFlexibleSize(RectTransform* r, int axis) {
  return axis == 0 ? GetFlexibleWidth(r) : GetFlexibleHeight(r);
}
float LayoutUtility::GetMinWidth(RectTransform* r) {
  return GetLayoutProperty(r, [](ILayoutElement& e) { return e.minWidth(); }, 0);
}
float LayoutUtility::GetPreferredWidth(RectTransform* r) {
  // Never below the minimum.
  return std::max(GetLayoutProperty(r, [](ILayoutElement& e) { return e.minWidth(); }, 0),
                  GetLayoutProperty(r, [](ILayoutElement& e) { return e.preferredWidth(); }, 0));
}
float LayoutUtility::GetFlexibleWidth(RectTransform* r) {
  return GetLayoutProperty(r, [](ILayoutElement& e) { return e.flexibleWidth(); }, 0);
}
float LayoutUtility::GetMinHeight(RectTransform* r) {
  return GetLayoutProperty(r, [](ILayoutElement& e) { return e.minHeight(); }, 0);
}
float LayoutUtility::GetPreferredHeight(RectTransform* r) {
  return std::max(GetLayoutProperty(r, [](ILayoutElement& e) { return e.minHeight(); }, 0),
                  GetLayoutProperty(r, [](ILayoutElement& e) { return e.preferredHeight(); }, 0));
}
float LayoutUtility::GetFlexibleHeight(RectTransform* r) {
  return GetLayoutProperty(r, [](ILayoutElement& e) { return e.flexibleHeight(); }, 0);
}

}  // namespace engine::ui
