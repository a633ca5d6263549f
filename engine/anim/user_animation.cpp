/*
 * Plays clips and animator states and routes the events they raise to callbacks. The static
 * helpers find or add a receiver component on the animated object, put the needed events into the
 * clips, store the callbacks on the receiver and then start playback. When a start or completion
 * event arrives, the receiver calls the clip's own callback or else the fallback. Events live in
 * the clips while callbacks live on the receiver, so two objects sharing a clip can react
 * differently.
 */
#include "engine/anim/user_animation.h"

#include "engine/core/component_registry.h"
#include "engine/core/game_object.h"

namespace engine::anim {

ENGINE_REGISTER_COMPONENT(UserAnimationFrameEvent,
                          r.Message("onComplete", &UserAnimationFrameEvent::onComplete)
                              .Message("onStart", &UserAnimationFrameEvent::onStart)
                              .Message("onFrameEvent", &UserAnimationFrameEvent::onFrameEvent)
                              .Message("onPlayEffect", &UserAnimationFrameEvent::onPlayEffect)
                              .Message("onPlayParticle", &UserAnimationFrameEvent::onPlayParticle))

namespace {

// An empty std::function tests false, so passing none erases the entry instead of storing one that
// would hide the fallback in Dispatch.
void SetOrRemove(std::map<std::string, ClipCallback>& map, const std::string& clip, ClipCallback cb) {
  if (cb) map[clip] = std::move(cb);
  else map.erase(clip);
}

void Dispatch(const std::map<std::string, ClipCallback>& map, const ClipCallback& fallback, const std::string& clip) {
  auto it = map.find(clip);
  // Copied: the callback may replace its own entry.
  ClipCallback cb = it != map.end() ? it->second : fallback;
  if (cb) cb(clip);
}

// Leaves a clip alone once it has an event for this function, so repeated Play calls don't pile up
// events and multiply the callbacks. The clip's name travels with the event and is the key
// Dispatch looks up.
void AddEventTo(AnimationClip& clip, const char* function, float time) {
  if (clip.HasEvent(function)) return;
  clip.AddEvent({time, function, clip.name()});
}

}  // namespace

void UserAnimationFrameEvent::setCompleteCallback(const std::string& clip, ClipCallback cb) {
  SetOrRemove(completeCallbackMap, clip, std::move(cb));
}
void UserAnimationFrameEvent::setStartCallback(const std::string& clip, ClipCallback cb) {
  SetOrRemove(onStartCallbackMap, clip, std::move(cb));
}
void UserAnimationFrameEvent::onComplete(const std::string& clip) { Dispatch(completeCallbackMap, onCompleteCallback, clip); }
void UserAnimationFrameEvent::onStart(const std::string& clip) { Dispatch(onStartCallbackMap, onStartCallback, clip); }
void UserAnimationFrameEvent::onFrameEvent(const std::string& d) {
  // Calls a copy, so the callback may replace or clear the member while it runs.
  if (auto cb = onFrameEventCallback) cb(d);
}
void UserAnimationFrameEvent::onPlayEffect(const std::string& d) {
  if (auto cb = onPlayEffectCallback) cb(d);
}
void UserAnimationFrameEvent::onPlayParticle(const std::string& d) {
  if (auto cb = onPlayParticleCallback) cb(d);
}

// Reuses an existing receiver, which keeps callbacks set earlier. Null when the component has no
// game object, so callers check before storing callbacks.
UserAnimationFrameEvent* UserAnimationHelper::Receiver(Component* c) {
  GameObject* go = c->gameObject();
  if (!go) return nullptr;
  auto* r = go->GetComponent<UserAnimationFrameEvent>();
  return r ? r : go->AddComponent<UserAnimationFrameEvent>();
}

void UserAnimationHelper::addCompleteEvent(Animation* animation) {
  if (IsNull(animation)) return;
  Receiver(animation);
  for (const auto& s : animation->states())
    if (s->clip()) AddEventTo(*s->clip(), "onComplete", s->clip()->length);
}

void UserAnimationHelper::addCompleteEvent(Animator* animator) {
  if (IsNull(animator)) return;
  Receiver(animator);
  if (animator->runtimeAnimatorController)
    for (const auto& clip : animator->runtimeAnimatorController->animationClips())
      AddEventTo(*clip, "onComplete", clip->length);
}

void UserAnimationHelper::addFirstFrameEvent(Animation* animation) {
  if (IsNull(animation)) return;
  Receiver(animation);
  for (const auto& s : animation->states())
    if (s->clip()) AddEventTo(*s->clip(), "onStart", 0);
}

void UserAnimationHelper::Play(Animation* animation, const std::string& clipName, ClipCallback complete,
                               ClipCallback frame) {
  if (IsNull(animation)) return;
  UserAnimationFrameEvent* r = Receiver(animation);
  if (!r) return;
  addCompleteEvent(animation);
  // Stored before playback starts, so an event of this run finds its callback. An empty `complete`
  // drops the entry left by an earlier Play of the clip.
  r->setCompleteCallback(clipName, std::move(complete));
  r->onFrameEventCallback = std::move(frame);
  animation->Play(clipName);
}

void UserAnimationHelper::PlayTakeStart(Animation* animation, const std::string& clipName, ClipCallback firstFrame,
                                        ClipCallback complete, ClipCallback frame) {
  if (IsNull(animation)) return;
  UserAnimationFrameEvent* r = Receiver(animation);
  if (!r) return;
  addFirstFrameEvent(animation);
  addCompleteEvent(animation);
  r->setStartCallback(clipName, std::move(firstFrame));
  r->setCompleteCallback(clipName, complete);
  r->onFrameEventCallback = std::move(frame);
  animation->Play(clipName);
}

void UserAnimationHelper::PlayAnimator(Animator* animator, const std::string& clipName, ClipCallback complete,
                                       ClipCallback frame) {
  if (IsNull(animator)) return;
  UserAnimationFrameEvent* r = Receiver(animator);
  if (!r) return;
  addCompleteEvent(animator);
  r->setCompleteCallback(clipName, complete);
  // Also set as the fallback, because the name given to Play may differ from the clip's own name,
  // which the event carries. Completions of other clips without an entry reach it too.
  r->onCompleteCallback = std::move(complete);
  r->onFrameEventCallback = std::move(frame);
  animator->Play(clipName);
}

void UserAnimationHelper::Stop(Animation* animation) {
  if (!IsNull(animation)) animation->Stop();
}

void UserAnimationHelper::Stop(Animator* animator) {
  // Stops by disabling the component; the receiver and its callbacks stay as they are.
  if (!IsNull(animator)) animator->set_enabled(false);
}

}  // namespace engine::anim
