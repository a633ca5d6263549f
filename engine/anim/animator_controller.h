// Animator controllers: parameters, and layers of states (each playing a clip
// at a speed) joined by transitions that fire on conditions over the
// parameters and, optionally, once the source state has played to an exit
// time; a transition cross-fades for a duration in seconds. An asset (kind
// AnimatorController, docs/animation.md has the JSON form); the Animator
// component runs one.
#pragma once
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/anim/animation_clip.h"
#include "engine/core/enum_names.h"
#include "engine/core/object.h"

namespace engine::anim {

enum class AnimatorControllerParameterType : int { Float = 1, Int = 3, Bool = 4, Trigger = 9 };
constexpr auto EnumNames(AnimatorControllerParameterType) {
  using enum AnimatorControllerParameterType;
  return engine::MakeEnumNames<AnimatorControllerParameterType>(
      {{"Float", Float}, {"Int", Int}, {"Bool", Bool}, {"Trigger", Trigger}});
}

enum class AnimatorConditionMode : int { If = 1, IfNot = 2, Greater = 3, Less = 4, Equals = 6, NotEqual = 7 };
constexpr auto EnumNames(AnimatorConditionMode) {
  using enum AnimatorConditionMode;
  return engine::MakeEnumNames<AnimatorConditionMode>({{"If", If}, {"IfNot", IfNot}, {"Greater", Greater},
                                                       {"Less", Less}, {"Equals", Equals}, {"NotEqual", NotEqual}});
}

struct AnimatorControllerParameter {
  std::string name;
  AnimatorControllerParameterType type = AnimatorControllerParameterType::Float;
  float defaultFloat = 0;
  int defaultInt = 0;
  bool defaultBool = false;
};

struct AnimatorCondition {
  AnimatorConditionMode mode = AnimatorConditionMode::If;
  int parameter = -1;  // index into the controller's parameters
  float threshold = 0;
};

struct AnimatorTransition {
  int destination = -1;  // state index in the layer
  std::vector<AnimatorCondition> conditions;
  bool hasExitTime = false;
  float exitTime = 1;  // normalized time of the source state
  float duration = 0;  // seconds of cross-fade
  float offset = 0;    // normalized start time of the destination
};

struct AnimatorState {
  std::string name;
  std::shared_ptr<AnimationClip> clip;  // may be null: an empty state
  float speed = 1;
  int speedParameter = -1;  // a Float parameter multiplying speed, or -1
  std::vector<AnimatorTransition> transitions;
};

struct AnimatorControllerLayer {
  std::string name;
  float defaultWeight = 1;
  int defaultState = 0;
  std::vector<AnimatorState> states;
  std::vector<AnimatorTransition> anyStateTransitions;  // checked before the current state's
  int FindState(const std::string& name) const;
};

class ControllerError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class AnimatorController : public Object {
 public:
  VDX_OBJECT_TYPE(AnimatorController, Object)

  std::vector<AnimatorControllerParameter> parameters;
  std::vector<AnimatorControllerLayer> layers;

  int FindParameter(const std::string& name) const;
  // Every clip its states play, once each, in state order.
  std::vector<std::shared_ptr<AnimationClip>> animationClips() const;

  // Finds a state's clip by name (a clip asset of the same source, or a test's).
  using ClipResolver = std::function<std::shared_ptr<AnimationClip>(const std::string& name)>;
  // Reads the JSON form; throws ControllerError naming `assetName` and the fault.
  // A state's "clip" is a clip's name (found by `resolve`) or a clip object inline.
  static std::shared_ptr<AnimatorController> FromJson(const nlohmann::json& j, const std::string& assetName,
                                                      const ClipResolver& resolve);
  static std::shared_ptr<AnimatorController> Parse(std::string_view text, const std::string& assetName,
                                                   const ClipResolver& resolve);
};

}  // namespace engine::anim
