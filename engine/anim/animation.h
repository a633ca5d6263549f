// The clip-list animation component: named clips played, stopped and
// cross-faded on its object's tree. Each clip has a state (time, speed,
// weight, wrap mode). Clip events call their method with their string on every
// component of this object that handles it (Component::HandleMessage: methods
// declared in the component registry, and script behaviours).
//
//   auto* anim = go->AddComponent<engine::anim::Animation>();
//   anim->AddClip(clip, "pop");
//   anim->Play("pop");
//   anim->CrossFade("idle", 0.25f);
//
// Clips advance once a frame after Update (the animation system, before
// LateUpdate), with scaled time. A clip started during a frame is sampled at
// its time 0 in that frame, firing its events at 0; it moves on from the next
// frame. A clip that does not loop stops after the frame in which it reached
// its end (ClampForever holds the last pose and keeps playing).
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/anim/animation_clip.h"
#include "engine/anim/animation_system.h"
#include "engine/anim/clip_sampler.h"
#include "engine/core/component.h"

namespace engine::anim {

class Animation;

class AnimationState {
 public:
  const std::string& name() const { return name_; }
  const std::shared_ptr<AnimationClip>& clip() const { return clip_; }
  bool enabled() const { return enabled_; }
  void set_enabled(bool on);
  // Seconds since the state started (not wrapped: a looping clip's time runs on).
  float time() const { return static_cast<float>(playback_.time()); }
  // Jumps without firing the events in between.
  void set_time(float t);
  float normalizedTime() const;
  void set_normalizedTime(float t);
  float length() const { return clip_ ? clip_->length : 0; }
  float speed = 1;
  float weight = 0;
  // Default: the component's wrap mode, and then the clip's.
  WrapMode wrapMode = WrapMode::Default;
  WrapMode EffectiveWrapMode() const;

 private:
  friend class Animation;
  Animation* owner_ = nullptr;
  std::string name_;
  std::shared_ptr<AnimationClip> clip_;
  ClipPlayback playback_;
  bool enabled_ = false;
  bool fresh_ = false;          // started this frame: sampled at 0 before moving on
  float targetWeight_ = 1;      // cross-fades move weight toward it
  float fadeSpeed_ = 0;         // weight per second; 0 = none running
  bool stopWhenFaded_ = false;
  unsigned playId_ = 0;
};

class Animation : public Component, public AnimationDriver {
 public:
  Animation();
  ~Animation() override;
  VDX_OBJECT_TYPE(Animation, Component)
  unsigned FrameHooks() const override { return 0; }

  // The clip Play() plays; AddClip of it is implied.
  std::shared_ptr<AnimationClip> clip;
  bool playAutomatically = true;
  WrapMode wrapMode = WrapMode::Default;
  // Scaled (false) or unscaled (true) frame time.
  bool unscaledTime = false;

  void AddClip(std::shared_ptr<AnimationClip> clip, const std::string& name);
  void RemoveClip(const std::string& name);
  int GetClipCount() const { return static_cast<int>(states_.size()); }
  AnimationState* GetState(const std::string& name) const;
  AnimationState* operator[](const std::string& name) const { return GetState(name); }
  const std::vector<std::unique_ptr<AnimationState>>& states() const { return states_; }

  // Plays the default clip (false when there is none).
  bool Play();
  // Plays the named clip and stops the others at once. A clip already playing
  // keeps its time. False (and a warning) when the clip is not in the list.
  bool Play(const std::string& name);
  // Fades the named clip in over `fadeLength` seconds and the others out.
  bool CrossFade(const std::string& name, float fadeLength = 0.3f);
  void Stop();
  void Stop(const std::string& name);
  void Rewind();
  void Rewind(const std::string& name);
  bool IsPlaying(const std::string& name) const;
  bool isPlaying() const;
  // Samples the playing clips at their current times now.
  void Sample();

  // ---- driven by the animation system ----
  void Step(float dt);
  void StepAnimation(float scaledDt, float unscaledDt) override { Step(unscaledTime ? unscaledDt : scaledDt); }

  void Awake() override;
  void Start() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  AnimationState* StateOrWarn(const std::string& name, const char* what);
  AnimationState& StateFor(const std::shared_ptr<AnimationClip>& clip, const std::string& name);
  void StartState(AnimationState& s);
  void StopState(AnimationState& s);
  void FireEvents(AnimationState& s, double toTime);
  void SampleAll();

  std::vector<std::unique_ptr<AnimationState>> states_;
  std::unique_ptr<PoseMixer> mixer_;
  int stepping_ = 0;
};

}  // namespace engine::anim
