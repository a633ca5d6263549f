/*
 * Plays an animator controller on a game object's tree. Rebind builds one runtime layer per
 * controller layer and one value per parameter, so indexes into layers_ and values_ match those of
 * the bound controller. Step moves each layer's states on and checks transitions, then blends the
 * clips of all layers into one pose. Clip events call component methods in the middle of this and
 * may swap the controller or destroy the component; a changed generation_ shows that references
 * into layers_ are stale. Setting a parameter binds on demand, so it works before the first step.
 */
#include "engine/anim/animator.h"

#include <cmath>

#include "engine/core/component_registry.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/scene_assets.h"

namespace engine::anim {

namespace {
// Scene and template files name a controller of the bundle they come from.
nlohmann::json ControllerGet(const Animator& a) {
  return a.runtimeAnimatorController
             ? nlohmann::json(NoteSceneAsset(a.runtimeAnimatorController, TypeOf<AnimatorController>()))
             : nlohmann::json();
}
void ControllerSet(Animator& a, const nlohmann::json& j) {
  if (j.is_null()) {
    a.runtimeAnimatorController.reset();
    return;
  }
  std::string error;
  // If the name does not resolve, the controller stays null and the animator idles, as EnsureBound
  // then returns false.
  a.runtimeAnimatorController = ResolveSceneAsset<AnimatorController>(j.get<std::string>(), error);
  if (!a.runtimeAnimatorController)
    Debug::LogWarning("Animator on '" + (a.gameObject() ? a.gameObject()->name() : std::string()) + "': " + error);
}
}  // namespace

// The controller goes through a getter and a setter because the JSON holds a reference to the
// asset, not the object itself.
ENGINE_REGISTER_COMPONENT(Animator, r.Field("updateMode", &Animator::updateMode)
                                        .Field("speed", &Animator::speed)
                                        .Field("runtimeAnimatorController", ControllerGet, ControllerSet)
                                        .Asset(TypeOf<AnimatorController>()))

namespace {
using PT = AnimatorControllerParameterType;

// A clip that does not loop is held at its end whatever its own wrap mode says, so the state keeps
// giving a pose until a transition leaves it.
WrapMode StateWrap(const AnimatorState& s) {
  return s.clip && IsLooping(s.clip->wrapMode) ? s.clip->wrapMode : WrapMode::ClampForever;
}
// An empty or zero-length state counts one second per cycle.
double StateLength(const AnimatorState& s) { return s.clip && s.clip->length > 0 ? s.clip->length : 1.0; }
}  // namespace

bool AnimatorStateInfo::IsName(const std::string& name) const {
  return name == stateName || name == layerName + "." + stateName;
}

Animator::Animator() = default;
Animator::~Animator() = default;

void Animator::Awake() {
  if (!mixer_) mixer_ = std::make_unique<PoseMixer>(gameObject());
}

void Animator::OnEnable() {
  if (AnimationSystem* s = AnimationSystem::Current()) s->Add(this);
}

void Animator::OnDisable() {
  if (AnimationSystem* s = AnimationSystem::Current()) s->Remove(this);
}

// Remove ignores a driver that is not listed, so running this after OnDisable changes nothing.
void Animator::OnDestroy() { OnDisable(); }

// Drops all playback and parameter values and builds them again from the controller's defaults.
// The generation goes up even when the controller is null, because clearing layers_ ends every
// Playing that a caller up the stack may still refer to.
void Animator::Rebind() {
  bound_ = runtimeAnimatorController;
  ++generation_;
  layers_.clear();
  values_.clear();
  if (mixer_) mixer_->Rebind();
  if (!bound_) return;
  for (const auto& p : bound_->parameters) values_.push_back({p.defaultFloat, p.defaultInt, p.defaultBool});
  for (const auto& cl : bound_->layers) {
    layers_.push_back({});
    Layer& l = layers_.back();
    l.weight = cl.defaultWeight;
    if (!cl.states.empty()) Enter(static_cast<int>(layers_.size() - 1), l.current, cl.defaultState, 0);
  }
}

// Compares pointers: assigning the same controller again keeps the running states, while another
// one or null resets everything at the next call.
bool Animator::EnsureBound() {
  if (bound_ != runtimeAnimatorController) Rebind();
  return bound_ != nullptr;
}

// A normalizedTime of 0.5 seeks to 1.0 second in a 2 second clip, and to 0.5 second when the state
// has no clip. The fresh mark makes the next Advance stay at this time whatever its dt.
void Animator::Enter(int layerIndex, Playing& p, int state, float normalizedTime) {
  p.state = state;
  const AnimatorState& s = bound_->layers[static_cast<size_t>(layerIndex)].states[static_cast<size_t>(state)];
  p.playback.Start(s.clip);
  if (normalizedTime != 0) p.playback.Seek(normalizedTime * StateLength(s));
  p.fresh = true;
}

// Gives the parameter's index in values_, or -1 when there is no controller, no such name or
// another type. It binds first, since the Rebind of a later step would wipe a value set before it.
int Animator::Param(const std::string& name, PT type, const char* what) const {
  const_cast<Animator*>(this)->EnsureBound();
  int i = bound_ ? bound_->FindParameter(name) : -1;
  if (i < 0 || bound_->parameters[static_cast<size_t>(i)].type != type) {
    // Once per call and name: controls set their state triggers on every change.
    if (warned_.insert(std::string(what) + " " + name).second)
      Debug::LogWarning("Animator on '" + (gameObject() ? gameObject()->name() : std::string()) + "': " + what + " '" +
                      name + "': no " + NameOf(type) + " parameter of that name");
    return -1;
  }
  return i;
}

void Animator::SetTrigger(const std::string& name) {
  if (int i = Param(name, PT::Trigger, "SetTrigger"); i >= 0) values_[static_cast<size_t>(i)].b = true;
}
void Animator::ResetTrigger(const std::string& name) {
  // Looks the name up without Param, which would warn about a missing one.
  if (!EnsureBound()) return;
  int i = bound_->FindParameter(name);
  if (i >= 0 && bound_->parameters[static_cast<size_t>(i)].type == PT::Trigger) values_[static_cast<size_t>(i)].b = false;
}
void Animator::SetBool(const std::string& name, bool v) {
  if (int i = Param(name, PT::Bool, "SetBool"); i >= 0) values_[static_cast<size_t>(i)].b = v;
}
void Animator::SetInteger(const std::string& name, int v) {
  if (int i = Param(name, PT::Int, "SetInteger"); i >= 0) values_[static_cast<size_t>(i)].i = v;
}
void Animator::SetFloat(const std::string& name, float v) {
  if (int i = Param(name, PT::Float, "SetFloat"); i >= 0) values_[static_cast<size_t>(i)].f = v;
}
bool Animator::GetBool(const std::string& name) const {
  // A missing or mistyped parameter reads as false here and as 0 in the two getters below.
  int i = Param(name, PT::Bool, "GetBool");
  return i >= 0 && values_[static_cast<size_t>(i)].b;
}
int Animator::GetInteger(const std::string& name) const {
  int i = Param(name, PT::Int, "GetInteger");
  return i >= 0 ? values_[static_cast<size_t>(i)].i : 0;
}
float Animator::GetFloat(const std::string& name) const {
  int i = Param(name, PT::Float, "GetFloat");
  return i >= 0 ? values_[static_cast<size_t>(i)].f : 0;
}

// Binds first, so the range checks that call this compare against the layers of the current
// controller.
int Animator::layerCount() const {
  const_cast<Animator*>(this)->EnsureBound();
  return static_cast<int>(layers_.size());
}

float Animator::GetLayerWeight(int layer) const {
  if (layer < 0 || layer >= layerCount()) return 0;
  return layer == 0 ? 1.0f : layers_[static_cast<size_t>(layer)].weight;
}

// Layer 0 counts fully at all times, so a weight for it is ignored. Rebind puts the others back to
// their default weights.
void Animator::SetLayerWeight(int layer, float weight) {
  if (layer > 0 && layer < layerCount()) layers_[static_cast<size_t>(layer)].weight = std::clamp(weight, 0.0f, 1.0f);
}

bool Animator::Play(const std::string& stateName, int layer, float normalizedTime) {
  if (!EnsureBound()) {
    Debug::LogWarning("Animator on '" + (gameObject() ? gameObject()->name() : std::string()) +
                      "': no controller to play '" + stateName + "' with");
    return false;
  }
  for (size_t li = 0; li < layers_.size(); ++li) {
    if (layer >= 0 && static_cast<size_t>(layer) != li) continue;
    const AnimatorControllerLayer& cl = bound_->layers[li];
    std::string name = stateName;
    // Strips the prefix of this layer only: "Base Layer.Idle" becomes "Idle" in the layer "Base
    // Layer" and is looked up whole in the others.
    if (name.rfind(cl.name + ".", 0) == 0) name = name.substr(cl.name.size() + 1);
    int s = cl.FindState(name);
    if (s < 0) continue;
    Layer& l = layers_[li];
    l.next.state = -1;
    Enter(static_cast<int>(li), l.current, s, normalizedTime);
    return true;
  }
  Debug::LogWarning("Animator on '" + (gameObject() ? gameObject()->name() : std::string()) + "': no state named '" +
                    stateName + "'");
  return false;
}

bool Animator::CrossFade(const std::string& stateName, float duration, int layer) {
  // Written this way round so that a NaN duration also jumps straight to the state.
  if (!(duration > 0)) return Play(stateName, layer);
  if (!EnsureBound()) return Play(stateName, layer);
  for (size_t li = 0; li < layers_.size(); ++li) {
    if (layer >= 0 && static_cast<size_t>(layer) != li) continue;
    int s = bound_->layers[li].FindState(stateName);
    if (s < 0) continue;
    // This transition has no conditions, so StartTransition clears no trigger for it. If a fade is
    // already running, next is replaced and the elapsed time starts again from 0, while current
    // stays the source.
    AnimatorTransition t;
    t.destination = s;
    t.duration = duration;
    StartTransition(static_cast<int>(li), t);
    return true;
  }
  return Play(stateName, layer);  // warns
}

// Needs a valid state index. The parameter scales the state's own speed: speed 2 with the
// parameter at 0.5 plays at 1. The animator's speed is left out, as Step has already multiplied it
// into dt.
double Animator::StateSpeed(int layerIndex, int state) const {
  const AnimatorState& s = bound_->layers[static_cast<size_t>(layerIndex)].states[static_cast<size_t>(state)];
  double v = s.speed;
  if (s.speedParameter >= 0) v *= values_[static_cast<size_t>(s.speedParameter)].f;
  return v;
}

// Time over cycle length gives the cycles, so 5 seconds into a 2 second clip is 2.5. A state
// without a clip reports length 0 but still counts cycles. With no state, only the layer name is
// filled in.
AnimatorStateInfo Animator::Info(int layerIndex, const Playing& p) const {
  AnimatorStateInfo info;
  const AnimatorControllerLayer& cl = bound_->layers[static_cast<size_t>(layerIndex)];
  info.layerName = cl.name;
  if (p.state < 0) return info;
  const AnimatorState& s = cl.states[static_cast<size_t>(p.state)];
  info.stateName = s.name;
  info.length = s.clip ? s.clip->length : 0;
  info.normalizedTime = static_cast<float>(p.playback.time() / StateLength(s));
  info.speed = static_cast<float>(StateSpeed(layerIndex, p.state));
  info.loop = IsLooping(StateWrap(s));
  return info;
}

AnimatorStateInfo Animator::GetCurrentAnimatorStateInfo(int layer) const {
  if (layer < 0 || layer >= layerCount()) return {};
  return Info(layer, layers_[static_cast<size_t>(layer)].current);
}

AnimatorStateInfo Animator::GetNextAnimatorStateInfo(int layer) const {
  if (layer < 0 || layer >= layerCount()) return {};
  return Info(layer, layers_[static_cast<size_t>(layer)].next);
}

bool Animator::IsInTransition(int layer) const {
  return layer >= 0 && layer < layerCount() && layers_[static_cast<size_t>(layer)].next.state >= 0;
}

// Moves one state by dt times its own speed and sends the clip events met on the way. A fresh
// state stays at its entry time for this one call. A handler may rebind or destroy the animator,
// so callers must check generation_ and IsDestroyed before they touch the layer again.
void Animator::Advance(int layerIndex, Playing& p, double dt, bool events) {
  if (p.state < 0) return;
  const AnimatorState& s = bound_->layers[static_cast<size_t>(layerIndex)].states[static_cast<size_t>(p.state)];
  double to = p.fresh ? p.playback.time() : p.playback.time() + dt * StateSpeed(layerIndex, p.state);
  p.fresh = false;
  const unsigned gen = generation_;
  GameObject* go = gameObject();
  p.playback.AdvanceTo(to, StateWrap(s), [&](const AnimationEvent& e) {
    if (events && go && !go->IsDestroyed()) go->SendMessage(e.functionName, e.stringParameter);
    // Turns false once a handler has rebound or destroyed the animator, because p then belongs to
    // a cleared layer or a dead component.
    return generation_ == gen && !IsDestroyed();
  });
}

// True when every condition is met and the exit time, if there is one, is reached. prevNormalized
// is the source state's cycle count before this frame's advance, which shows whether the exit
// point was passed within the frame.
bool Animator::Holds(int layerIndex, const AnimatorTransition& t, const Playing& from, double prevNormalized) const {
  for (const AnimatorCondition& c : t.conditions) {
    const Value& v = values_[static_cast<size_t>(c.parameter)];
    const PT type = bound_->parameters[static_cast<size_t>(c.parameter)].type;
    const double x = type == PT::Int ? v.i : v.f;
    bool ok = false;
    switch (c.mode) {
      case AnimatorConditionMode::If: ok = v.b; break;
      case AnimatorConditionMode::IfNot: ok = !v.b; break;
      case AnimatorConditionMode::Greater: ok = x > c.threshold; break;
      case AnimatorConditionMode::Less: ok = x < c.threshold; break;
      // The threshold is a float, so it is rounded to the nearest int: 2.9999 compares as 3.
      case AnimatorConditionMode::Equals: ok = v.i == static_cast<int>(std::lround(c.threshold)); break;
      case AnimatorConditionMode::NotEqual: ok = v.i != static_cast<int>(std::lround(c.threshold)); break;
    }
    if (!ok) return false;
  }
  if (t.hasExitTime && from.state >= 0) {
    const AnimatorState* s = &bound_->layers[static_cast<size_t>(layerIndex)].states[static_cast<size_t>(from.state)];
    const double n = from.playback.time() / StateLength(*s);
    if (n < t.exitTime - 1e-5) return false;  // frame times add up inexactly
    // Below 1 on a looping state the exit time comes once in every cycle.
    if (t.exitTime < 1 && IsLooping(StateWrap(*s))) {
      // With exitTime 0.75, going from 0.7 to 1.2 passes: frac is only 0.2, but the floor of n -
      // exitTime rises from -1 to 0, so the exit point lay in between. Going from 1.1 to 1.2 gives
      // 0 both times and has to wait for 1.75.
      const double frac = n - std::floor(n);
      if (frac < t.exitTime && std::floor(n - t.exitTime) <= std::floor(prevNormalized - t.exitTime)) return false;
    }
  }
  return true;
}

// Triggers are consumed before any event goes out, so a handler that sets the same trigger again
// is not undone. Without a duration the new state replaces current at once; otherwise it goes into
// next and Step fades to it.
void Animator::StartTransition(int layerIndex, const AnimatorTransition& t) {
  Layer& l = layers_[static_cast<size_t>(layerIndex)];
  for (const AnimatorCondition& c : t.conditions)
    if (bound_->parameters[static_cast<size_t>(c.parameter)].type == PT::Trigger)
      values_[static_cast<size_t>(c.parameter)].b = false;
  if (t.duration <= 0) {
    l.next.state = -1;
    Enter(layerIndex, l.current, t.destination, t.offset);
    Advance(layerIndex, l.current, 0, true);  // its events at the start, this frame
  } else {
    Enter(layerIndex, l.next, t.destination, t.offset);
    l.transitionDuration = t.duration;
    l.transitionElapsed = 0;
    // Comes last because a handler may call Rebind, which leaves l dangling.
    Advance(layerIndex, l.next, 0, true);
  }
}

// Does nothing while a fade is under way. Any-state transitions go before the state's own, and in
// both lists the first that holds wins, so their order in the controller is their priority.
void Animator::CheckTransitions(int layerIndex, double prevNormalized) {
  Layer& l = layers_[static_cast<size_t>(layerIndex)];
  if (l.next.state >= 0 || l.current.state < 0) return;
  const AnimatorControllerLayer& cl = bound_->layers[static_cast<size_t>(layerIndex)];
  for (const AnimatorTransition& t : cl.anyStateTransitions) {
    if (t.destination == l.current.state) continue;  // an any-state transition does not restart its own state
    if (Holds(layerIndex, t, l.current, prevNormalized)) return StartTransition(layerIndex, t);
  }
  for (const AnimatorTransition& t : cl.states[static_cast<size_t>(l.current.state)].transitions)
    if (Holds(layerIndex, t, l.current, prevNormalized)) return StartTransition(layerIndex, t);
}

// Works in two passes: every layer advances first, then all are blended. If an event rebinds or
// destroys the animator in the first pass, the step ends there and writes no pose this frame.
void Animator::Step(float dt) {
  if (!gameObject() || IsDestroyed() || !EnsureBound()) return;
  auto keep = shared_from_this();  // an event may destroy this component
  if (!mixer_) mixer_ = std::make_unique<PoseMixer>(gameObject());
  const double step = static_cast<double>(dt) * speed;
  const unsigned gen = generation_;
  for (size_t li = 0; li < layers_.size(); ++li) {
    Layer& l = layers_[li];
    const int li_ = static_cast<int>(li);
    // Taken before Advance, because Holds compares it with the time after.
    double prevN = 0;
    if (l.current.state >= 0)
      prevN = l.current.playback.time() / StateLength(bound_->layers[li].states[static_cast<size_t>(l.current.state)]);
    Advance(li_, l.current, step, true);
    if (generation_ != gen || IsDestroyed()) return;
    if (l.next.state >= 0) {
      Advance(li_, l.next, step, true);
      if (generation_ != gen || IsDestroyed()) return;
      // A fade follows the animator's speed but not the state's: at speed 2, a 0.5 second fade
      // takes 0.25 seconds. The absolute value lets it finish when the speed is negative.
      l.transitionElapsed += static_cast<float>(std::fabs(step));
      if (l.transitionElapsed >= l.transitionDuration) {
        // The new state keeps its playback time and goes on without a jump; its own transitions
        // are first checked in the next step. next must be reset, since a move leaves its int
        // state unchanged and that would still read as a transition.
        l.current = std::move(l.next);
        l.next = Playing{};
      }
    } else {
      CheckTransitions(li_, prevN);
      if (generation_ != gen || IsDestroyed()) return;
    }
  }
  mixer_->Begin();
  for (size_t li = 0; li < layers_.size(); ++li) {
    const Layer& l = layers_[li];
    const float lw = li == 0 ? 1.0f : l.weight;
    const auto& cl = bound_->layers[li];
    // At 0.1 seconds into a 0.25 second fade, blend is 0.4, so on a layer of weight 0.5 the two
    // states count 0.3 and 0.2.
    float blend = l.next.state >= 0 && l.transitionDuration > 0 ? l.transitionElapsed / l.transitionDuration : 0;
    auto add = [&](const Playing& p, float w) {
      if (p.state < 0 || !(w > 0)) return;
      const AnimatorState& s = cl.states[static_cast<size_t>(p.state)];
      if (s.clip) mixer_->Accumulate(*s.clip, SampleTime(p.playback.time(), s.clip->length, StateWrap(s)), w);
    };
    add(l.current, lw * (1 - blend));
    add(l.next, lw * blend);
  }
  mixer_->Apply();
}

}  // namespace engine::anim
