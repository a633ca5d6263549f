/*
 * Answers how large a rectangle wants to be by polling the active layout elements on its object,
 * and supplies the cast and activity checks that the layout passes share. Size queries run through
 * ForEachElement, which reads the view cached in the rectangle; ViewOf refills that view once
 * StructureChanges() has moved. For each property the highest layoutPriority with a non-negative
 * answer wins, and a tie goes to the larger value. GetSizes settles three properties of one axis
 * in a single walk, while the separate getters walk once per property.
 */
#include "engine/ui/layout/layout_utility.h"

#include <algorithm>

#include "engine/ui/ui_behaviour.h"

namespace engine::ui {

RectTransform* AsRect(Transform* t) { return t && LayoutCast<RectTransform>(t) ? static_cast<RectTransform*>(t) : nullptr; }

bool LayoutActive(const Component* c) { return c && !c->IsDestroyed() && c->isActiveAndEnabled(); }

// The reference points into the rectangle itself, and a later call overwrites it once the
// structure has moved. Copy the view before running callbacks that may change the structure.
const LayoutView& ViewOf(RectTransform* rect) {
  LayoutView& v = rect->layoutViewInternal();
  const std::uint64_t now = StructureChanges();
  if (v.taken == now) return v;
  // Resets the counts and the overflow flag, as the loop below appends to the arrays.
  v = LayoutView{};
  v.taken = now;
  v.live = !rect->IsDestroyed() && rect->gameObject();
  if (!v.live) return v;
  for (auto& c : rect->gameObject()->components()) {
    if (c->IsDestroyed()) continue;
    // Taken before the activity test, so disabled behaviours are listed too, unlike the elements
    // and ignorers below.
    if (auto* b = dynamic_cast<UIBehaviour*>(c.get())) {
      if (v.behaviourCount == LayoutView::kMax) v.overflow = true;
      else v.behaviours[v.behaviourCount++] = b;
    }
    if (!LayoutActive(c.get())) continue;
    if (auto* e = LayoutCast<ILayoutElement>(c.get())) {
      // Entries past kMax are dropped and only flagged. The three lists share the flag, so too
      // many behaviours alone also send ForEachElement to the full component walk.
      if (v.elementCount == LayoutView::kMax) v.overflow = true;
      else v.elements[v.elementCount++] = e;
    }
    if (auto* ig = LayoutCast<ILayoutIgnorer>(c.get())) {
      if (v.ignorerCount == LayoutView::kMax) v.overflow = true;
      else v.ignorers[v.ignorerCount++] = ig;
    }
  }
  return v;
}

namespace {

// Calls fn on each active layout element of the object, in component order.
// False when the object is destroyed or on none.
template <class Fn>
bool ForEachElement(RectTransform* rect, Fn&& fn) {
  const LayoutView v = ViewOf(rect);  // a copy: an element's answer may change the structure
  if (!v.live) return false;
  if (!v.overflow) {
    for (int i = 0; i < v.elementCount; ++i) fn(*v.elements[i]);
    return true;
  }
  for (auto& c : rect->gameObject()->components())
    if (auto* e = LayoutCast<ILayoutElement>(c.get()); e && LayoutActive(c.get())) fn(*e);
  return true;
}

template <class Fn>
float GetLayoutProperty(RectTransform* rect, Fn&& property, float defaultValue) {
  if (!rect) return 0;
  float best = defaultValue;
  int bestPriority = INT_MIN;
  const bool live = ForEachElement(rect, [&](ILayoutElement& element) {
    ILayoutElement* e = &element;
    float v = property(*e);
    if (v < 0) return;  // this element has no say on the property
    int priority = e->layoutPriority();
    // Answers of 50 at priority 0, then 30 and 40 at priority 1, give 40: 30 replaces 50 despite
    // being smaller, and 40 wins the tie.
    if (priority > bestPriority) {
      best = v;
      bestPriority = priority;
    } else if (priority == bestPriority && v > best) {
      best = v;
    }
  });
  // A destroyed rectangle gives 0, not defaultValue.
  return live ? best : 0;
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
  if (!rect) return {};
  Pick min, preferred, flexible;
  const bool live = ForEachElement(rect, [&](ILayoutElement& element) {
    ILayoutElement* e = &element;
    // Asked once and shared by the three picks, yet each pick can end with a different element as
    // its winner.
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
  });
  if (!live) return {};
  // A minimum of 80 with a preferred size of 50 reports 80 as preferred; the flexible size is
  // independent of both.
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
  // Two walks with separate winners, so the minimum of one element can raise the preferred height
  // given by another.
  return std::max(GetLayoutProperty(r, [](ILayoutElement& e) { return e.minHeight(); }, 0),
                  GetLayoutProperty(r, [](ILayoutElement& e) { return e.preferredHeight(); }, 0));
}
float LayoutUtility::GetFlexibleHeight(RectTransform* r) {
  return GetLayoutProperty(r, [](ILayoutElement& e) { return e.flexibleHeight(); }, 0);
}

}  // namespace engine::ui
