/*
 * Plays named clips on a game object and blends them by weight. Play and CrossFade only change the
 * states; Step then moves fades and times, fires events, applies one blended pose and stops clips
 * that have ended. Event handlers may call back into this class in the middle of a step, so
 * playId_ marks each start or stop, and stepping_ delays the erasing of states.
 */
#include "engine/anim/animation.h"

#include <algorithm>
#include <cmath>

#include "engine/core/component_registry.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/scene_assets.h"

namespace engine::anim {

namespace {

std::string OwnerName(const Component& c) { return c.gameObject() ? c.gameObject()->name() : std::string(); }

// Scene and template files name clips of the bundle they come from.
std::shared_ptr<AnimationClip> ClipNamed(const Animation& a, const nlohmann::json& j) {
  // Null means no clip and gives no warning, unlike a name that cannot be resolved.
  if (j.is_null()) return nullptr;
  std::string error;
  auto clip = ResolveSceneAsset<AnimationClip>(j.get<std::string>(), error);
  if (!clip) Debug::LogWarning("Animation on '" + OwnerName(a) + "': " + error);
  return clip;
}

nlohmann::json ClipGet(const Animation& a) {
  return a.clip ? nlohmann::json(NoteSceneAsset(a.clip, TypeOf<AnimationClip>())) : nlohmann::json();
}

void ClipSet(Animation& a, const nlohmann::json& j) { a.clip = ClipNamed(a, j); }

// Each clip as its asset's name, or {"name": state, "asset": clip} when the
// state is named otherwise.
nlohmann::json ClipsGet(const Animation& a) {
  nlohmann::json out = nlohmann::json::array();
  for (const auto& s : a.states()) {
    // Leaves out states without a clip and those removed during a step, whose name is empty.
    if (s->name().empty() || !s->clip()) continue;
    std::string asset = NoteSceneAsset(s->clip(), TypeOf<AnimationClip>());
    // Clip "run" in state "run" is written as "run"; in state "sprint" it becomes {"name":
    // "sprint", "asset": "run"}.
    if (asset == s->name())
      out.push_back(asset);
    else
      out.push_back({{"name", s->name()}, {"asset", asset}});
  }
  return out;
}

// Adds to the states already there and removes none. An entry whose clip is not found is skipped,
// so the rest of the list still loads.
void ClipsSet(Animation& a, const nlohmann::json& j) {
  if (!j.is_array()) throw std::invalid_argument("a list of clip names is expected");
  for (const auto& e : j) {
    const bool named = e.is_object();
    const nlohmann::json& asset = named ? e.at("asset") : e;
    auto clip = ClipNamed(a, asset);
    if (!clip) continue;
    a.AddClip(clip, named && e.contains("name") ? e["name"].get<std::string>() : asset.get<std::string>());
  }
}

}  // namespace

ENGINE_REGISTER_COMPONENT(Animation, r.Field("playAutomatically", &Animation::playAutomatically)
                                         .Field("wrapMode", &Animation::wrapMode)
                                         .Field("unscaledTime", &Animation::unscaledTime)
                                         .Field("clip", ClipGet, ClipSet)
                                         .Asset(TypeOf<AnimationClip>())
                                         .Field("clips", ClipsGet, ClipsSet)
                                         .Asset(TypeOf<AnimationClip>()))

// ---- AnimationState ----

void AnimationState::set_enabled(bool on) {
  if (on == enabled_) return;
  enabled_ = on;
  // A state with no weight would be left out of the pose. The time is kept, so enabling resumes
  // where the state stood.
  if (on && weight <= 0) weight = 1;
  ++playId_;
}

void AnimationState::set_time(float t) {
  playback_.Seek(t);
  // Without this the next Step would put a newly started state back at 0. After Play and a seek to
  // 0.5, a step of 0.02 at speed 1 reaches 0.52.
  fresh_ = false;
}

float AnimationState::normalizedTime() const {
  float len = length();
  return len > 0 ? time() / len : 0;
}

void AnimationState::set_normalizedTime(float t) { set_time(t * length()); }

// The first setting that is not Default wins: state, then component, then clip.
WrapMode AnimationState::EffectiveWrapMode() const {
  if (wrapMode != WrapMode::Default) return wrapMode;
  if (owner_ && owner_->wrapMode != WrapMode::Default) return owner_->wrapMode;
  if (clip_ && clip_->wrapMode != WrapMode::Default) return clip_->wrapMode;
  return WrapMode::Once;
}

// ---- Animation ----

Animation::Animation() = default;
Animation::~Animation() = default;

void Animation::Awake() {
  // Sample may already have created the mixer before Awake.
  if (!mixer_) mixer_ = std::make_unique<PoseMixer>(gameObject());
  if (clip && !GetState(clip->name())) AddClip(clip, clip->name());
}

void Animation::Start() {
  if (playAutomatically && clip) Play();
}

void Animation::OnEnable() {
  if (AnimationSystem* s = AnimationSystem::Current()) s->Add(this);
}

void Animation::OnDisable() {
  if (AnimationSystem* s = AnimationSystem::Current()) s->Remove(this);
}

// Repeats the removal so that the system is not left with a pointer to a destroyed component.
void Animation::OnDestroy() { OnDisable(); }

// An existing name keeps its state: the same clip plays on undisturbed, another clip stops it
// first. The reference stays valid as the list grows, because each state is allocated on its own.
AnimationState& Animation::StateFor(const std::shared_ptr<AnimationClip>& c, const std::string& name) {
  if (AnimationState* s = GetState(name)) {
    if (s->clip_ != c) {
      StopState(*s);
      s->clip_ = c;
    }
    return *s;
  }
  auto s = std::make_unique<AnimationState>();
  s->owner_ = this;
  s->name_ = name;
  s->clip_ = c;
  states_.push_back(std::move(s));
  return *states_.back();
}

void Animation::AddClip(std::shared_ptr<AnimationClip> c, const std::string& name) {
  if (!c) {
    Debug::LogWarning("Animation on '" + (gameObject() ? gameObject()->name() : std::string()) +
                      "': no clip given for '" + name + "'");
    return;
  }
  StateFor(c, name.empty() ? c->name() : name);
}

void Animation::RemoveClip(const std::string& name) {
  auto it = std::find_if(states_.begin(), states_.end(), [&](const auto& s) { return s->name_ == name; });
  if (it == states_.end()) return;
  StopState(**it);
  // Erasing now would shift the indices Step is using and could free the state it holds by
  // reference.
  if (stepping_) {
    (*it)->name_.clear();  // out of the list for lookups; erased after the step
    (*it)->clip_.reset();
  } else {
    states_.erase(it);
  }
}

AnimationState* Animation::GetState(const std::string& name) const {
  // An empty name marks a removed state, so it must not match.
  if (name.empty()) return nullptr;
  for (const auto& s : states_)
    if (s->name_ == name) return s.get();
  return nullptr;
}

AnimationState* Animation::StateOrWarn(const std::string& name, const char* what) {
  AnimationState* s = GetState(name);
  if (!s)
    Debug::LogWarning("Animation on '" + (gameObject() ? gameObject()->name() : std::string()) + "': no clip named '" +
                      name + "' to " + what);
  return s;
}

// Sets no weight; the caller does. The fresh_ flag makes the first Step show time 0 instead of
// skipping ahead by one frame.
void Animation::StartState(AnimationState& s) {
  s.enabled_ = true;
  s.playback_.Start(s.clip_);
  s.fresh_ = true;
  ++s.playId_;
}

// Writes no pose, so the object stays as last applied. The new playId_ ends an event run in
// progress for this state.
void Animation::StopState(AnimationState& s) {
  s.enabled_ = false;
  s.weight = 0;
  s.fadeSpeed_ = 0;
  s.stopWhenFaded_ = false;
  s.fresh_ = false;
  s.playback_.Seek(0);
  ++s.playId_;
}

bool Animation::Play() {
  if (!clip) return false;
  // The clip may have been assigned after Awake, so it is added here if needed.
  if (!GetState(clip->name())) AddClip(clip, clip->name());
  return Play(clip->name());
}

bool Animation::Play(const std::string& name) {
  AnimationState* s = StateOrWarn(name, "play");
  if (!s || !s->clip_) return false;
  for (auto& o : states_)
    if (o.get() != s && o->enabled_) StopState(*o);
  // A state already playing keeps its time; only its weight and fade are reset below.
  if (!s->enabled_) StartState(*s);
  s->weight = 1;
  s->targetWeight_ = 1;
  s->fadeSpeed_ = 0;
  s->stopWhenFaded_ = false;
  return true;
}

bool Animation::CrossFade(const std::string& name, float fadeLength) {
  // Written as a negation so that NaN, like zero or a negative length, switches at once and is not
  // divided by.
  if (!(fadeLength > 0)) return Play(name);
  AnimationState* s = StateOrWarn(name, "cross-fade to");
  if (!s || !s->clip_) return false;
  // Weight per second: a fade of 0.25 seconds gives 4.
  const float rate = 1.0f / fadeLength;
  // A state already playing fades from its present weight, so turning back halfway through a fade
  // causes no jump.
  if (!s->enabled_) {
    StartState(*s);
    s->weight = 0;
  }
  s->targetWeight_ = 1;
  s->fadeSpeed_ = rate;
  s->stopWhenFaded_ = false;
  for (auto& o : states_) {
    if (o.get() == s || !o->enabled_) continue;
    // Step lowers these weights and stops each state when it reaches 0.
    o->targetWeight_ = 0;
    o->fadeSpeed_ = rate;
    o->stopWhenFaded_ = true;
  }
  return true;
}

void Animation::Stop() {
  for (auto& s : states_) StopState(*s);
}

void Animation::Stop(const std::string& name) {
  if (AnimationState* s = GetState(name)) StopState(*s);
}

void Animation::Rewind() {
  for (auto& s : states_)
    if (s->enabled_) s->playback_.Seek(0);
}

void Animation::Rewind(const std::string& name) {
  if (AnimationState* s = GetState(name)) s->playback_.Seek(0);
}

bool Animation::IsPlaying(const std::string& name) const {
  AnimationState* s = GetState(name);
  return s && s->enabled_;
}

bool Animation::isPlaying() const {
  return std::any_of(states_.begin(), states_.end(), [](const auto& s) { return s->enabled_; });
}

void Animation::Sample() { SampleAll(); }

// Applies the pose for the current times and weights without moving time or firing events.
void Animation::SampleAll() {
  if (!mixer_) mixer_ = std::make_unique<PoseMixer>(gameObject());
  mixer_->Begin();
  for (auto& s : states_) {
    if (!s->enabled_ || !s->clip_ || !(s->weight > 0)) continue;
    mixer_->Accumulate(*s->clip_, SampleTime(s->playback_.time(), s->clip_->length, s->EffectiveWrapMode()),
                       s->weight);
  }
  mixer_->Apply();
}

void Animation::FireEvents(AnimationState& s, double toTime) {
  const unsigned id = s.playId_;
  GameObject* go = gameObject();
  // The callback still returns true for a quiet state, so its time moves on while it fades.
  const bool quiet = s.targetWeight_ <= 0;  // fading out: its events are over
  s.playback_.AdvanceTo(toTime, s.EffectiveWrapMode(), [&](const AnimationEvent& e) {
    if (quiet) return true;
    if (go && !go->IsDestroyed()) go->SendMessage(e.functionName, e.stringParameter);
    // Comparing the count as well as enabled_ catches a handler that stops and restarts this
    // state: it is enabled again, but the remaining events belong to the earlier run.
    return s.playId_ == id && s.enabled_ && !IsDestroyed();
  });
}

void Animation::Step(float dt) {
  if (!gameObject() || IsDestroyed()) return;
  auto keep = shared_from_this();  // an event may destroy this component
  // A count, not a flag, so a nested Step leaves the erasing to the outermost one.
  ++stepping_;
  // Goes by index and rereads the size because a handler may add a clip, which would invalidate
  // iterators.
  for (std::size_t i = 0; i < states_.size(); ++i) {
    AnimationState& s = *states_[i];
    if (!s.enabled_ || !s.clip_) continue;
    if (s.fadeSpeed_ > 0) {
      float step = s.fadeSpeed_ * dt;
      // Lands on the target instead of overshooting: at weight 0.95, rate 4 and dt 0.02 the step
      // is 0.08, more than the 0.05 left, so the weight becomes 1.
      if (std::fabs(s.targetWeight_ - s.weight) <= step) {
        s.weight = s.targetWeight_;
        s.fadeSpeed_ = 0;
        if (s.targetWeight_ <= 0 && s.stopWhenFaded_) {
          StopState(s);
          continue;
        }
      } else {
        s.weight += s.targetWeight_ > s.weight ? step : -step;
      }
    }
    // A negative speed moves the time backwards.
    double to = s.fresh_ ? 0.0 : s.playback_.time() + static_cast<double>(dt) * s.speed;
    s.fresh_ = false;
    FireEvents(s, to);
    // Leaves the loop but not the method, so stepping_ is still lowered at the end.
    if (IsDestroyed()) break;
  }
  if (!IsDestroyed()) {
    SampleAll();
    // Clips that do not loop end after the frame that showed their end.
    for (auto& s : states_) {
      // A state that a handler started after its turn has not shown its first frame. At speed -1
      // and time 0 it would otherwise count as ended.
      if (!s->enabled_ || !s->clip_ || s->fresh_) continue;
      WrapMode w = s->EffectiveWrapMode();
      if (IsLooping(w) || w == WrapMode::ClampForever) continue;
      double t = s->playback_.time();
      // The tolerance absorbs rounding in the summed time: with length 1, a time of 0.999995
      // counts as the end.
      if ((s->speed >= 0 && t >= s->clip_->length - 1e-5) || (s->speed < 0 && t <= 0)) StopState(*s);
    }
  }
  // No reference into the list is in use any more, so states removed by handlers can go.
  if (--stepping_ == 0)
    states_.erase(std::remove_if(states_.begin(), states_.end(), [](const auto& s) { return s->name_.empty(); }),
                  states_.end());
}

}  // namespace engine::anim
