// Animation for scripts, under Engine: curves, clips and their events, the
// clip-list Animation component with its states, the Animator and its state
// info; and VDX.UserAnimationHelper / VDX.UserAnimationFrameEvent, which play
// clips with completion and start callbacks.
#include <optional>
#include <string>
#include <vector>

#include "engine/anim/anim_tweens.h"
#include "engine/anim/animation.h"
#include "engine/anim/animation_clip.h"
#include "engine/anim/animation_curve.h"
#include "engine/anim/animator.h"
#include "engine/anim/animator_controller.h"
#include "engine/anim/user_animation.h"
#include "engine/core/transform.h"
#include "engine/render/renderers.h"
#include "engine/tween/tween.h"
#include "engine/ui/graphic.h"
#include "lua/engine/component_fields.h"
#include "lua/engine/engine_lua.h"
#include "lua/lua.h"

namespace lua {

namespace {

using namespace engine::anim;

// Each helper binds host types by chaining calls on a Class builder, and RegisterEngineAnim at the
// end of the file runs the helpers in turn for one state. Plain members are bound by pointer.
// Lambdas step in where a script may leave out arguments, where a host overload has to be picked,
// or where a parser's exception is turned into a script error. An std::optional parameter marks an
// argument that may be missing, and the lambda supplies its default before the host call. The
// tween helper differs from the rest: it reopens classes that must already be bound in this state.
void RegisterCurves(State& s) {
  Enum<WrapMode>(s, "Engine.WrapMode");
  Class<Keyframe>(s, "Engine.Keyframe")
      .Constructor([](std::optional<float> t, std::optional<float> v, std::optional<float> in,
                      std::optional<float> out) {
        // Each argument falls back to 0 on its own, so a script calling Keyframe(1, 5) builds
        // Keyframe{1, 5, 0, 0}, with both tangents at 0.
        return Keyframe{t.value_or(0), v.value_or(0), in.value_or(0), out.value_or(0)};
      })
      .Field("time", &Keyframe::time)
      .Field("value", &Keyframe::value)
      .Field("inTangent", &Keyframe::inTangent)
      .Field("outTangent", &Keyframe::outTangent);
  // The two AddKey entries form one overload set told apart by argument count: counting self, the
  // time and value form takes three and the Keyframe form two. The keys getter is a lambda with a
  // deduced return type, which drops any reference, so scripts are handed a value and not the
  // curve's own list. Constructing without keys starts from an empty vector.
  Class<AnimationCurve>(s, "Engine.AnimationCurve")
      .Constructor([](std::optional<std::vector<Keyframe>> keys) { return AnimationCurve(keys.value_or(std::vector<Keyframe>{})); })
      .StaticFunction("Constant", &AnimationCurve::Constant)
      .StaticFunction("Linear", &AnimationCurve::Linear)
      .StaticFunction("EaseInOut", &AnimationCurve::EaseInOut)
      .Method("Evaluate", &AnimationCurve::Evaluate)
      .Method("AddKey", [](AnimationCurve& c, float t, float v) { return c.AddKey(t, v); })
      .Method("AddKey", [](AnimationCurve& c, const Keyframe& k) { return c.AddKey(k); })
      .Method("MoveKey", &AnimationCurve::MoveKey)
      .Method("RemoveKey", &AnimationCurve::RemoveKey)
      .Property("length", &AnimationCurve::length)
      .Property("keys", [](const AnimationCurve& c) { return c.keys(); })
      .Field("preWrapMode", &AnimationCurve::preWrapMode)
      .Field("postWrapMode", &AnimationCurve::postWrapMode);
}

void RegisterClips(State& s) {
  Class<AnimationEvent>(s, "Engine.AnimationEvent")
      .Constructor([](std::optional<float> time, std::optional<std::string> fn, std::optional<std::string> arg) {
        // The constructor covers only three of the five bound fields. floatParameter and
        // intParameter keep whatever a default AnimationEvent holds until the script assigns them.
        // A missing time becomes 0 and missing strings become empty.
        AnimationEvent e;
        e.time = time.value_or(0);
        e.functionName = fn.value_or("");
        e.stringParameter = arg.value_or("");
        return e;
      })
      .Field("time", &AnimationEvent::time)
      .Field("functionName", &AnimationEvent::functionName)
      .Field("stringParameter", &AnimationEvent::stringParameter)
      .Field("floatParameter", &AnimationEvent::floatParameter)
      .Field("intParameter", &AnimationEvent::intParameter);
  // Clips are created through make_shared because ownership is shared: the Animation bindings
  // below take clips as shared_ptr, so a component and a script can hold the same clip.
  Class<AnimationClip, engine::Object>(s, "Engine.AnimationClip")
      .Constructor([] { return std::make_shared<AnimationClip>(); })
      // Reads the documented JSON form; a malformed clip is a script error naming it.
      .StaticFunction("FromJson",
                      [](const std::string& text, std::optional<std::string> name) {
                        // Only ClipError is translated here. Other exceptions leave the lambda
                        // unchanged and are raised as Lua errors by the wrapper around every bound
                        // call. Without a name argument the parser is given "clip".
                        try {
                          return AnimationClip::Parse(text, name.value_or("clip"));
                        } catch (const ClipError& e) {
                          throw Error(e.what());
                        }
                      })
      .Field("length", &AnimationClip::length)
      .Field("frameRate", &AnimationClip::frameRate)
      .Field("wrapMode", &AnimationClip::wrapMode)
      .Field("legacy", &AnimationClip::legacy)
      .Property("events", [](const AnimationClip& c) { return c.events(); })
      .Method("AddEvent", &AnimationClip::AddEvent)
      .Method("SetCurve", &AnimationClip::SetCurve)
      .Method("ClearCurves", &AnimationClip::ClearCurves);
}

void RegisterAnimation(State& s) {
  // No constructor is bound here, so scripts work on states the host hands out. enabled, time and
  // normalizedTime are written through host setters, while speed, weight and wrapMode are stored
  // straight into the members without any host code running.
  Class<AnimationState>(s, "Engine.AnimationState")
      .Property("name", [](const AnimationState& a) { return a.name(); })
      .Property("clip", [](const AnimationState& a) { return a.clip(); })
      .Property("enabled", &AnimationState::enabled, &AnimationState::set_enabled)
      .Property("time", &AnimationState::time, &AnimationState::set_time)
      .Property("normalizedTime", &AnimationState::normalizedTime, &AnimationState::set_normalizedTime)
      .Property("length", &AnimationState::length)
      .Field("speed", &AnimationState::speed)
      .Field("weight", &AnimationState::weight)
      .Field("wrapMode", &AnimationState::wrapMode);
  // BindSerializedFields receives the fresh builder first, and the chain continues on what it
  // returns. Play, Stop and Rewind pick a host overload by whether a name was passed: none calls
  // the version without arguments, while an empty string still counts as a name.
  BindSerializedFields(Class<Animation, engine::Component>(s, "Engine.Animation"))
      .Property("clip", [](const Animation& a) { return a.clip; },
                [](Animation& a, std::shared_ptr<AnimationClip> c) { a.clip = std::move(c); })
      .Method("AddClip", [](Animation& a, std::shared_ptr<AnimationClip> c, std::optional<std::string> name) {
        // The argument of value_or is evaluated even when a name was given, so the null test on c
        // is needed in both cases. A clip called "run" added without a name is registered as
        // "run"; a null clip without a name passes an empty string on to AddClip.
        a.AddClip(c, name.value_or(c ? c->name() : std::string()));
      })
      .Method("RemoveClip", &Animation::RemoveClip)
      .Method("GetClipCount", &Animation::GetClipCount)
      .Method("GetState", &Animation::GetState)
      .Method("Play", [](Animation& a, std::optional<std::string> name) { return name ? a.Play(*name) : a.Play(); })
      .Method("CrossFade", [](Animation& a, const std::string& name, std::optional<float> fade) {
        // The default applies only when the argument is missing, so an explicit 0 is passed on as
        // 0 and not replaced by 0.3.
        return a.CrossFade(name, fade.value_or(0.3f));
      })
      .Method("Stop", [](Animation& a, std::optional<std::string> name) { name ? a.Stop(*name) : a.Stop(); })
      .Method("Rewind", [](Animation& a, std::optional<std::string> name) { name ? a.Rewind(*name) : a.Rewind(); })
      .Method("IsPlaying", &Animation::IsPlaying)
      .Property("isPlaying", &Animation::isPlaying)
      .Method("Sample", &Animation::Sample);
}

void RegisterAnimator(State& s) {
  Enum<AnimatorUpdateMode>(s, "Engine.AnimatorUpdateMode");
  // ReadOnlyField installs a getter and no setter, so scripts can read these values but not write
  // them back.
  Class<AnimatorStateInfo>(s, "Engine.AnimatorStateInfo")
      .Method("IsName", &AnimatorStateInfo::IsName)
      .ReadOnlyField("normalizedTime", &AnimatorStateInfo::normalizedTime)
      .ReadOnlyField("length", &AnimatorStateInfo::length)
      .ReadOnlyField("speed", &AnimatorStateInfo::speed)
      .ReadOnlyField("loop", &AnimatorStateInfo::loop);
  Class<AnimatorController, engine::Object>(s, "Engine.AnimatorController")
      .StaticFunction("FromJson",
                      [](const std::string& text, std::optional<std::string> name,
                         std::optional<std::vector<std::shared_ptr<AnimationClip>>> clips) {
                        // A missing clip list becomes an empty one, which makes every lookup below
                        // return null. The resolver captures this local by reference, so it may be
                        // used only while Parse is running and must not be kept afterwards.
                        auto list = clips.value_or(std::vector<std::shared_ptr<AnimationClip>>{});
                        try {
                          return AnimatorController::Parse(text, name.value_or("controller"),
                                                           [&list](const std::string& n) {
                                                             // The search is linear and the first match wins;
                                                             // null entries are skipped. With clips named "walk",
                                                             // "run", "run", a request for "run" returns the
                                                             // second entry.
                                                             for (auto& c : list)
                                                               if (c && c->name() == n) return c;
                                                             // The empty pointer is spelled with its full type
                                                             // because both returns of the lambda must deduce the
                                                             // same type; a bare nullptr would not compile.
                                                             return std::shared_ptr<AnimationClip>();
                                                           });
                        } catch (const ControllerError& e) {
                          // Gives a controller that fails to parse the same treatment as a clip:
                          // the parser's message becomes the script error.
                          throw Error(e.what());
                        }
                      })
      .Property("animationClips", [](const AnimatorController& c) { return c.animationClips(); });
  BindSerializedFields(Class<Animator, engine::Component>(s, "Engine.Animator"))
      .Property("runtimeAnimatorController", [](const Animator& a) { return a.runtimeAnimatorController; },
                [](Animator& a, std::shared_ptr<AnimatorController> c) { a.runtimeAnimatorController = std::move(c); })
      .Method("Play", [](Animator& a, const std::string& state, std::optional<int> layer, std::optional<float> t) {
        // Play("Idle") reaches the host as Play("Idle", -1, 0).
        return a.Play(state, layer.value_or(-1), t.value_or(0));
      })
      .Method("CrossFade", [](Animator& a, const std::string& state, float d, std::optional<int> layer) {
        // Unlike CrossFade on Animation, the number after the state name is required here; only
        // the layer may be left out, and it then becomes -1.
        return a.CrossFade(state, d, layer.value_or(-1));
      })
      .Method("SetTrigger", &Animator::SetTrigger)
      .Method("ResetTrigger", &Animator::ResetTrigger)
      .Method("SetBool", &Animator::SetBool)
      .Method("SetInteger", &Animator::SetInteger)
      .Method("SetFloat", &Animator::SetFloat)
      .Method("GetBool", &Animator::GetBool)
      .Method("GetInteger", &Animator::GetInteger)
      .Method("GetFloat", &Animator::GetFloat)
      .Method("GetCurrentAnimatorStateInfo", &Animator::GetCurrentAnimatorStateInfo)
      .Method("GetNextAnimatorStateInfo", &Animator::GetNextAnimatorStateInfo)
      .Method("IsInTransition", &Animator::IsInTransition)
      .Method("GetLayerWeight", &Animator::GetLayerWeight)
      .Method("SetLayerWeight", &Animator::SetLayerWeight)
      .Property("layerCount", &Animator::layerCount)
      .Method("Rebind", &Animator::Rebind);
}

void RegisterHelpers(State& s) {
  // Names ending in Callback without a set prefix are data members that scripts read and assign
  // directly; the other names are host methods. Only the complete and start callbacks also have a
  // setter method, so the remaining three are set by assignment.
  Class<UserAnimationFrameEvent, engine::Component>(s, "VDX.UserAnimationFrameEvent")
      .Field("onCompleteCallback", &UserAnimationFrameEvent::onCompleteCallback)
      .Field("onStartCallback", &UserAnimationFrameEvent::onStartCallback)
      .Field("onFrameEventCallback", &UserAnimationFrameEvent::onFrameEventCallback)
      .Field("onPlayEffectCallback", &UserAnimationFrameEvent::onPlayEffectCallback)
      .Field("onPlayParticleCallback", &UserAnimationFrameEvent::onPlayParticleCallback)
      .Method("setCompleteCallback", &UserAnimationFrameEvent::setCompleteCallback)
      .Method("setStartCallback", &UserAnimationFrameEvent::setStartCallback)
      .Method("onComplete", &UserAnimationFrameEvent::onComplete)
      .Method("onStart", &UserAnimationFrameEvent::onStart)
      .Method("onFrameEvent", &UserAnimationFrameEvent::onFrameEvent)
      .Method("onPlayEffect", &UserAnimationFrameEvent::onPlayEffect)
      .Method("onPlayParticle", &UserAnimationFrameEvent::onPlayParticle);
  using H = UserAnimationHelper;
  // Stop and addCompleteEvent each have two entries taking one argument, so dispatch has to decide
  // by type, Animation or Animator. The lambdas fix the parameter type, which the bare address of
  // an overloaded function could not do, and they drop any result of the host call.
  Class<H>(s, "VDX.UserAnimationHelper")
      .StaticFunction("Play", &H::Play)
      .StaticFunction("PlayTakeStart", &H::PlayTakeStart)
      .StaticFunction("PlayAnimator", &H::PlayAnimator)
      .StaticFunction("Stop", [](Animation* a) { H::Stop(a); })
      .StaticFunction("Stop", [](Animator* a) { H::Stop(a); })
      .StaticFunction("addCompleteEvent", [](Animation* a) { H::addCompleteEvent(a); })
      .StaticFunction("addCompleteEvent", [](Animator* a) { H::addCompleteEvent(a); })
      .StaticFunction("addFirstFrameEvent", &H::addFirstFrameEvent);
}

// The tween additions, on the classes they act on.
void RegisterTweenAdditions(State& s) {
  using engine::Transform;
  using engine::TweenPtr;
  // Extend throws when Transform is not yet bound in this state. The declared TweenPtr return type
  // converts what the host call returns to the common tween handle, so scripts get the same kind
  // of object from each of these methods.
  Class<Transform>::Extend(s)
      .Method("DORotate", [](Transform& t, const engine::Vector3& e, float d) -> TweenPtr {
        return engine::DORotate(&t, e, d);
      })
      .Method("DORotateQuaternion", [](Transform& t, const engine::Quaternion& q, float d) -> TweenPtr {
        return engine::DORotateQuaternion(&t, q, d);
      })
      .Method("DOLocalRotateQuaternion", [](Transform& t, const engine::Quaternion& q, float d) -> TweenPtr {
        return engine::DOLocalRotateQuaternion(&t, q, d);
      });
  Class<engine::Tween>::Extend(s).Method("SetLookAhead", [](engine::Tween& t, float lookAhead) -> TweenPtr {
    // SetLookAhead belongs to PathTweener but is bound on Tween, because scripts hold their tweens
    // as TweenPtr. The cast yields null for other kinds of tween, and the call then raises an
    // error instead of being silently ignored.
    auto* path = dynamic_cast<engine::PathTweener*>(&t);
    if (!path) throw Error("SetLookAhead: the tween does not follow a path");
    return path->SetLookAhead(lookAhead);
  });
  using engine::render::SpriteRenderer;
  // The host overloads of DOColor and DOFade are chosen by the pointer type, SpriteRenderer here
  // and Graphic below.
  Class<SpriteRenderer>::Extend(s)
      .Method("DOColor", [](SpriteRenderer& r, const engine::Color& c, float d) -> TweenPtr {
        return DOColor(&r, c, d);
      })
      .Method("DOFade", [](SpriteRenderer& r, float a, float d) -> TweenPtr { return DOFade(&r, a, d); });
  using engine::ui::Graphic;
  Class<Graphic>::Extend(s)
      .Method("DOColor", [](Graphic& g, const engine::Color& c, float d) -> TweenPtr { return DOColor(&g, c, d); })
      .Method("DOFade", [](Graphic& g, float a, float d) -> TweenPtr { return DOFade(&g, a, d); });
}

}  // namespace

// Transform, Tween, SpriteRenderer and Graphic must be bound before this runs, as must the bases
// engine::Object and engine::Component. Because the tween additions come first, a missing class
// among those four throws before any animation class has been registered.
void RegisterEngineAnim(State& s) {
  RegisterTweenAdditions(s);
  RegisterCurves(s);
  RegisterClips(s);
  RegisterAnimation(s);
  RegisterAnimator(s);
  RegisterHelpers(s);
}

}  // namespace lua
