// The engine system that owns and advances the running tweens (PreLateUpdate).
#pragma once
#include <memory>
#include <vector>

#include "engine/core/player.h"
#include "engine/tween/tween.h"

namespace engine {

class TweenSystem : public EngineSystem {
 public:
  static TweenSystem& Current();
  void PreLateUpdate() override;
  void Shutdown() override;

  void Add(TweenPtr t);
  const std::vector<TweenPtr>& tweens() const { return tweens_; }
  // Drops killed tweens now (also done every frame).
  void Prune();

 private:
  std::vector<TweenPtr> tweens_;
  bool updating_ = false;
  std::vector<TweenPtr> added_;
};

}  // namespace engine
