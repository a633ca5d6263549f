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

// One property's winner, as GetLayoutProperty picks it.
struct Pick {
  float best = 0;
  int bestPriority = INT_MIN;
  void Offer(float v, int priority) {
    if (v < 0) return;
    if (priority > bestPriority) {
      best = v;
      bestPriority = priority;
    } else if (priority == bestPriority && v > best) {
      best = v;
    }
  }
};

}  // namespace

LayoutUtility::Sizes LayoutUtility::GetSizes(RectTransform* rect, int axis) {
  if (!rect || rect->IsDestroyed() || !rect->gameObject()) return {};
  Pick min, preferred, flexible;
  for (auto& c : rect->gameObject()->components()) {
    auto* e = LayoutCast<ILayoutElement>(c.get());
    if (!e || !LayoutActive(c.get())) continue;
    const int priority = e->layoutPriority();
    if (axis == 0) {
      min.Offer(e->minWidth(), priority);
      preferred.Offer(e->preferredWidth(), priority);
      flexible.Offer(e->flexibleWidth(), priority);
    } else {
      min.Offer(e->minHeight(), priority);
      preferred.Offer(e->preferredHeight(), priority);
      flexible.Offer(e->flexibleHeight(), priority);
    }
  }
  return {min.best, std::max(min.best, preferred.best), flexible.best};
}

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
