/*
 * Steps the registered animation drivers on every PreLateUpdate in the order they were added,
 * through raw pointers it does not own, so a driver must be removed before it is deleted.
 */
#include "engine/anim/animation_system.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/core/time.h"

namespace engine::anim {

AnimationSystem* AnimationSystem::Current() {
  Player* p = Player::Current();
  return p ? &p->GetSystem<AnimationSystem>() : nullptr;
}

void AnimationSystem::Add(AnimationDriver* d) {
  if (std::find(drivers_.begin(), drivers_.end(), d) == drivers_.end()) drivers_.push_back(d);
}

void AnimationSystem::Remove(AnimationDriver* d) {
  auto it = std::find(drivers_.begin(), drivers_.end(), d);
  if (it == drivers_.end()) return;
  // Erasing now would move the later drivers down one index, and the loop would skip the next one.
  if (stepping_) {
    *it = nullptr;  // the loop runs by index; compacted after it
    holes_ = true;
  } else {
    drivers_.erase(it);
  }
}

void AnimationSystem::PreLateUpdate() {
  const float scaled = Time::deltaTime();
  const float unscaled = Time::unscaledDeltaTime();
  stepping_ = true;
  // Drivers enabled by an event during the loop are appended and step this frame.
  for (std::size_t i = 0; i < drivers_.size(); ++i)
    if (AnimationDriver* d = drivers_[i]) {
      // A std::exception from one driver is logged, and the drivers after it still step.
      try {
        d->StepAnimation(scaled, unscaled);
      } catch (const std::exception& e) {
        Debug::LogException(std::string("animation step: ") + e.what());
      }
    }
  stepping_ = false;
  if (holes_) {
    drivers_.erase(std::remove(drivers_.begin(), drivers_.end(), nullptr), drivers_.end());
    holes_ = false;
  }
}

}  // namespace engine::anim
