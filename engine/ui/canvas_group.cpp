/*
 * Stores a group's settings and works out what reaches a transform below it. A setter that changes
 * a value sends a notice down the hierarchy, while the three queries walk up from the transform
 * when asked, so no combined result is stored here. The queries share one walk, which makes them
 * agree on which groups count and where the search ends.
 */
#include "engine/ui/canvas_group.h"

#include <algorithm>

#include "engine/core/component_registry.h"
#include "engine/core/game_object.h"

namespace engine::ui {
namespace {

// Notifies the object's own behaviours before its children. The loop uses a local copy of the
// child list, so a callback that changes the hierarchy does not upset the iteration.
void SendGroupChanged(Transform* t) {
  ForEachUIBehaviour(t->gameObject(), [](UIBehaviour& b) { b.OnCanvasGroupChanged(); });
  auto kids = t->children();
  for (Transform* k : kids)
    if (!IsNull(k)) SendGroupChanged(k);
}

// Visits groups from t up to the root until fn returns false. A group that ignores its parents is
// itself still visited, and the walk ends after it.
template <class Fn>
void ForEachGroup(const Transform* t, Fn&& fn) {
  for (; t; t = t->parent()) {
    for (auto& c : t->gameObject()->components()) {
      if (c->IsDestroyed()) continue;
      auto* g = dynamic_cast<CanvasGroup*>(c.get());
      if (!g || !g->isActiveAndEnabled()) continue;
      if (!fn(*g) || g->ignoreParentGroups) return;
    }
  }
}

}  // namespace

void CanvasGroup::set_alpha(float a) {
  // Clamping comes before the comparison, so setting 1.5 on a group already at 1 sends no notice.
  a = std::clamp(a, 0.0f, 1.0f);
  if (a == alpha_) return;
  alpha_ = a;
  Changed();
}

void CanvasGroup::set_interactable(bool v) {
  if (v == interactable_) return;
  interactable_ = v;
  Changed();
}

void CanvasGroup::set_blocksRaycasts(bool v) {
  if (v == blocksRaycasts_) return;
  blocksRaycasts_ = v;
  Changed();
}

bool CanvasGroup::IsRaycastLocationValid(Vector2, render::Camera*) const { return blocksRaycasts_; }

void CanvasGroup::Changed() {
  if (transform()) SendGroupChanged(transform());
}

// Groups of 0.5 and 0.8 on the way up give 0.4; with no group the result is 1.
float CanvasGroup::GetAlphaFor(const Transform* t) {
  float a = 1;
  ForEachGroup(t, [&](const CanvasGroup& g) {
    a *= g.alpha();
    return true;
  });
  return a;
}

bool CanvasGroup::AllowsInteractionFor(const Transform* t) {
  bool ok = true;
  // One refusal settles the answer, so returning false ends the walk early.
  ForEachGroup(t, [&](const CanvasGroup& g) {
    ok = ok && g.interactable();
    return ok;
  });
  return ok;
}

bool CanvasGroup::AllowsRaycastsFor(const Transform* t) {
  bool ok = true;
  ForEachGroup(t, [&](const CanvasGroup& g) {
    ok = ok && g.blocksRaycasts();
    return ok;
  });
  return ok;
}

namespace {
nlohmann::json GetAlpha(const CanvasGroup& g) { return g.alpha(); }
// Goes through the setter so that loaded values are clamped and announced too.
void SetAlpha(CanvasGroup& g, const nlohmann::json& j) { g.set_alpha(j.get<float>()); }
nlohmann::json GetInteractable(const CanvasGroup& g) { return g.interactable(); }
void SetInteractable(CanvasGroup& g, const nlohmann::json& j) { g.set_interactable(j.get<bool>()); }
nlohmann::json GetBlocks(const CanvasGroup& g) { return g.blocksRaycasts(); }
void SetBlocks(CanvasGroup& g, const nlohmann::json& j) { g.set_blocksRaycasts(j.get<bool>()); }
}  // namespace

ENGINE_REGISTER_COMPONENT(CanvasGroup, r.Field("alpha", GetAlpha, SetAlpha)
                                           .Field("interactable", GetInteractable, SetInteractable)
                                           .Field("blocksRaycasts", GetBlocks, SetBlocks)
                                           .Field("ignoreParentGroups", &CanvasGroup::ignoreParentGroups))

}  // namespace engine::ui
