// Playing clips on an object tree: the time and events of one playing clip
// (ClipPlayback), and the mixer that binds clips' curves to the properties of
// the animated objects, blends the values of the clips playing at once by
// weight and writes them (PoseMixer). The Animation component and the Animator
// are built on these two.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/anim/animation_clip.h"
#include "engine/core/math.h"

namespace engine {
class Component;
class GameObject;
class Transform;
struct FieldInfo;
}  // namespace engine

namespace engine::anim {

// The time within one cycle at which a clip is sampled, `time` seconds after it
// started (Loop repeats, PingPong goes back and forth, the rest hold the end).
float SampleTime(double time, float length, WrapMode wrap);
bool IsLooping(WrapMode wrap);

// One playing clip: its time since the start and the events it fires. The
// events are the clip's as they were when it started, so events added while it
// plays fire from the next play on.
class ClipPlayback {
 public:
  void Start(std::shared_ptr<AnimationClip> clip);
  // Sets the time without firing the events in between.
  void Seek(double time);
  // Moves the time on to `time` and calls fire(event) for every event passed,
  // in order: events at the start time fire on the first advance after Start.
  // Looping clips fire their events once per cycle (an event at the clip's end
  // fires at the end of every cycle). `fire` returns false to stop (the
  // playback was stopped or restarted by the event).
  void AdvanceTo(double time, WrapMode wrap, const std::function<bool(const AnimationEvent&)>& fire);

  const std::shared_ptr<AnimationClip>& clip() const { return clip_; }
  double time() const { return time_; }

 private:
  std::shared_ptr<AnimationClip> clip_;
  std::vector<AnimationEvent> events_;
  double time_ = 0;
  double cursor_ = 0;      // events up to here have fired
  bool inclusive_ = true;  // an event exactly at cursor_ is still due
};

class PoseMixer {
 public:
  explicit PoseMixer(GameObject* root) : root_(root) {}
  ~PoseMixer();
  PoseMixer(const PoseMixer&) = delete;
  PoseMixer& operator=(const PoseMixer&) = delete;

  // Starts a frame's blend (Apply leaves the sums cleared: nothing to do).
  void Begin() {}
  // Adds the clip's values at `clipTime` with `weight`. Curves whose path,
  // component or property does not exist are skipped (logged once per clip and
  // binding).
  void Accumulate(const AnimationClip& clip, float clipTime, float weight);
  // Writes the blended values of every property some clip touched this frame.
  void Apply();
  // Forgets every binding (the object tree changed); the next use binds again.
  void Rebind();

  enum class Target : std::uint8_t { Position, Euler, Scale, Active, Field };
  struct Property {
    Target target = Target::Position;
    int axis = 0;    // Transform axis, or channel of a vector or colour field
    int group = -1;  // Transform properties and field channels: their group
    Object* raw = nullptr;  // valid while `object` has not expired
    std::weak_ptr<Object> object;
    const FieldInfo* field = nullptr;
    float sum = 0;
    float weight = 0;
    const void* key = nullptr;  // the target, to find the property again from another clip
  };
  // A transform's animated values, written together once per frame.
  struct TransformGroup {
    Transform* raw = nullptr;
    std::weak_ptr<Object> transform;
    bool dirty[3] = {false, false, false};  // position, euler angles, scale
    Vector3 values[3];
    bool set[3][3] = {};
  };
  // The animated channels of one vector or colour field: read and written once.
  struct FieldGroup {
    Component* raw = nullptr;
    std::weak_ptr<Object> component;
    const FieldInfo* field = nullptr;
    bool dirty = false;
    float values[4] = {};
    bool set[4] = {};
  };

 private:
  struct Channel {
    const AnimationCurve* curve;
    int property;
  };
  struct Bound {
    int revision = -1;
    std::weak_ptr<Object> owner;  // the clip bound (an address can be reused)
    const AnimationClip* clip = nullptr;
    std::vector<Channel> channels;
  };
  const Bound& Bind(const AnimationClip& clip);
  int FindOrAddProperty(const CurveBinding& b, const std::string& clipName);

  GameObject* root_;
  std::vector<Property> properties_;
  std::vector<TransformGroup> groups_;
  std::vector<FieldGroup> fieldGroups_;
  std::unordered_map<const AnimationClip*, Bound> bound_;  // node-based: last_ stays valid
  Bound* last_ = nullptr;
  std::set<std::string> reported_;
};

}  // namespace engine::anim
