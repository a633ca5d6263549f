// What a selectable's animation transition drives: a component on the same
// object that takes named triggers (the animator implements it). Declared
// here so that the UI does not depend on the animation code.
#pragma once
#include <string>

namespace engine::ui {

class IAnimationTriggerTarget {
 public:
  virtual ~IAnimationTriggerTarget() = default;
  virtual void SetTrigger(const std::string& name) = 0;
  virtual void ResetTrigger(const std::string& name) = 0;
  // False while it cannot play (no controller, disabled): the transition skips it.
  virtual bool CanTakeTriggers() const { return true; }
};

}  // namespace engine::ui
