/*
 * Runs tweens over time: UpdateBy spends the delay, starts the tween and hands an absolute time to
 * GotoTime, which splits it into a loop number and a time within the loop. ApplyLoop turns odd
 * yoyo loops round, and the virtual Apply writes the value. A tween stays active_ until
 * MarkKilled, while started_ fixes its start values and most of its timing settings. User
 * callbacks may kill the tween at several points, so active_ is tested again after them.
 */
#include "engine/tween/tween.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/tween/tween_system.h"

namespace engine {
namespace {

// Arithmetic of the tweened value types.
template <class T> T Plus(T a, T b) { return a + b; }
template <class T> T Minus(T a, T b) { return a - b; }
template <class T> T Times(T a, float f) { return a * f; }
// Colours are combined channel by channel, alpha included and without clamping: a difference may
// be negative and an overshooting ease may pass 1.
template <> Color Plus(Color a, Color b) { return {a.r + b.r, a.g + b.g, a.b + b.b, a.a + b.a}; }
template <> Color Minus(Color a, Color b) { return {a.r - b.r, a.g - b.g, a.b - b.b, a.a - b.a}; }
template <> Color Times(Color a, float f) { return {a.r * f, a.g * f, a.b * f, a.a * f}; }

}  // namespace

// Copied into each tweener when it is built, so a change affects tweeners made afterwards.
Ease Twirl::defaultEaseType = Ease::OutQuad;

// ---- Tween settings ----

TweenPtr Tween::SetEase(Ease ease) {
  ease_ = ease;
  // EasedFactor prefers a custom curve, so a leftover one would hide the new ease.
  customEase_ = nullptr;
  return shared_from_this();
}
TweenPtr Tween::SetEase(std::function<float(float)> curve) {
  customEase_ = std::move(curve);
  return shared_from_this();
}
TweenPtr Tween::SetLoops(int loops, LoopType type) {
  if (!started_) {
    // Any negative count means endless, and 0 becomes one loop. A child of a sequence may not be
    // endless.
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
  // Exceptions from user code stop here and are logged, so one bad callback does not break the
  // update of other tweens.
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
  // Set before Startup and OnStart, so a callback that reaches this method again cannot start the
  // tween twice.
  started_ = true;
  Startup();
  Fire(onStart_, "OnStart");
}

void Tween::MarkKilled() {
  if (!active_) return;
  // Cleared before any callback runs, so an OnKill that kills the tween again returns at once.
  active_ = false;
  playing_ = false;
  // Children go through MarkKilled directly, because Kill refuses a tween that has a parent. Their
  // OnKill runs before the sequence's own.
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
    // An endless tween has no end to jump to, so it is killed where it stands.
    if (loops_ >= 0) GotoTime(Duration(), true);
  }
  MarkKilled();
}

void Tween::Complete() {
  if (!active_ || parent_) return;
  EnsureStarted();
  float d = durationOneLoop_;
  // An endless tween finishes its current loop and goes on: with 2 loops done and d = 1.5 it jumps
  // to 4.5.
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
  // Writes the start value back without callbacks. started_ stays true, so the start value is not
  // read again and OnStart does not repeat.
  if (started_) GotoTime(0, false);
  // Comes after the rewind, which leaves a sequence's last time at 0; callbacks placed at 0 would
  // then be missed.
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
  // Counts the delay as spent, or the next update would wait before moving on.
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

// Progress is clamped before easing, but the result may lie outside 0 to 1. A tween without
// duration counts as at its end. Sequence::Apply does not use this, so an ease set on a sequence
// does not bend its timeline.
float Tween::EasedFactor(float loopTime) const {
  float t = durationOneLoop_ > 0 ? std::clamp(loopTime / durationOneLoop_, 0.0f, 1.0f) : 1.0f;
  if (customEase_) return customEase_(t);
  return Evaluate(ease_ == Ease::Unset ? Twirl::defaultEaseType : ease_, t);
}

void Tween::ApplyLoop(float loopTime, int loopIndex, bool fire) {
  // In an odd yoyo loop with d = 2, a loop time of 0.5 becomes 1.5.
  float eff = (loopType_ == LoopType::Yoyo && (loopIndex % 2) == 1) ? durationOneLoop_ - loopTime : loopTime;
  Apply(eff, loopIndex, fire);
}

// Moves to time t, counted over all loops and without the delay. With `fire` set, the step,
// completion and nested callbacks run on the way.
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
    // Infinity has no position within a loop, so the tween stays where it is.
    if (infinite && !std::isfinite(t)) t = time_;
    // With d = 0.5, t = 1.3 gives 2 whole loops and 0.3 into the third.
    double loops = std::floor(static_cast<double>(t) / d);
    bool saturated = false;
    // An endless tween of a tiny duration counts loops past an int (the cast
    // would be undefined). Its time and count go back by a multiple of
    // kMaxLoops, an even number of loops: the same phase, the same yoyo
    // direction. An incremental one stops adding loops there instead.
    constexpr double kMaxLoops = 1073741824.0;
    if (infinite && loops >= kMaxLoops) {
      if (loopType_ == LoopType::Incremental) {
        loopTime = static_cast<float>(std::fmod(static_cast<double>(t), static_cast<double>(d)));
        // An incremental value depends on the loop number, so the count is held at its limit while
        // the time within the loop goes on.
        loops = kMaxLoops - 1;
        saturated = true;
      } else {
        // A count of kMaxLoops + 5 goes back by kMaxLoops and leaves 5. time_ moves by the same
        // amount, so the comparison for forward movement below still holds.
        const double back = loops - std::fmod(loops, kMaxLoops);
        t = static_cast<float>(static_cast<double>(t) - back * d);
        time_ = static_cast<float>(static_cast<double>(time_) - back * d);
        completedLoops_ = static_cast<int>(std::max(0.0, completedLoops_ - back));
        loops = std::floor(static_cast<double>(t) / d);
      }
    }
    newLoops = static_cast<int>(std::min(loops, static_cast<double>(std::numeric_limits<int>::max())));
    // Without this, the exact end would count as the start of a further loop and show the start
    // value.
    if (!infinite && newLoops >= loops_) {
      newLoops = loops_;
      done = true;
    }
    if (!saturated) loopTime = done ? d : t - static_cast<float>(newLoops) * d;
  }
  // Compared before time_ changes. Moving back applies just the target position, with no step
  // callbacks.
  const bool forward = t >= time_;
  if (forward) {
    // Finish every loop passed over on the way (not the last: below). With
    // no callbacks to call only the last ones show.
    int first = completedLoops_;
    // A silent jump from 0 to loop 1000 applies the ends of loops 998 and 999 instead of all of
    // them.
    if (!fire && newLoops - first > 2) first = newLoops - 2;
    for (int k = first; k < newLoops; ++k) {
      // The final loop is applied further down, where completion is reported with it.
      if (done && k == newLoops - 1) break;
      ApplyLoop(d, k, fire);
      if (fire) Fire(onStepComplete_, "OnStepComplete");
      if (!active_) return;  // killed by its callback
    }
  }
  time_ = t;
  completedLoops_ = newLoops;
  // Keeps OnComplete from firing again when a finished tween that was not killed is sent to its
  // end once more.
  const bool wasComplete = complete_;
  complete_ = done;
  if (done) {
    // The index of the last loop played, so yoyo and incremental tweens stop on the right value.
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

// Advances by one frame and returns false once the tween is dead. The target is checked even while
// paused.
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
    // Time beyond the delay is passed on: a delay of 0.5 with 0.45 spent and a step of 0.1 moves
    // the tween by 0.05.
    dt = delayElapsed_ - delay_;
    delayElapsed_ = delay_;
  }
  EnsureStarted();
  if (!active_) return false;
  // A finished tween without auto-kill no longer moves, but its OnUpdate still runs while it is
  // playing.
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
  // Startup then skips the getter. Call this before the tween starts, since change_ is worked out
  // once there.
  fromSet_ = true;
  return std::static_pointer_cast<Tweener<T>>(shared_from_this());
}

template <class T>
void Tweener<T>::Startup() {
  if (!fromSet_) start_ = get_();
  // From 3 with an end of 2, a relative tween changes by 2 and an absolute one by -1.
  T endAbs = relative_ ? Plus(start_, end_) : end_;
  change_ = Minus(endAbs, start_);
}

template <class T>
void Tweener<T>::Apply(float loopTime, int loopIndex, bool) {
  float f = EasedFactor(loopTime);
  T v = Plus(start_, Times(change_, f));
  // Each loop starts where the last ended: start 0, change 10, halfway through loop index 2 gives
  // 25.
  if (loopType_ == LoopType::Incremental && loopIndex > 0) v = Plus(v, Times(change_, static_cast<float>(loopIndex)));
  set_(v);
}

// The template bodies are in a source file, so another value type needs its own line here to link.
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

// The path begins at the position read now, followed by the waypoints. A curve is sampled into
// short straight pieces, and their running lengths let PointAt move by distance rather than by
// waypoint.
void PathTweener::Startup() {
  std::vector<Vector3> pts;
  pts.push_back(get_());
  for (const auto& w : waypoints_) pts.push_back(w);
  samples_.clear();
  if (type_ == PathType::CatmullRom && pts.size() > 2) {
    // Clamping repeats the end points, which supply the missing neighbours of the first and last
    // segments.
    auto at = [&](int i) { return pts[static_cast<std::size_t>(std::clamp(i, 0, static_cast<int>(pts.size()) - 1))]; };
    samples_.push_back(pts.front());
    for (int i = 0; i + 1 < static_cast<int>(pts.size()); ++i) {
      Vector3 p0 = at(i - 1), p1 = at(i), p2 = at(i + 1), p3 = at(i + 2);
      // Starts at 1 because the previous segment already added the shared point: 3 points at
      // resolution 10 give 21 samples.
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
  // With running lengths 0, 3, 7 and percent 0.5 the target is 3.5, an eighth of the way through
  // the second piece. Overshooting eases stop at the path's ends because percent was clamped.
  auto it = std::lower_bound(cumulative_.begin(), cumulative_.end(), target);
  std::size_t i = static_cast<std::size_t>(std::distance(cumulative_.begin(), it));
  if (i == 0) return samples_.front();
  if (i >= samples_.size()) return samples_.back();
  float seg = cumulative_[i] - cumulative_[i - 1];
  float f = seg > 0 ? (target - cumulative_[i - 1]) / seg : 1.0f;
  return Vector3::LerpUnclamped(samples_[i - 1], samples_[i], f);
}

void PathTweener::Apply(float loopTime, int loopIndex, bool) {
  const float f = EasedFactor(loopTime);
  Vector3 p = PointAt(f);
  if (loopType_ == LoopType::Incremental && loopIndex > 0 && !samples_.empty())
    p += (samples_.back() - samples_.front()) * static_cast<float>(loopIndex);
  set_(p);
  // Turning needs both a look-ahead distance and a rotate function.
  if (lookAhead_ > 0 && rotate) {
    // Near the end the direction comes from just behind, so the last pose
    // still faces along the path.
    Vector3 d = f + lookAhead_ <= 1 ? PointAt(f + lookAhead_) - PointAt(f) : PointAt(1) - PointAt(1 - lookAhead_);
    // With almost no direction the current rotation is kept; PathFacing would answer identity and
    // make the object snap.
    if (d.magnitude() > 1e-6f) rotate(PathFacing(d, mode_));
  }
}

std::shared_ptr<PathTweener> PathTweener::SetLookAhead(float lookAhead) {
  // A share of the path's length, at most 1; zero or less turns facing off.
  lookAhead_ = lookAhead > 0 ? std::min(lookAhead, 1.0f) : 0;
  return std::static_pointer_cast<PathTweener>(shared_from_this());
}

}  // namespace engine
