/*
 * Holds the top-level tweens and advances them once per frame. While the update loop runs, Add
 * puts new tweens in a second list, so callbacks can create tweens without disturbing the walk.
 * That list joins the main one afterwards, once killed and nested tweens are pruned.
 */
#include "engine/tween/tween_system.h"

#include <algorithm>

#include "engine/core/time.h"

namespace engine {

TweenSystem& TweenSystem::Current() { return Player::Require().GetSystem<TweenSystem>(); }

void TweenSystem::Add(TweenPtr t) {
  if (!t) return;
  // Tweens made by a tween's callback start with the next frame.
  (updating_ ? added_ : tweens_).push_back(std::move(t));
}

void TweenSystem::Prune() {
  tweens_.erase(std::remove_if(tweens_.begin(), tweens_.end(),
                               [](const TweenPtr& t) { return !t->IsActive() || t->isNested(); }),
                tweens_.end());
}

void TweenSystem::PreLateUpdate() {
  Prune();
  updating_ = true;
  const float scaled = Time::deltaTime();
  const float unscaled = Time::unscaledDeltaTime();
  // By index: the list only grows into added_ while updating.
  for (std::size_t i = 0; i < tweens_.size(); ++i) {
    // This copy keeps the tween alive even if a callback prunes the list.
    TweenPtr t = tweens_[i];
    if (!t->IsActive() || t->isNested()) continue;
    t->UpdateBy(t->isIndependentUpdate() ? unscaled : scaled);
  }
  updating_ = false;
  Prune();
  for (auto& t : added_) tweens_.push_back(std::move(t));
  added_.clear();
}

void TweenSystem::Shutdown() {
  // Moved out first, so the loop walks a list nobody else can change.
  auto all = std::move(tweens_);
  tweens_.clear();
  added_.clear();
  for (auto& t : all) t->MarkKilled();
}

}  // namespace engine
