#include "engine/tween/tween.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/object.h"
#include "engine/core/transform.h"
#include "engine/tween/tween_system.h"

namespace engine {
namespace {

// Arithmetic of the tweened value types.
template <class T> T Plus(T a, T b) { return a + b; }
template <class T> T Minus(T a, T b) { return a - b; }
template <class T> T Times(T a, float f) { return a * f; }
template <> Color Plus(Color a, Color b) { return {a.r + b.r, a.g + b.g, a.b + b.b, a.a + b.a}; }
template <> Color Minus(Color a, Color b) { return {a.r - b.r, a.g - b.g, a.b - b.b, a.a - b.a}; }
template <> Color Times(Color a, float f) { return {a.r * f, a.g * f, a.b * f, a.a * f}; }

// A tween that only waits and calls back.
class CallbackTween : public Tween {
 protected:
  void Apply(float, int, bool) override {}
};

}  // namespace

Ease Twirl::defaultEaseType = Ease::OutQuad;

// ---- Tween settings ----

TweenPtr Tween::SetEase(Ease ease) {
  ease_ = ease;
  customEase_ = nullptr;
  return shared_from_this();
}
TweenPtr Tween::SetEase(std::function<float(float)> curve) {
  customEase_ = std::move(curve);
  return shared_from_this();
}
TweenPtr Tween::SetLoops(int loops, LoopType type) {
  if (!started_) {
    loops_ = loops < 0 ? -1 : std::max(1, loops);
    if (parent_ && loops_ < 0) loops_ = 1;
    loopType_ = type;
  }
  return shared_from_this();
}
TweenPtr Tween::SetDelay(float seconds) {
  if (!started_) delay_ = std::max(0.0f, seconds);
  return shared_from_this();
}
TweenPtr Tween::SetUpdate(bool independent) {
  independentUpdate_ = independent;
  return shared_from_this();
}
TweenPtr Tween::SetAutoKill(bool autoKill) {
  autoKill_ = autoKill;
  return shared_from_this();
}
TweenPtr Tween::SetRelative(bool relative) {
  if (!started_) relative_ = relative;
  return shared_from_this();
}
TweenPtr Tween::SetId(std::string id) {
  id_ = std::move(id);
  return shared_from_this();
}
TweenPtr Tween::SetTarget(const void* target) {
  target_ = target;
  return shared_from_this();
}
TweenPtr Tween::OnStart(TweenCallback cb) { onStart_ = std::move(cb); return shared_from_this(); }
TweenPtr Tween::OnUpdate(TweenCallback cb) { onUpdate_ = std::move(cb); return shared_from_this(); }
TweenPtr Tween::OnStepComplete(TweenCallback cb) { onStepComplete_ = std::move(cb); return shared_from_this(); }
TweenPtr Tween::OnComplete(TweenCallback cb) { onComplete_ = std::move(cb); return shared_from_this(); }
TweenPtr Tween::OnKill(TweenCallback cb) { onKill_ = std::move(cb); return shared_from_this(); }

// ---- Tween control ----

void Tween::Fire(const TweenCallback& cb, const char* what) {
  if (!cb) return;
  try {
    cb();
  } catch (const std::exception& e) {
    Twirl::Log(LogType::Warning, std::string("Twirl: An error inside a tween callback (") + what +
                                     ") was caught > " + e.what());
  } catch (...) {
    Twirl::Log(LogType::Warning, std::string("Twirl: An error inside a tween callback (") + what +
                                     ") was caught > unknown error");
  }
}

void Tween::EnsureStarted() {
  if (started_) return;
  started_ = true;
  Startup();
  Fire(onStart_, "OnStart");
}

void Tween::MarkKilled() {
  if (!active_) return;
  active_ = false;
  playing_ = false;
  if (auto* seq = dynamic_cast<Sequence*>(this))
    for (auto& item : seq->items_)
      if (item.tween) item.tween->MarkKilled();
  Fire(onKill_, "OnKill");
}

void Tween::Kill(bool complete) {
  if (!active_) return;
  if (parent_) {
    Twirl::Log(LogType::Warning, "Twirl: a tween inside a sequence cannot be killed on its own; kill the sequence");
    return;
  }
  if (complete) {
    EnsureStarted();
    if (loops_ >= 0) GotoTime(Duration(), true);
  }
  MarkKilled();
}

void Tween::Complete() {
  if (!active_ || parent_) return;
  EnsureStarted();
  float d = durationOneLoop_;
  GotoTime(loops_ < 0 ? d * static_cast<float>(completedLoops_ + 1) : Duration(), true);
  if (complete_ && autoKill_) MarkKilled();
}

void Tween::Pause() {
  if (!parent_) playing_ = false;
}

void Tween::Play() {
  if (active_ && !parent_) playing_ = true;
}

void Tween::Restart() {
  if (!active_ || parent_) return;
  if (started_) GotoTime(0, false);
  OnRestart();
  time_ = 0;
  completedLoops_ = 0;
  complete_ = false;
  delayElapsed_ = 0;
  playing_ = true;
}

void Tween::Goto(float seconds, bool andPlay) {
  if (!active_ || parent_) return;
  EnsureStarted();
  delayElapsed_ = delay_;
  GotoTime(seconds, false);
  playing_ = andPlay;
}

float Tween::Duration(bool includeLoops) const {
  if (!includeLoops) return durationOneLoop_;
  if (loops_ < 0) return std::numeric_limits<float>::infinity();
  return durationOneLoop_ * static_cast<float>(loops_);
}

float Tween::Elapsed(bool includeLoops) const {
  if (includeLoops) return time_;
  return time_ - durationOneLoop_ * static_cast<float>(std::min(completedLoops_, std::max(loops_, 0)));
}

float Tween::EasedFactor(float loopTime) const {
  float t = durationOneLoop_ > 0 ? std::clamp(loopTime / durationOneLoop_, 0.0f, 1.0f) : 1.0f;
  if (customEase_) return customEase_(t);
  return Evaluate(ease_ == Ease::Unset ? Twirl::defaultEaseType : ease_, t);
}

void Tween::ApplyLoop(float loopTime, int loopIndex, bool fire) {
  float eff = (loopType_ == LoopType::Yoyo && (loopIndex % 2) == 1) ? durationOneLoop_ - loopTime : loopTime;
  Apply(eff, loopIndex, fire);
}

void Tween::GotoTime(float t, bool fire) {
  const float d = durationOneLoop_;
  const bool infinite = loops_ < 0;
  t = std::max(0.0f, t);
  if (!infinite) t = std::min(t, d * static_cast<float>(loops_));
  int newLoops = 0;
  float loopTime = 0;
  bool done = false;
  if (d <= 0) {
    // No duration: it is at its end as soon as it runs.
    newLoops = infinite ? 1 : loops_;
    done = true;
    loopTime = 0;
  } else {
    newLoops = static_cast<int>(std::floor(t / d));
    if (!infinite && newLoops >= loops_) {
      newLoops = loops_;
      done = true;
    }
    loopTime = done ? d : t - static_cast<float>(newLoops) * d;
  }
  const bool forward = t >= time_;
  if (forward) {
    // Finish every loop passed over on the way (not the last: below).
    for (int k = completedLoops_; k < newLoops; ++k) {
      if (done && k == newLoops - 1) break;
      ApplyLoop(d, k, fire);
      if (fire) Fire(onStepComplete_, "OnStepComplete");
      if (!active_) return;  // killed by its callback
    }
  }
  time_ = t;
  completedLoops_ = newLoops;
  const bool wasComplete = complete_;
  complete_ = done;
  if (done) {
    int last = infinite ? 0 : std::max(0, loops_ - 1);
    ApplyLoop(d, last, fire);
    if (fire && !wasComplete) {
      Fire(onStepComplete_, "OnStepComplete");
      Fire(onComplete_, "OnComplete");
    }
  } else {
    ApplyLoop(loopTime, newLoops, fire);
  }
}

bool Tween::UpdateBy(float dt) {
  if (!active_) return false;
  if (!TargetAlive()) {
    Twirl::Log(LogType::Warning, "Twirl: the target of a tween was destroyed; the tween was killed");
    MarkKilled();
    return false;
  }
  if (!playing_) return true;
  if (delayElapsed_ < delay_) {
    delayElapsed_ += dt;
    if (delayElapsed_ < delay_) return true;
    dt = delayElapsed_ - delay_;
    delayElapsed_ = delay_;
  }
  EnsureStarted();
  if (!active_) return false;
  if (!complete_) GotoTime(time_ + dt, true);
  if (!active_) return false;
  Fire(onUpdate_, "OnUpdate");
  if (complete_ && autoKill_) {
    MarkKilled();
    return false;
  }
  return active_;
}

// ---- Tweener ----

template <class T>
Tweener<T>::Tweener(Getter get, Setter set, T endValue, float duration)
    : get_(std::move(get)), set_(std::move(set)), end_(endValue) {
  durationOneLoop_ = std::max(0.0f, duration);
  ease_ = Twirl::defaultEaseType;
}

template <class T>
std::shared_ptr<Tweener<T>> Tweener<T>::From(T startValue) {
  start_ = startValue;
  fromSet_ = true;
  return std::static_pointer_cast<Tweener<T>>(shared_from_this());
}

template <class T>
void Tweener<T>::Startup() {
  if (!fromSet_) start_ = get_();
  T endAbs = relative_ ? Plus(start_, end_) : end_;
  change_ = Minus(endAbs, start_);
}

template <class T>
void Tweener<T>::Apply(float loopTime, int loopIndex, bool) {
  float f = EasedFactor(loopTime);
  T v = Plus(start_, Times(change_, f));
  if (loopType_ == LoopType::Incremental && loopIndex > 0) v = Plus(v, Times(change_, static_cast<float>(loopIndex)));
  set_(v);
}

template class Tweener<float>;
template class Tweener<Vector2>;
template class Tweener<Vector3>;
template class Tweener<Color>;

// ---- PathTweener ----

PathTweener::PathTweener(std::function<Vector3()> get, std::function<void(Vector3)> set,
                         std::vector<Vector3> waypoints, float duration, PathType type, PathMode mode,
                         int resolution)
    : get_(std::move(get)), set_(std::move(set)), waypoints_(std::move(waypoints)), type_(type), mode_(mode),
      resolution_(std::max(1, resolution)) {
  durationOneLoop_ = std::max(0.0f, duration);
  ease_ = Twirl::defaultEaseType;
}

void PathTweener::Startup() {
  std::vector<Vector3> pts;
  pts.push_back(get_());
  for (const auto& w : waypoints_) pts.push_back(w);
  samples_.clear();
  if (type_ == PathType::CatmullRom && pts.size() > 2) {
    auto at = [&](int i) { return pts[static_cast<std::size_t>(std::clamp(i, 0, static_cast<int>(pts.size()) - 1))]; };
    samples_.push_back(pts.front());
    for (int i = 0; i + 1 < static_cast<int>(pts.size()); ++i) {
      Vector3 p0 = at(i - 1), p1 = at(i), p2 = at(i + 1), p3 = at(i + 2);
      for (int s = 1; s <= resolution_; ++s) {
        float t = static_cast<float>(s) / static_cast<float>(resolution_);
        float t2 = t * t, t3 = t2 * t;
        samples_.push_back((p1 * 2.0f + (p2 - p0) * t + (p0 * 2.0f - p1 * 5.0f + p2 * 4.0f - p3) * t2 +
                            (p1 * 3.0f - p0 - p2 * 3.0f + p3) * t3) *
                           0.5f);
      }
    }
  } else {
    samples_ = pts;
  }
  cumulative_.assign(samples_.size(), 0.0f);
  for (std::size_t i = 1; i < samples_.size(); ++i)
    cumulative_[i] = cumulative_[i - 1] + Vector3::Distance(samples_[i - 1], samples_[i]);
  length_ = cumulative_.empty() ? 0.0f : cumulative_.back();
}

Vector3 PathTweener::PointAt(float percent) const {
  if (samples_.empty()) return {};
  if (length_ <= 0 || samples_.size() == 1) return samples_.back();
  float target = std::clamp(percent, 0.0f, 1.0f) * length_;
  auto it = std::lower_bound(cumulative_.begin(), cumulative_.end(), target);
  std::size_t i = static_cast<std::size_t>(std::distance(cumulative_.begin(), it));
  if (i == 0) return samples_.front();
  if (i >= samples_.size()) return samples_.back();
  float seg = cumulative_[i] - cumulative_[i - 1];
  float f = seg > 0 ? (target - cumulative_[i - 1]) / seg : 1.0f;
  return Vector3::LerpUnclamped(samples_[i - 1], samples_[i], f);
}

void PathTweener::Apply(float loopTime, int loopIndex, bool) {
  Vector3 p = PointAt(EasedFactor(loopTime));
  if (loopType_ == LoopType::Incremental && loopIndex > 0 && !samples_.empty())
    p += (samples_.back() - samples_.front()) * static_cast<float>(loopIndex);
  set_(p);
}

// ---- Sequence ----

float Sequence::Item::end() const {
  if (!tween) return start;
  return start + tween->delay_ + tween->Duration();
}

SequencePtr Sequence::self() { return std::static_pointer_cast<Sequence>(shared_from_this()); }

void Sequence::Add(float at, TweenPtr t) {
  if (started_) {
    Twirl::Log(LogType::Warning, "Twirl: a sequence cannot be changed once it has started");
    return;
  }
  if (!t || t.get() == this || t->parent_ || t->started_ || !t->active_) {
    Twirl::Log(LogType::Warning, "Twirl: only a new, unused tween can be added to a sequence");
    return;
  }
  t->parent_ = this;
  if (t->loops_ < 0) t->loops_ = 1;
  Item item;
  item.start = std::max(0.0f, at);
  item.tween = std::move(t);
  durationOneLoop_ = std::max(durationOneLoop_, item.end());
  lastAppendStart_ = item.start;
  items_.push_back(std::move(item));
}

SequencePtr Sequence::Append(TweenPtr t) {
  Add(durationOneLoop_, std::move(t));
  return self();
}

SequencePtr Sequence::Prepend(TweenPtr t) {
  if (!t || started_) {
    Add(0, std::move(t));  // reports the misuse
    return self();
  }
  float shift = t->delay_ + t->Duration();
  if (t->loops_ < 0) shift = t->delay_ + t->durationOneLoop_;
  for (auto& item : items_) item.start += shift;
  durationOneLoop_ += shift;
  float keepLast = lastAppendStart_ + shift;
  Add(0, std::move(t));
  lastAppendStart_ = keepLast;
  return self();
}

SequencePtr Sequence::Join(TweenPtr t) {
  Add(lastAppendStart_, std::move(t));
  return self();
}

SequencePtr Sequence::Insert(float at, TweenPtr t) {
  Add(at, std::move(t));
  return self();
}

SequencePtr Sequence::AppendInterval(float seconds) {
  if (!started_) durationOneLoop_ += std::max(0.0f, seconds);
  return self();
}

SequencePtr Sequence::PrependInterval(float seconds) {
  if (started_) return self();
  float s = std::max(0.0f, seconds);
  for (auto& item : items_) item.start += s;
  durationOneLoop_ += s;
  lastAppendStart_ += s;
  return self();
}

SequencePtr Sequence::AppendCallback(TweenCallback cb) { return InsertCallback(durationOneLoop_, std::move(cb)); }

SequencePtr Sequence::InsertCallback(float at, TweenCallback cb) {
  if (started_) return self();
  Item item;
  item.start = std::max(0.0f, at);
  item.callback = std::move(cb);
  durationOneLoop_ = std::max(durationOneLoop_, item.start);
  items_.push_back(std::move(item));
  return self();
}

void Sequence::Startup() {
  std::stable_sort(items_.begin(), items_.end(), [](const Item& a, const Item& b) { return a.start < b.start; });
  lastLoopTime_ = -1;
  lastLoopIndex_ = 0;
}

bool Sequence::TargetAlive() const {
  for (const auto& item : items_)
    if (item.tween && !item.tween->TargetAlive()) return false;
  return true;
}

void Sequence::OnRestart() { lastLoopTime_ = -1; }

void Sequence::Apply(float loopTime, int loopIndex, bool fire) {
  if (loopIndex != lastLoopIndex_) {
    if (loopType_ != LoopType::Yoyo) {
      // A new loop from the top: children back to their start, latest first.
      for (auto it = items_.rbegin(); it != items_.rend(); ++it)
        if (it->tween && it->tween->started_) it->tween->GotoTime(0, false);
      lastLoopTime_ = -1;
    }
    lastLoopIndex_ = loopIndex;
  }
  const float prev = lastLoopTime_;
  lastLoopTime_ = loopTime;
  if (loopTime >= prev) {
    for (auto& item : items_) {
      if (!active_) return;
      if (!item.tween) {
        if (fire && prev < item.start && item.start <= loopTime) Fire(item.callback, "sequence callback");
        continue;
      }
      Tween& t = *item.tween;
      float local = loopTime - item.start - t.delay_;
      if (local < 0 && !t.started_) continue;
      if (t.complete_ && local >= t.Duration()) continue;
      t.EnsureStarted();
      t.GotoTime(std::clamp(local, 0.0f, t.Duration()), fire);
      if (fire) Fire(t.onUpdate_, "OnUpdate");
    }
  } else {
    for (auto it = items_.rbegin(); it != items_.rend(); ++it) {
      if (!it->tween || !it->tween->started_) continue;
      Tween& t = *it->tween;
      t.GotoTime(std::clamp(loopTime - it->start - t.delay_, 0.0f, t.Duration()), false);
    }
  }
}

// ---- Twirl ----

namespace {
struct FilterEntry {
  int token;
  LogFilter filter;
};
std::vector<FilterEntry>& Filters() {
  static std::vector<FilterEntry> f;
  return f;
}
int g_nextFilter = 1;

template <class T>
std::shared_ptr<Tweener<T>> MakeTweener(std::function<T()> get, std::function<void(T)> set, T end, float duration) {
  auto t = std::make_shared<Tweener<T>>(std::move(get), std::move(set), end, duration);
  Twirl::Register(t);
  return t;
}

// Getter/setter pairs over a transform that read safely once it is gone.
template <class T>
std::shared_ptr<Tweener<T>> TransformTween(Transform* tr, T end, float duration, T (*get)(Transform&),
                                           void (*set)(Transform&, T)) {
  Ref<Transform> ref(tr);
  auto t = std::make_shared<Tweener<T>>(
      [ref, get]() -> T {
        Transform* p = ref.Get();
        return p ? get(*p) : T{};
      },
      [ref, set](T v) {
        if (Transform* p = ref.Get()) set(*p, v);
      },
      end, duration);
  t->alive = [ref] { return ref.Get() != nullptr; };
  t->SetTarget(tr);
  Twirl::Register(t);
  return t;
}

std::shared_ptr<PathTweener> MakePath(Transform* tr, std::vector<Vector3> waypoints, float duration, PathType type,
                                      PathMode mode, int resolution, bool local) {
  Ref<Transform> ref(tr);
  auto t = std::make_shared<PathTweener>(
      [ref, local]() -> Vector3 {
        Transform* p = ref.Get();
        return p ? (local ? p->localPosition() : p->position()) : Vector3{};
      },
      [ref, local](Vector3 v) {
        if (Transform* p = ref.Get()) local ? p->set_localPosition(v) : p->set_position(v);
      },
      std::move(waypoints), duration, type, mode, resolution);
  t->alive = [ref] { return ref.Get() != nullptr; };
  t->SetTarget(tr);
  Twirl::Register(t);
  return t;
}

template <class Pred>
int KillWhere(Pred pred, bool complete) {
  auto* sys = Player::Current() ? Player::Current()->FindSystem<TweenSystem>() : nullptr;
  if (!sys) return 0;
  std::vector<TweenPtr> matched;
  for (const auto& t : sys->tweens())
    if (t->IsActive() && !t->isNested() && pred(*t)) matched.push_back(t);
  for (auto& t : matched) t->Kill(complete);
  return static_cast<int>(matched.size());
}
}  // namespace

void Twirl::Register(const TweenPtr& t) { TweenSystem::Current().Add(t); }

std::shared_ptr<Tweener<float>> Twirl::To(std::function<float()> get, std::function<void(float)> set, float end,
                                          float duration) {
  return MakeTweener<float>(std::move(get), std::move(set), end, duration);
}
std::shared_ptr<Tweener<Vector2>> Twirl::To(std::function<Vector2()> get, std::function<void(Vector2)> set,
                                            Vector2 end, float duration) {
  return MakeTweener<Vector2>(std::move(get), std::move(set), end, duration);
}
std::shared_ptr<Tweener<Vector3>> Twirl::To(std::function<Vector3()> get, std::function<void(Vector3)> set,
                                            Vector3 end, float duration) {
  return MakeTweener<Vector3>(std::move(get), std::move(set), end, duration);
}
std::shared_ptr<Tweener<Color>> Twirl::To(std::function<Color()> get, std::function<void(Color)> set, Color end,
                                          float duration) {
  return MakeTweener<Color>(std::move(get), std::move(set), end, duration);
}

TweenPtr Twirl::DelayedCall(float delay, TweenCallback cb, bool ignoreTimeScale) {
  auto t = std::make_shared<CallbackTween>();
  t->SetDelay(delay);
  t->OnComplete(std::move(cb));
  t->SetUpdate(ignoreTimeScale);
  Register(t);
  return t;
}

SequencePtr Twirl::Sequence() {
  auto s = std::make_shared<engine::Sequence>();
  Register(s);
  return s;
}

int Twirl::KillAll(bool complete) {
  return KillWhere([](const Tween&) { return true; }, complete);
}
int Twirl::Kill(const void* target, bool complete) {
  if (!target) return 0;
  return KillWhere([target](const Tween& t) { return t.target() == target; }, complete);
}
int Twirl::Kill(const std::string& id, bool complete) {
  return KillWhere([&id](const Tween& t) { return !id.empty() && t.id() == id; }, complete);
}

namespace {
template <class Fn>
int ForEachActive(Fn fn) {
  auto* sys = Player::Current() ? Player::Current()->FindSystem<TweenSystem>() : nullptr;
  if (!sys) return 0;
  std::vector<TweenPtr> all;
  for (const auto& t : sys->tweens())
    if (t->IsActive() && !t->isNested()) all.push_back(t);
  int n = 0;
  for (auto& t : all) n += fn(*t) ? 1 : 0;
  return n;
}
}  // namespace

int Twirl::CompleteAll() {
  return ForEachActive([](Tween& t) {
    if (t.Loops() < 0) return false;
    t.Complete();
    return true;
  });
}
int Twirl::PauseAll() {
  return ForEachActive([](Tween& t) {
    bool was = t.IsPlaying();
    t.Pause();
    return was;
  });
}
int Twirl::PlayAll() {
  return ForEachActive([](Tween& t) {
    bool was = t.IsPlaying();
    t.Play();
    return !was;
  });
}
bool Twirl::IsTweening(const void* target) {
  return ForEachActive([target](Tween& t) { return t.target() == target && t.IsPlaying(); }) > 0;
}
int Twirl::TotalActiveTweens() {
  return ForEachActive([](Tween&) { return true; });
}
int Twirl::TotalPlayingTweens() {
  return ForEachActive([](Tween& t) { return t.IsPlaying(); });
}

int Twirl::AddLogFilter(LogFilter filter) {
  int token = g_nextFilter++;
  Filters().push_back({token, std::move(filter)});
  return token;
}

void Twirl::RemoveLogFilter(int token) {
  auto& f = Filters();
  f.erase(std::remove_if(f.begin(), f.end(), [token](const FilterEntry& e) { return e.token == token; }), f.end());
}

void Twirl::ClearLogFilters() { Filters().clear(); }

void Twirl::Log(LogType type, const std::string& message) {
  // Copy: a filter may add or remove filters.
  auto filters = Filters();
  for (auto& entry : filters) {
    bool pass = false;
    try {
      pass = entry.filter(type, message);
    } catch (...) {
      pass = false;  // a broken filter silences rather than breaking the frame
    }
    if (!pass) return;
  }
  Debug::LogType_(type, message);
}

// ---- transform shortcuts ----

std::shared_ptr<Tweener<Vector3>> DOMove(Transform* t, Vector3 end, float duration) {
  return TransformTween<Vector3>(
      t, end, duration, [](Transform& x) { return x.position(); }, [](Transform& x, Vector3 v) { x.set_position(v); });
}
std::shared_ptr<Tweener<float>> DOMoveX(Transform* t, float end, float duration) {
  return TransformTween<float>(
      t, end, duration, [](Transform& x) { return x.position().x; },
      [](Transform& x, float v) {
        Vector3 p = x.position();
        p.x = v;
        x.set_position(p);
      });
}
std::shared_ptr<Tweener<float>> DOMoveY(Transform* t, float end, float duration) {
  return TransformTween<float>(
      t, end, duration, [](Transform& x) { return x.position().y; },
      [](Transform& x, float v) {
        Vector3 p = x.position();
        p.y = v;
        x.set_position(p);
      });
}
std::shared_ptr<Tweener<Vector3>> DOLocalMove(Transform* t, Vector3 end, float duration) {
  return TransformTween<Vector3>(
      t, end, duration, [](Transform& x) { return x.localPosition(); },
      [](Transform& x, Vector3 v) { x.set_localPosition(v); });
}
std::shared_ptr<Tweener<float>> DOLocalMoveY(Transform* t, float end, float duration) {
  return TransformTween<float>(
      t, end, duration, [](Transform& x) { return x.localPosition().y; },
      [](Transform& x, float v) {
        Vector3 p = x.localPosition();
        p.y = v;
        x.set_localPosition(p);
      });
}
std::shared_ptr<Tweener<Vector3>> DOScale(Transform* t, Vector3 end, float duration) {
  return TransformTween<Vector3>(
      t, end, duration, [](Transform& x) { return x.localScale(); },
      [](Transform& x, Vector3 v) { x.set_localScale(v); });
}
std::shared_ptr<Tweener<Vector3>> DOScale(Transform* t, float end, float duration) {
  return DOScale(t, Vector3{end, end, end}, duration);
}
std::shared_ptr<Tweener<Vector3>> DOLocalRotate(Transform* t, Vector3 endEuler, float duration) {
  return TransformTween<Vector3>(
      t, endEuler, duration, [](Transform& x) { return x.localEulerAngles(); },
      [](Transform& x, Vector3 v) { x.set_localEulerAngles(v); });
}
std::shared_ptr<PathTweener> DOPath(Transform* t, std::vector<Vector3> waypoints, float duration, PathType type,
                                    PathMode mode, int resolution) {
  return MakePath(t, std::move(waypoints), duration, type, mode, resolution, false);
}
std::shared_ptr<PathTweener> DOLocalPath(Transform* t, std::vector<Vector3> waypoints, float duration,
                                         PathType type, PathMode mode, int resolution) {
  return MakePath(t, std::move(waypoints), duration, type, mode, resolution, true);
}
int DOKill(Transform* t, bool complete) { return Twirl::Kill(static_cast<const void*>(t), complete); }

}  // namespace engine
