// Tweening ("Twirl"): values, transform positions and scales animated over time
// with easings, loops, sequences and paths. Tweens are advanced by the frame loop
// (TweenSystem, in the engine systems' PreLateUpdate) with scaled frame time, or
// unscaled time after SetUpdate(true).
//
//   auto t = engine::DOMove(transform, {0, 2, 0}, 0.5f)->SetEase(engine::Ease::InOutSine);
//   t->OnComplete([] { ... });
//   auto s = engine::Twirl::Sequence();
//   s->Append(engine::DOScale(transform, 1.2f, 0.2f))->Append(engine::DOScale(transform, 1.0f, 0.1f));
//   engine::Twirl::KillAll();             // stops everything, no completion callbacks
//
// A tween starts on the first update after its creation (after its delay); its
// start value is read then. It is killed when it completes (unless SetAutoKill(false)),
// when Kill() is called, or when its target transform is destroyed.
//
// Messages of the library itself (warnings about misuse, errors in callbacks) go
// through the log filters first (Twirl::AddLogFilter); an exception thrown by a
// callback is caught and reported as a warning containing "An error inside"
// followed by the error's text.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/enum_names.h"
#include "engine/core/log.h"
#include "engine/core/math.h"

namespace engine {

class Transform;

enum class Ease : int {
  Unset = 0, Linear, InSine, OutSine, InOutSine, InQuad, OutQuad, InOutQuad,
  InCubic, OutCubic, InOutCubic, InQuart, OutQuart, InOutQuart, InQuint, OutQuint, InOutQuint,
  InExpo, OutExpo, InOutExpo, InCirc, OutCirc, InOutCirc, InElastic, OutElastic, InOutElastic,
  InBack, OutBack, InOutBack, InBounce, OutBounce, InOutBounce,
};
constexpr auto EnumNames(Ease) {
  using enum Ease;
  return engine::MakeEnumNames<Ease>({{"Unset", Unset}, {"Linear", Linear}, {"InSine", InSine},
      {"OutSine", OutSine}, {"InOutSine", InOutSine}, {"InQuad", InQuad}, {"OutQuad", OutQuad},
      {"InOutQuad", InOutQuad}, {"InCubic", InCubic}, {"OutCubic", OutCubic}, {"InOutCubic", InOutCubic},
      {"InQuart", InQuart}, {"OutQuart", OutQuart}, {"InOutQuart", InOutQuart}, {"InQuint", InQuint},
      {"OutQuint", OutQuint}, {"InOutQuint", InOutQuint}, {"InExpo", InExpo}, {"OutExpo", OutExpo},
      {"InOutExpo", InOutExpo}, {"InCirc", InCirc}, {"OutCirc", OutCirc}, {"InOutCirc", InOutCirc},
      {"InElastic", InElastic}, {"OutElastic", OutElastic}, {"InOutElastic", InOutElastic}, {"InBack", InBack},
      {"OutBack", OutBack}, {"InOutBack", InOutBack}, {"InBounce", InBounce}, {"OutBounce", OutBounce},
      {"InOutBounce", InOutBounce}});
}
// The eased value (0..1 in, mostly 0..1 out) of `ease` at `t` in 0..1.
float Evaluate(Ease ease, float t);

enum class LoopType : int { Restart = 0, Yoyo = 1, Incremental = 2 };
constexpr auto EnumNames(LoopType) {
  using enum LoopType;
  return engine::MakeEnumNames<LoopType>({{"Restart", Restart}, {"Yoyo", Yoyo}, {"Incremental", Incremental}});
}
enum class PathType : int { Linear = 0, CatmullRom = 1 };
constexpr auto EnumNames(PathType) {
  using enum PathType;
  return engine::MakeEnumNames<PathType>({{"Linear", Linear}, {"CatmullRom", CatmullRom}});
}
enum class PathMode : int { Ignore = 0, Full3D = 1, TopDown2D = 2, Sidescroller2D = 3 };
constexpr auto EnumNames(PathMode) {
  using enum PathMode;
  return engine::MakeEnumNames<PathMode>({{"Ignore", Ignore}, {"Full3D", Full3D}, {"TopDown2D", TopDown2D},
      {"Sidescroller2D", Sidescroller2D}});
}

class Tween;
class Sequence;
using TweenPtr = std::shared_ptr<Tween>;
using SequencePtr = std::shared_ptr<Sequence>;
using TweenCallback = std::function<void()>;

class Tween : public std::enable_shared_from_this<Tween> {
 public:
  virtual ~Tween() = default;

  // ---- settings (chainable; effective before the tween starts) ----
  TweenPtr SetEase(Ease ease);
  // A custom curve: maps 0..1 of the loop's time to the interpolation factor.
  TweenPtr SetEase(std::function<float(float)> curve);
  // loops: -1 forever (a nested tween of a sequence cannot loop forever: 1).
  TweenPtr SetLoops(int loops, LoopType type = LoopType::Restart);
  TweenPtr SetDelay(float seconds);
  // true: advance with unscaled time (runs while the time scale is 0).
  TweenPtr SetUpdate(bool isIndependentUpdate);
  TweenPtr SetAutoKill(bool autoKill);
  // The end value is relative to the start value.
  TweenPtr SetRelative(bool relative = true);
  TweenPtr SetId(std::string id);
  TweenPtr SetTarget(const void* target);
  TweenPtr OnStart(TweenCallback cb);
  TweenPtr OnUpdate(TweenCallback cb);
  TweenPtr OnStepComplete(TweenCallback cb);  // each loop's end
  TweenPtr OnComplete(TweenCallback cb);
  TweenPtr OnKill(TweenCallback cb);

  // ---- control ----
  // Kills the tween; with complete, it first jumps to its end (OnComplete runs).
  void Kill(bool complete = false);
  // Jumps to the end of the last loop (forever-looping tweens: end of this loop).
  void Complete();
  void Pause();
  void Play();
  void Restart();
  // Moves to `seconds` of the tween's whole time (loops included, delay not).
  void Goto(float seconds, bool andPlay = false);

  // ---- state ----
  bool IsActive() const { return active_; }
  bool IsPlaying() const { return active_ && playing_; }
  bool IsComplete() const { return complete_; }
  float Duration(bool includeLoops = true) const;
  float Elapsed(bool includeLoops = true) const;
  int CompletedLoops() const { return completedLoops_; }
  int Loops() const { return loops_; }
  const std::string& id() const { return id_; }
  const void* target() const { return target_; }
  bool isIndependentUpdate() const { return independentUpdate_; }
  bool isNested() const { return parent_ != nullptr; }

  // ---- internal (the tween system and sequences) ----
  // Advances by dt seconds; returns false once the tween should be removed.
  bool UpdateBy(float dt);
  // Sets the tween's time within its loops (0 .. Duration()) and applies it.
  void GotoTime(float t, bool fireCallbacks);
  void MarkKilled();
  Sequence* parent_ = nullptr;
  float durationOneLoop_ = 0;

 protected:
  Tween() = default;
  // Reads start values (first start, and again on Restart for non-relative).
  virtual void Startup() {}
  // Applies the tween at `loopTime` within one loop (0..duration), for loop number
  // `loopIndex` (Incremental loops offset by it).
  virtual void Apply(float loopTime, int loopIndex, bool fireCallbacks) = 0;
  // False when the target is gone: the tween is killed.
  virtual bool TargetAlive() const { return true; }
  virtual void OnRestart() {}
  void ApplyLoop(float loopTime, int loopIndex, bool fireCallbacks);
  void EnsureStarted();
  float EasedFactor(float loopTime) const;
  void Fire(const TweenCallback& cb, const char* what);

  Ease ease_ = Ease::OutQuad;
  std::function<float(float)> customEase_;
  int loops_ = 1;
  LoopType loopType_ = LoopType::Restart;
  float delay_ = 0;
  bool independentUpdate_ = false;
  bool autoKill_ = true;
  bool relative_ = false;
  std::string id_;
  const void* target_ = nullptr;
  TweenCallback onStart_, onUpdate_, onStepComplete_, onComplete_, onKill_;

  bool active_ = true;
  bool playing_ = true;
  bool started_ = false;
  bool complete_ = false;
  float delayElapsed_ = 0;
  float time_ = 0;  // position within all loops
  int completedLoops_ = 0;

  friend class Sequence;
  friend class Twirl;
};

// Tweens a value through a getter and a setter.
template <class T>
class Tweener : public Tween {
 public:
  using Getter = std::function<T()>;
  using Setter = std::function<void(T)>;
  Tweener(Getter get, Setter set, T endValue, float duration);
  T startValue() const { return start_; }
  T endValue() const { return end_; }
  // Starts from this value instead of the current one.
  std::shared_ptr<Tweener<T>> From(T startValue);
  // Keeps a target's liveness test (transform tweens).
  std::function<bool()> alive;

 protected:
  void Startup() override;
  void Apply(float loopTime, int loopIndex, bool fireCallbacks) override;
  bool TargetAlive() const override { return !alive || alive(); }

 private:
  Getter get_;
  Setter set_;
  T start_{};
  T end_{};
  T change_{};
  bool fromSet_ = false;
};

extern template class Tweener<float>;
extern template class Tweener<Vector2>;
extern template class Tweener<Vector3>;
extern template class Tweener<Color>;

// A path through waypoints at constant speed (the tween's start point first).
class PathTweener : public Tween {
 public:
  PathTweener(std::function<Vector3()> get, std::function<void(Vector3)> set, std::vector<Vector3> waypoints,
              float duration, PathType type, PathMode mode, int resolution);
  std::function<bool()> alive;
  // The position at `percent` (0..1) of the path's length (after start).
  Vector3 PointAt(float percent) const;
  float PathLength() const { return length_; }
  // Turns the target to face along the path as it moves, toward the point
  // `lookAhead` (a fraction of the path, > 0) ahead; 0 stops turning. By the
  // path mode: Sidescroller2D turns +x about z, TopDown2D +z about y, the others
  // +z with +y kept up. Transform paths (DOPath, DOLocalPath) set `rotate`.
  std::shared_ptr<PathTweener> SetLookAhead(float lookAhead);
  std::function<void(Quaternion)> rotate;

 protected:
  void Startup() override;
  void Apply(float loopTime, int loopIndex, bool fireCallbacks) override;
  bool TargetAlive() const override { return !alive || alive(); }

 private:
  std::function<Vector3()> get_;
  std::function<void(Vector3)> set_;
  std::vector<Vector3> waypoints_;
  PathType type_;
  PathMode mode_;
  int resolution_;
  std::vector<Vector3> samples_;   // polyline of the path
  std::vector<float> cumulative_;  // length up to each sample
  float length_ = 0;
  float lookAhead_ = 0;
};

// Tweens, intervals and callbacks placed on one timeline. A nested tween is
// controlled by its sequence (its own Kill/Pause are ignored).
class Sequence : public Tween {
 public:
  Sequence() { ease_ = Ease::Linear; }
  SequencePtr Append(TweenPtr t);
  SequencePtr Prepend(TweenPtr t);
  // At the start time of the last appended (or joined) tween.
  SequencePtr Join(TweenPtr t);
  SequencePtr Insert(float atPosition, TweenPtr t);
  SequencePtr AppendInterval(float seconds);
  SequencePtr PrependInterval(float seconds);
  SequencePtr AppendCallback(TweenCallback cb);
  SequencePtr InsertCallback(float atPosition, TweenCallback cb);

 protected:
  void Startup() override;
  void Apply(float loopTime, int loopIndex, bool fireCallbacks) override;
  bool TargetAlive() const override;
  void OnRestart() override;

 private:
  struct Item {
    float start = 0;
    TweenPtr tween;       // null for a callback
    TweenCallback callback;
    float end() const;
  };
  void Add(float at, TweenPtr t);
  SequencePtr self();
  friend class Tween;
  std::vector<Item> items_;
  float lastAppendStart_ = 0;
  float lastLoopTime_ = -1;
  int lastLoopIndex_ = 0;
};

using LogFilter = std::function<bool(LogType type, const std::string& message)>;

// The library's static side.
class Twirl {
 public:
  static std::shared_ptr<Tweener<float>> To(std::function<float()> get, std::function<void(float)> set,
                                            float endValue, float duration);
  static std::shared_ptr<Tweener<Vector2>> To(std::function<Vector2()> get, std::function<void(Vector2)> set,
                                              Vector2 endValue, float duration);
  static std::shared_ptr<Tweener<Vector3>> To(std::function<Vector3()> get, std::function<void(Vector3)> set,
                                              Vector3 endValue, float duration);
  static std::shared_ptr<Tweener<Color>> To(std::function<Color()> get, std::function<void(Color)> set,
                                            Color endValue, float duration);
  // A tween that only waits `duration` then completes (callbacks).
  static TweenPtr DelayedCall(float delay, TweenCallback cb, bool ignoreTimeScale = false);
  static SequencePtr Sequence();

  // Kills every tween (playing or paused); with complete, each first jumps to its end.
  // Returns how many were killed.
  static int KillAll(bool complete = false);
  // Kills the tweens of a target (or with an id).
  static int Kill(const void* target, bool complete = false);
  static int Kill(const std::string& id, bool complete = false);
  static int Kill(const char* id, bool complete = false) { return Kill(std::string(id), complete); }
  static int CompleteAll();
  static int PauseAll();
  static int PlayAll();
  static bool IsTweening(const void* target);
  // Active tweens (top-level, nested ones not counted).
  static int TotalActiveTweens();
  static int TotalPlayingTweens();

  static Ease defaultEaseType;  // ease of new tweeners (OutQuad)

  // Message filters, consulted in order before the library writes a message of its
  // own: the message is written only when every filter returns true.
  static int AddLogFilter(LogFilter filter);
  static void RemoveLogFilter(int token);
  static void ClearLogFilters();
  // Writes a message of the library through the filters.
  static void Log(LogType type, const std::string& message);

  // ---- internal ----
  static void Register(const TweenPtr& t);
};

// Transform shortcuts; the tween's target is the transform (Twirl::Kill(transform)).
std::shared_ptr<Tweener<Vector3>> DOMove(Transform* t, Vector3 endValue, float duration);
std::shared_ptr<Tweener<float>> DOMoveX(Transform* t, float endValue, float duration);
std::shared_ptr<Tweener<float>> DOMoveY(Transform* t, float endValue, float duration);
std::shared_ptr<Tweener<Vector3>> DOLocalMove(Transform* t, Vector3 endValue, float duration);
std::shared_ptr<Tweener<float>> DOLocalMoveY(Transform* t, float endValue, float duration);
std::shared_ptr<Tweener<Vector3>> DOScale(Transform* t, Vector3 endValue, float duration);
std::shared_ptr<Tweener<Vector3>> DOScale(Transform* t, float endValue, float duration);
std::shared_ptr<Tweener<Vector3>> DOLocalRotate(Transform* t, Vector3 endEuler, float duration);
std::shared_ptr<PathTweener> DOPath(Transform* t, std::vector<Vector3> waypoints, float duration,
                                    PathType type = PathType::Linear, PathMode mode = PathMode::Full3D,
                                    int resolution = 10);
std::shared_ptr<PathTweener> DOLocalPath(Transform* t, std::vector<Vector3> waypoints, float duration,
                                         PathType type = PathType::Linear, PathMode mode = PathMode::Full3D,
                                         int resolution = 10);
// World rotation to Euler angles (degrees), each angle interpolated.
std::shared_ptr<Tweener<Vector3>> DORotate(Transform* t, Vector3 endEuler, float duration);
// Spherical interpolation (the shorter arc) from the rotation at the start to
// `end`; the tween's value runs from 0 to 1.
std::shared_ptr<Tweener<float>> DORotateQuaternion(Transform* t, Quaternion end, float duration);
std::shared_ptr<Tweener<float>> DOLocalRotateQuaternion(Transform* t, Quaternion end, float duration);
// The rotation that faces along direction `d` by the path mode (see SetLookAhead).
Quaternion PathFacing(Vector3 d, PathMode mode);
// Kills the transform's tweens; returns how many.
int DOKill(Transform* t, bool complete = false);

}  // namespace engine
