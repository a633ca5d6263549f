// The engine system that advances the Animation components and Animators of
// enabled objects once a frame, after Update and before LateUpdate (so
// LateUpdate sees this frame's pose), in the order they were enabled.
#pragma once
#include <vector>

#include "engine/core/player.h"

namespace engine::anim {

class AnimationDriver {
 public:
  virtual ~AnimationDriver() = default;
  virtual void StepAnimation(float scaledDt, float unscaledDt) = 0;
};

class AnimationSystem : public EngineSystem {
 public:
  // Null when no player runs.
  static AnimationSystem* Current();
  void Add(AnimationDriver* d);
  void Remove(AnimationDriver* d);
  void PreLateUpdate() override;
  void Shutdown() override { drivers_.clear(); }

 private:
  std::vector<AnimationDriver*> drivers_;
  bool stepping_ = false;
  bool holes_ = false;
};

}  // namespace engine::anim
