// The Animator: runs an animator controller on its object's tree. Each layer
// plays one state (and, during a transition, cross-fades into the next);
// transitions fire on the controller's parameters, set here by scripts and
// controls, and on exit times. The clip events of the playing states call their
// methods on this object's components, as the Animation component's do.
//
//   animator->runtimeAnimatorController = controller;
//   animator->SetTrigger("Pressed");
//   if (animator->GetCurrentAnimatorStateInfo(0).IsName("Pressed")) ...
//
// Steps once a frame after Update (the animation system): a state entered is
// sampled at its start in the frame it is entered; transitions are checked after
// the states have moved on, and one that fires starts in the same frame.
// Triggers stay set until a transition consumes them (or ResetTrigger).
#pragma once
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/anim/animation_system.h"
#include "engine/anim/animator_controller.h"
#include "engine/anim/clip_sampler.h"
#include "engine/core/component.h"
#include "engine/core/enum_names.h"
#include "engine/ui/controls/animation_trigger_target.h"

namespace engine::anim {

enum class AnimatorUpdateMode : int { Normal = 0, AnimatePhysics = 1, UnscaledTime = 2 };
constexpr auto EnumNames(AnimatorUpdateMode) {
  using enum AnimatorUpdateMode;
  return engine::MakeEnumNames<AnimatorUpdateMode>(
      {{"Normal", Normal}, {"AnimatePhysics", AnimatePhysics}, {"UnscaledTime", UnscaledTime}});
}

struct AnimatorStateInfo {
  std::string layerName;
  std::string stateName;
  float normalizedTime = 0;  // whole cycles count: 2.5 is half-way through the third
  float length = 0;          // seconds of the state's clip at speed 1
  float speed = 1;
  bool loop = false;
  // The state's name, or "<layer>.<state>".
  bool IsName(const std::string& name) const;
};

// A selectable control with the Animation transition sets its state triggers here.
class Animator : public Component, public AnimationDriver, public ui::IAnimationTriggerTarget {
 public:
  Animator();
  ~Animator() override;
  VDX_OBJECT_TYPE(Animator, Component)
  unsigned FrameHooks() const override { return 0; }

  std::shared_ptr<AnimatorController> runtimeAnimatorController;
  AnimatorUpdateMode updateMode = AnimatorUpdateMode::Normal;
  float speed = 1;

  // Jumps to the state (in `layer`, or in the first layer that has it when -1)
  // at `normalizedTime`, cancelling a transition. False (and a warning) when no
  // such state exists.
  bool Play(const std::string& stateName, int layer = -1, float normalizedTime = 0);
  // Cross-fades to the state over `duration` seconds.
  bool CrossFade(const std::string& stateName, float duration, int layer = -1);

  void SetTrigger(const std::string& name) override;
  // Resetting a trigger the controller does not have is not an error: controls
  // reset every state trigger, and a controller may use only some of them.
  void ResetTrigger(const std::string& name) override;
  bool CanTakeTriggers() const override { return enabled() && runtimeAnimatorController != nullptr; }
  void SetBool(const std::string& name, bool value);
  void SetInteger(const std::string& name, int value);
  void SetFloat(const std::string& name, float value);
  bool GetBool(const std::string& name) const;
  int GetInteger(const std::string& name) const;
  float GetFloat(const std::string& name) const;

  int layerCount() const;
  AnimatorStateInfo GetCurrentAnimatorStateInfo(int layer) const;
  AnimatorStateInfo GetNextAnimatorStateInfo(int layer) const;
  bool IsInTransition(int layer) const;
  float GetLayerWeight(int layer) const;
  void SetLayerWeight(int layer, float weight);

  // Back to the default states and parameter values (also when the controller
  // is replaced).
  void Rebind();

  // ---- driven by the animation system ----
  void Step(float dt);
  void StepAnimation(float scaledDt, float unscaledDt) override {
    Step(updateMode == AnimatorUpdateMode::UnscaledTime ? unscaledDt : scaledDt);
  }

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  struct Playing {
    int state = -1;
    ClipPlayback playback;
    bool fresh = false;
  };
  struct Layer {
    Playing current;
    Playing next;  // state -1: no transition
    float transitionDuration = 0;
    float transitionElapsed = 0;
    float weight = 1;
  };
  struct Value {
    float f = 0;
    int i = 0;
    bool b = false;
  };

  bool EnsureBound();
  int Param(const std::string& name, AnimatorControllerParameterType type, const char* what) const;
  void Enter(int layerIndex, Playing& p, int state, float normalizedTime);
  void StartTransition(int layerIndex, const AnimatorTransition& t);
  bool Holds(int layerIndex, const AnimatorTransition& t, const Playing& from, double prevNormalized) const;
  void CheckTransitions(int layerIndex, double prevNormalized);
  void Advance(int layerIndex, Playing& p, double dt, bool events);
  double StateSpeed(int layerIndex, int state) const;
  AnimatorStateInfo Info(int layerIndex, const Playing& p) const;

  std::shared_ptr<AnimatorController> bound_;
  std::vector<Layer> layers_;
  std::vector<Value> values_;
  std::unique_ptr<PoseMixer> mixer_;
  unsigned generation_ = 0;
  mutable std::set<std::string> warned_;
};

}  // namespace engine::anim
