// Script-facing helpers for playing clips and animator states with callbacks:
// the helper inserts "onComplete" (at the clip's end) and "onStart" (at 0)
// events into the clips, and the receiver component on the animated object
// turns those events into calls of the callbacks it holds.
//
//   UserAnimationHelper::Play(animation, "pop", [](const std::string& clip) { ... }, nullptr);
#pragma once
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/anim/animation.h"
#include "engine/anim/animator.h"
#include "engine/core/component.h"

namespace engine::anim {

using ClipCallback = std::function<void(const std::string&)>;

class UserAnimationFrameEvent : public Component {
 public:
  VDX_OBJECT_TYPE(UserAnimationFrameEvent, Component)
  unsigned FrameHooks() const override { return 0; }

  ClipCallback onCompleteCallback;  // completions of clips without an entry below
  ClipCallback onStartCallback;     // starts of clips without an entry below
  std::map<std::string, ClipCallback> completeCallbackMap;
  std::map<std::string, ClipCallback> onStartCallbackMap;
  ClipCallback onFrameEventCallback;
  ClipCallback onPlayEffectCallback;
  ClipCallback onPlayParticleCallback;

  // A callback replaces the clip's entry; none removes it (the fallback applies).
  void setCompleteCallback(const std::string& clipName, ClipCallback cb);
  void setStartCallback(const std::string& clipName, ClipCallback cb);

  // Clip events.
  void onComplete(const std::string& clipName);
  void onStart(const std::string& clipName);
  void onFrameEvent(const std::string& data);
  void onPlayEffect(const std::string& data);
  void onPlayParticle(const std::string& data);
};

class UserAnimationHelper {
 public:
  // Each does nothing without the component.
  static void Play(Animation* animation, const std::string& clipName, ClipCallback complete, ClipCallback frame);
  static void PlayTakeStart(Animation* animation, const std::string& clipName, ClipCallback firstFrame,
                            ClipCallback complete, ClipCallback frame);
  static void PlayAnimator(Animator* animator, const std::string& clipName, ClipCallback complete,
                           ClipCallback frame);
  static void Stop(Animation* animation);
  static void Stop(Animator* animator);
  // Adds the event to every clip of the component that has none calling it
  // yet; the clips are shared assets, so the event stays for every later user.
  static void addCompleteEvent(Animation* animation);
  static void addCompleteEvent(Animator* animator);
  static void addFirstFrameEvent(Animation* animation);

 private:
  static UserAnimationFrameEvent* Receiver(Component* c);
};

}  // namespace engine::anim
