// The static side of the tween library and the transform shortcuts.
#include <algorithm>

#include "engine/core/object.h"
#include "engine/core/player.h"
#include "engine/core/transform.h"
#include "engine/tween/tween.h"
#include "engine/tween/tween_system.h"

namespace engine {
namespace {

// A tween that only waits and calls back.
class CallbackTween : public Tween {
 protected:
  // Empty because the base class's delay and callbacks do all the work.
  void Apply(float, int, bool) override {}
};

}  // namespace

// ---- Twirl ----

namespace {
// The token identifies an entry for removal, since two std::function objects cannot be compared
// with each other.
struct FilterEntry {
  int token;
  LogFilter filter;
};
// A function-local static is built on first use, so a filter can be added even from another file's
// static initializer.
std::vector<FilterEntry>& Filters() {
  static std::vector<FilterEntry> f;
  return f;
}
// Only counts up, so the token of a removed filter is not handed out again and a stale one removes
// nothing.
int g_nextFilter = 1;

template <class T>
std::shared_ptr<Tweener<T>> MakeTweener(std::function<T()> get, std::function<void(T)> set, T end, float duration) {
  auto t = std::make_shared<Tweener<T>>(std::move(get), std::move(set), end, duration);
  // Registered at once, yet the caller can still chain settings on the returned pointer, because
  // the tween starts only on a later update.
  Twirl::Register(t);
  return t;
}

// Getter/setter pairs over a transform that read safely once it is gone.
template <class T>
std::shared_ptr<Tweener<T>> TransformTween(Transform* tr, T end, float duration, T (*get)(Transform&),
                                           void (*set)(Transform&, T)) {
  // Each lambda keeps its own copy of this reference and looks the transform up on every call.
  // Once the transform is gone, reads give a default value and writes do nothing, instead of
  // touching a dead pointer.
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
  // TargetAlive asks this, which is how the tween gets killed after its transform is destroyed.
  t->alive = [ref] { return ref.Get() != nullptr; };
  // The raw address serves only as a key for Twirl::Kill and IsTweening to compare; it is not
  // dereferenced through the target.
  t->SetTarget(tr);
  Twirl::Register(t);
  return t;
}

// The path counterpart of TransformTween. The local flag picks one space for reading, moving and
// turning alike, so the three cannot disagree.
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
  t->rotate = [ref, local](Quaternion q) {
    if (Transform* p = ref.Get()) local ? p->set_localRotation(q) : p->set_rotation(q);
  };
  t->alive = [ref] { return ref.Get() != nullptr; };
  t->SetTarget(tr);
  Twirl::Register(t);
  return t;
}

template <class Pred>
int KillWhere(Pred pred, bool complete) {
  // Finding no player or no tween system simply means nothing to kill, so this looks the system up
  // without demanding it, unlike Register.
  auto* sys = Player::Current() ? Player::Current()->FindSystem<TweenSystem>() : nullptr;
  if (!sys) return 0;
  // Matches are gathered before any is killed, because kill and completion callbacks may add
  // tweens or prune the system's list and so invalidate a running iteration. The shared pointers
  // also keep each match alive until its turn.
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

// The wait is made entirely of delay in front of a loop of zero length. DelayedCall(2, cb) waits 2
// seconds, then completes and runs cb. With ignoreTimeScale the wait goes on while the time scale
// is 0.
TweenPtr Twirl::DelayedCall(float delay, TweenCallback cb, bool ignoreTimeScale) {
  auto t = std::make_shared<CallbackTween>();
  t->SetDelay(delay);
  t->OnComplete(std::move(cb));
  t->SetUpdate(ignoreTimeScale);
  Register(t);
  return t;
}

SequencePtr Twirl::Sequence() {
  // The namespace is spelled out because inside Twirl the plain name Sequence means this static
  // function, not the class.
  auto s = std::make_shared<engine::Sequence>();
  Register(s);
  return s;
}

int Twirl::KillAll(bool complete) {
  return KillWhere([](const Tween&) { return true; }, complete);
}
int Twirl::Kill(const void* target, bool complete) {
  // Null is the target of tweens that were never given one, so matching it would kill all of
  // those.
  if (!target) return 0;
  return KillWhere([target](const Tween& t) { return t.target() == target; }, complete);
}
int Twirl::Kill(const std::string& id, bool complete) {
  // Tweens start with an empty id, so an empty argument matches nothing rather than every tween
  // without an id.
  return KillWhere([&id](const Tween& t) { return !id.empty() && t.id() == id; }, complete);
}

namespace {
template <class Fn>
int ForEachActive(Fn fn) {
  auto* sys = Player::Current() ? Player::Current()->FindSystem<TweenSystem>() : nullptr;
  if (!sys) return 0;
  // Works on a snapshot for the same reason as KillWhere: completing a tween can run callbacks
  // that change the system's list. The result counts the tweens for which fn returned true.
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
    // A tween that loops forever has no final end to jump to, so it is left running and not
    // counted.
    if (t.Loops() < 0) return false;
    t.Complete();
    return true;
  });
}
int Twirl::PauseAll() {
  return ForEachActive([](Tween& t) {
    // Read before pausing, since IsPlaying is false afterwards. Only tweens that this call stopped
    // are counted: with 5 active and 2 of them already paused, the result is 3.
    bool was = t.IsPlaying();
    t.Pause();
    return was;
  });
}
int Twirl::PlayAll() {
  return ForEachActive([](Tween& t) {
    // The mirror of PauseAll: counts the tweens that were paused before the call.
    bool was = t.IsPlaying();
    t.Play();
    return !was;
  });
}
bool Twirl::IsTweening(const void* target) {
  // A paused tween does not count, and neither does one nested in a sequence, since ForEachActive
  // passes over nested tweens.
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
  // The remaining filters keep their order, which is the order they are consulted in. An unknown
  // token changes nothing.
  f.erase(std::remove_if(f.begin(), f.end(), [token](const FilterEntry& e) { return e.token == token; }), f.end());
}

void Twirl::ClearLogFilters() { Filters().clear(); }

void Twirl::Log(LogType type, const std::string& message) {
  // Copy: a filter may add or remove filters.
  auto filters = Filters();
  for (auto& entry : filters) {
    bool pass = false;
    try {
      // An empty std::function throws when called, so an empty filter ends up refusing the message
      // too.
      pass = entry.filter(type, message);
    } catch (...) {
      pass = false;  // a broken filter silences rather than breaking the frame
    }
    // The first refusal ends the walk; later filters do not see the message.
    if (!pass) return;
  }
  Debug::LogType_(type, message);
}

// ---- transform shortcuts ----

std::shared_ptr<Tweener<Vector3>> DOMove(Transform* t, Vector3 end, float duration) {
  // Lambdas without captures convert to the plain function pointers TransformTween takes. The type
  // is given explicitly because it cannot be deduced from a lambda.
  return TransformTween<Vector3>(
      t, end, duration, [](Transform& x) { return x.position(); }, [](Transform& x, Vector3 v) { x.set_position(v); });
}
std::shared_ptr<Tweener<float>> DOMoveX(Transform* t, float end, float duration) {
  return TransformTween<float>(
      t, end, duration, [](Transform& x) { return x.position().x; },
      [](Transform& x, float v) {
        // The position is read again on every write, so only x is replaced and changes made to y
        // and z meanwhile survive. Writing 3 to (1, 5, 0) gives (3, 5, 0), which lets DOMoveX and
        // DOMoveY run together on one transform.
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
        // Changes y alone, as DOMoveY does, but relative to the parent.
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
  // Each angle is interpolated as a plain number, not along the shorter arc: from 350 to 10
  // degrees it turns back through 180. DOLocalRotateQuaternion takes the shorter way.
  return TransformTween<Vector3>(
      t, endEuler, duration, [](Transform& x) { return x.localEulerAngles(); },
      [](Transform& x, Vector3 v) { x.set_localEulerAngles(v); });
}
std::shared_ptr<PathTweener> DOPath(Transform* t, std::vector<Vector3> waypoints, float duration, PathType type,
                                    PathMode mode, int resolution) {
  // The final false selects world space for the waypoints and for turning; DOLocalPath passes
  // true.
  return MakePath(t, std::move(waypoints), duration, type, mode, resolution, false);
}
std::shared_ptr<PathTweener> DOLocalPath(Transform* t, std::vector<Vector3> waypoints, float duration,
                                         PathType type, PathMode mode, int resolution) {
  return MakePath(t, std::move(waypoints), duration, type, mode, resolution, true);
}
// The shortcuts store the same Transform pointer as their target, so comparing addresses finds
// them. A null transform kills nothing and returns 0.
int DOKill(Transform* t, bool complete) { return Twirl::Kill(static_cast<const void*>(t), complete); }

}  // namespace engine
