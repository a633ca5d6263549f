/*
 * Turns clip time into values and events, then writes the values onto live objects. ClipPlayback
 * keeps a cursor that separates events already fired from those still due, and fires the ones each
 * forward step crosses. PoseMixer resolves a clip's curves to shared property slots on first use;
 * Accumulate adds weighted samples to those slots, and Apply divides by the total weight, writes
 * and clears them. Every Accumulate for a frame must therefore come before its Apply. Slots and
 * groups refer to each other by index, since their vectors grow while clips are being bound.
 */
#include "engine/anim/clip_sampler.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "engine/core/component.h"
#include "engine/core/component_registry.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/math.h"
#include "engine/core/transform.h"

namespace engine::anim {

namespace {
// Events this close to the edge of a step count as inside it: clip times add
// up frame times, which are not exact.
constexpr double kEventSlack = 1e-5;
// A step past this many cycles of a looping clip skips the events between.
constexpr double kMaxCyclesPerStep = 64;
}  // namespace

bool IsLooping(WrapMode wrap) { return wrap == WrapMode::Loop || wrap == WrapMode::PingPong; }

// Works in double and narrows only at the end, so a long-running clip keeps its precision. With
// length 2, Loop maps 5 to 1 and -0.5 to 1.5, while PingPong maps 3 to 1 on the way back. Negative
// time is clamped to 0 for the other modes.
float SampleTime(double time, float length, WrapMode wrap) {
  // Written as a negated test so that a NaN length also gives 0 and never reaches fmod.
  if (!(length > 0)) return 0;
  if (time < 0) time = IsLooping(wrap) ? time : 0;
  if (wrap == WrapMode::Loop) {
    double r = std::fmod(time, static_cast<double>(length));
    if (r < 0) r += length;
    return static_cast<float>(r);
  }
  if (wrap == WrapMode::PingPong) {
    double r = std::fmod(time, 2.0 * length);
    if (r < 0) r += 2.0 * length;
    return static_cast<float>(r <= length ? r : 2.0 * length - r);
  }
  return static_cast<float>(std::min(time, static_cast<double>(length)));
}

// ---- ClipPlayback ----

void ClipPlayback::Start(std::shared_ptr<AnimationClip> clip) {
  clip_ = std::move(clip);
  events_ = clip_ ? clip_->events() : std::vector<AnimationEvent>{};
  time_ = 0;
  cursor_ = 0;
  inclusive_ = true;
}

// Moves the cursor as well as the time, so the next AdvanceTo starts its window here and includes
// an event lying exactly at this time.
void ClipPlayback::Seek(double time) {
  time_ = time;
  cursor_ = time;
  inclusive_ = true;
}

// The old cursor and flag are copied and the members updated before any event fires, because
// `fire` may call Start or Seek on this same object and those changes must not be overwritten
// afterwards.
void ClipPlayback::AdvanceTo(double time, WrapMode wrap, const std::function<bool(const AnimationEvent&)>& fire) {
  const double from = cursor_;
  const bool inclusive = inclusive_;
  time_ = time;
  // The cursor stays put when time runs backwards: after reaching 1.0, going back to 0.6 and on to
  // 1.2 fires only events after 1.0, unless Seek moves the cursor.
  if (!clip_ || time < from) return;  // backwards play fires no events
  cursor_ = time;
  inclusive_ = false;
  if (events_.empty()) return;
  const double len = clip_->length;
  // The same slack is used at both ends so that an event near a boundary fires once. Stepping to
  // 0.5 fires an event at 0.500005; the next step starts at 0.5 and rejects it, as it is not past
  // 0.50001.
  auto due = [&](double at) {
    return (inclusive ? at >= from - kEventSlack : at > from + kEventSlack) && at <= time + kEventSlack;
  };
  // A looping clip without a positive length also takes this single pass, since the cycle
  // arithmetic below divides by the length. Events placed past the end are pulled back to it, so
  // they still fire.
  if (!IsLooping(wrap) || !(len > 0)) {
    if (from > len + kEventSlack) return;
    for (const AnimationEvent& e : events_)
      if (due(std::min(static_cast<double>(e.time), len)) && !fire(e)) return;
    return;
  }
  // The slack is subtracted before flooring so that a step starting on a cycle boundary still
  // examines the end of the cycle before. With length 2 and a start at 2, the first cycle is 0,
  // whose end event also lies at 2.
  double first = std::floor((from - kEventSlack) / len);
  double last = std::floor((time + kEventSlack) / len);
  if (first < 0) first = 0;
  if (last - first > kMaxCyclesPerStep) first = last - kMaxCyclesPerStep;
  for (double k = first; k <= last; ++k) {
    // Odd PingPong cycles run from end to start, so both the event order and the local times are
    // mirrored. With length 2, an event at 0.5 is due at 0.5, then at 2 + 1.5 = 3.5.
    const bool backwards = wrap == WrapMode::PingPong && std::fmod(k, 2.0) == 1.0;
    for (size_t n = 0; n < events_.size(); ++n) {
      const AnimationEvent& e = events_[backwards ? events_.size() - 1 - n : n];
      double local = std::min(static_cast<double>(e.time), len);
      double at = k * len + (backwards ? len - local : local);
      // Stopping at once matters: a restart inside `fire` replaces events_, which this loop is
      // still reading.
      if (due(at) && !fire(e)) return;
    }
  }
}

// ---- PoseMixer ----

PoseMixer::~PoseMixer() = default;

// Bound channels hold indices into properties_, which in turn index the groups, so all of these
// must be dropped together, and last_ with them because it points into bound_. reported_ is kept,
// so binding again does not repeat old warnings.
void PoseMixer::Rebind() {
  properties_.clear();
  groups_.clear();
  fieldGroups_.clear();
  bound_.clear();
  last_ = nullptr;
}

namespace {

int AxisOf(const std::string& s) {
  if (s == "x" || s == "r") return 0;
  if (s == "y" || s == "g") return 1;
  if (s == "z" || s == "b") return 2;
  if (s == "w" || s == "a") return 3;
  return -1;
}

int ChannelsOf(std::type_index t) {
  if (t == typeid(Vector2)) return 2;
  if (t == typeid(Vector3)) return 3;
  if (t == typeid(Vector4) || t == typeid(Color)) return 4;
  return 0;
}

bool IsNumber(std::type_index t) {
  return t == typeid(float) || t == typeid(double) || t == typeid(int) || t == typeid(std::int64_t) ||
         t == typeid(bool);
}

GameObject* FindPath(GameObject* root, const std::string& path) {
  if (path.empty()) return root;
  Transform* t = root->transform()->Find(path);
  return t ? t->gameObject() : nullptr;
}

}  // namespace

// Resolves one curve to a property index, or returns -1 when some step of the lookup fails. Curves
// from different clips that reach the same target and axis get the same index, which is what lets
// their values blend.
int PoseMixer::FindOrAddProperty(const CurveBinding& b, const std::string& clipName) {
  auto skip = [&](const std::string& why) {
    std::string key = clipName + "\n" + b.path + "\n" + b.type + "\n" + b.property;
    if (reported_.insert(key).second)
      Debug::LogWarning("animation clip '" + clipName + "': " + why + "; the curve of " +
                        (b.path.empty() ? std::string() : b.path + ":") + b.type + "." + b.property + " is ignored");
    return -1;
  };
  GameObject* go = FindPath(root_, b.path);
  if (!go) return skip("no object at path '" + b.path + "' under '" + root_->name() + "'");
  std::string base = b.property, sub;
  if (auto dot = base.find('.'); dot != std::string::npos) {
    sub = base.substr(dot + 1);
    base = base.substr(0, dot);
  }
  Property p{};
  const void* identity = nullptr;
  if (b.type == "Transform") {
    if (base == "localPosition" || base == "m_LocalPosition") p.target = PoseMixer::Target::Position;
    else if (base == "localEulerAngles" || base == "localEulerAnglesRaw") p.target = PoseMixer::Target::Euler;
    else if (base == "localScale" || base == "m_LocalScale") p.target = PoseMixer::Target::Scale;
    else return skip("Transform has no animatable property '" + b.property + "'");
    p.axis = AxisOf(sub);
    if (p.axis < 0 || p.axis > 2) return skip("'" + b.property + "' names no axis x, y or z");
    Transform* t = go->transform();
    identity = t;
    // An address can be reused once a transform has died, so a group matches only while its weak
    // pointer is alive. Otherwise a new transform could join a group that Apply skips.
    auto g = std::find_if(groups_.begin(), groups_.end(),
                          [&](const TransformGroup& x) { return x.raw == t && !x.transform.expired(); });
    if (g == groups_.end()) {
      groups_.push_back({});
      groups_.back().raw = t;
      groups_.back().transform = t->weak_from_this();
      g = groups_.end() - 1;
    }
    p.group = static_cast<int>(g - groups_.begin());
    p.object = t->weak_from_this();
  } else if (b.type == "GameObject") {
    if (b.property != "active" && b.property != "m_IsActive") return skip("GameObject has no animatable property '" + b.property + "'");
    p.target = PoseMixer::Target::Active;
    p.object = go->weak_from_this();
    identity = go;
  } else {
    const ComponentType* type = ComponentRegistry::Find(b.type);
    if (!type) return skip("there is no component type '" + b.type + "'");
    Component* c = go->GetComponentByTypeName(b.type);
    if (!c) return skip("'" + go->name() + "' has no " + b.type);
    const FieldInfo* f = type->FindField(base);
    if (!f) return skip(b.type + " has no field '" + base + "'");
    // Fields without typed accessors (computed ones, as UI graphics' colour)
    // go through their JSON form: a number, or an array of channels.
    const bool typed = f->read && f->write;
    nlohmann::json current = typed ? nlohmann::json() : f->get(*c);
    if (sub.empty()) {
      if (typed ? !IsNumber(f->valueType) : !(current.is_number() || current.is_boolean()))
        return skip(b.type + "." + base + " is not a number");
    } else {
      // The channel must exist in the field: "a" is channel 3 and fits a Color, but "z" is channel
      // 2 and is refused on a Vector2.
      p.axis = AxisOf(sub);
      const int channels = typed ? ChannelsOf(f->valueType) : current.is_array() ? static_cast<int>(current.size()) : 0;
      if (p.axis < 0 || p.axis >= channels) return skip("'" + b.property + "' names no channel of the field");
    }
    p.target = PoseMixer::Target::Field;
    p.field = f;
    p.object = c->weak_from_this();
    identity = c;
    // Only channels are grouped. A plain number keeps group -1, which tells Apply to write it
    // directly.
    if (!sub.empty()) {
      auto g = std::find_if(fieldGroups_.begin(), fieldGroups_.end(), [&](const FieldGroup& x) {
        return x.raw == c && x.field == f && !x.component.expired();
      });
      if (g == fieldGroups_.end()) {
        fieldGroups_.push_back({});
        fieldGroups_.back().raw = c;
        fieldGroups_.back().component = c->weak_from_this();
        fieldGroups_.back().field = f;
        g = fieldGroups_.end() - 1;
      }
      p.group = static_cast<int>(g - fieldGroups_.begin());
    }
  }
  p.key = identity;
  p.raw = p.object.lock().get();
  for (size_t i = 0; i < properties_.size(); ++i) {
    const Property& q = properties_[i];
    if (q.key == p.key && q.target == p.target && q.axis == p.axis && q.field == p.field) return static_cast<int>(i);
  }
  properties_.push_back(std::move(p));
  return static_cast<int>(properties_.size() - 1);
}

// Cached bindings hold while the clip is alive and its revision is unchanged. Skipped curves are
// not tried again until the revision changes or Rebind is called, so a component added later stays
// unanimated until then.
const PoseMixer::Bound& PoseMixer::Bind(const AnimationClip& clip) {
  // The last clip bound answers without a lookup: one clip a frame is the usual case.
  if (last_ && last_->clip == &clip && last_->revision == clip.revision() && !last_->owner.expired()) return *last_;
  Bound& b = bound_[&clip];
  last_ = &b;
  if (b.revision == clip.revision() && b.clip == &clip && !b.owner.expired()) return b;
  b.revision = clip.revision();
  b.clip = &clip;
  // The const_cast is needed because weak_from_this on a const object yields a pointer to const,
  // which the owner field cannot hold.
  b.owner = const_cast<AnimationClip&>(clip).weak_from_this();
  b.channels.clear();
  for (const CurveBinding& c : clip.curves()) {
    int p = FindOrAddProperty(c, clip.name());
    // Stores a pointer into the clip's own curve list, so a change to that list must come with a
    // new revision or the pointer goes stale.
    if (p >= 0) b.channels.push_back({&c.curve, p});
  }
  return b;
}

void PoseMixer::Accumulate(const AnimationClip& clip, float clipTime, float weight) {
  if (!(weight > 0)) return;
  const Bound& b = Bind(clip);
  // Taken only after Bind, which may append to properties_ and move its storage.
  Property* props = properties_.data();
  for (const Channel& ch : b.channels) {
    Property& p = props[ch.property];
    p.sum += ch.curve->Evaluate(clipTime) * weight;
    p.weight += weight;
  }
}

namespace {

// A typed write receives an untyped pointer, so the value is first converted to the field's exact
// type. Integers are rounded, and a bool is true above 0.5. The JSON route keeps the kind of
// number the field currently holds.
void WriteNumber(Component& c, const FieldInfo& f, float v) {
  const std::type_index t = f.valueType;
  if (!f.write) {
    nlohmann::json j = f.get(c);
    f.set(c, j.is_boolean() ? nlohmann::json(v > 0.5f)
             : j.is_number_integer() ? nlohmann::json(std::lround(v))
                                     : nlohmann::json(v));
  } else if (t == typeid(float)) {
    f.write(c, &v);
  } else if (t == typeid(double)) {
    double d = v;
    f.write(c, &d);
  } else if (t == typeid(int)) {
    int i = static_cast<int>(std::lround(v));
    f.write(c, &i);
  } else if (t == typeid(std::int64_t)) {
    std::int64_t i = std::llround(v);
    f.write(c, &i);
  } else if (t == typeid(bool)) {
    bool on = v > 0.5f;
    f.write(c, &on);
  }
}

// Reads the whole value, replaces the animated channels and writes it back, so the others keep
// their current values. V must be laid out as at least n consecutive floats.
template <class V>
void WriteChannels(Component& c, const FieldInfo& f, const float* values, const bool* set, int n) {
  V x;
  f.read(c, &x);
  float* ch = reinterpret_cast<float*>(&x);
  for (int i = 0; i < n; ++i)
    if (set[i]) ch[i] = values[i];
  f.write(c, &x);
}

void WriteGroup(Component& c, const FieldInfo& f, const float* values, const bool* set) {
  const std::type_index t = f.valueType;
  if (!f.write) {
    nlohmann::json j = f.get(c);
    for (size_t i = 0; i < 4 && i < j.size(); ++i)
      if (set[i]) j[i] = values[i];
    f.set(c, j);
  } else if (t == typeid(Color)) WriteChannels<Color>(c, f, values, set, 4);
  else if (t == typeid(Vector2)) WriteChannels<Vector2>(c, f, values, set, 2);
  else if (t == typeid(Vector3)) WriteChannels<Vector3>(c, f, values, set, 3);
  else if (t == typeid(Vector4)) WriteChannels<Vector4>(c, f, values, set, 4);
}

}  // namespace

// Runs in two stages: single numbers and active flags are written straight away, while transform
// axes and field channels are gathered into groups and written once per group afterwards.
void PoseMixer::Apply() {
  for (Property& p : properties_) {
    // A property no clip touched since the last Apply keeps whatever value the object has; it is
    // not reset.
    if (!(p.weight > 0)) continue;
    // Dividing by the total makes this a weighted average, so weights need not add up to 1. Values
    // 2 at weight 0.5 and 6 at weight 1 give 7 / 1.5, about 4.67, and a lone clip at weight 0.3
    // writes its full value.
    const float v = p.sum / p.weight;
    p.sum = 0;
    p.weight = 0;
    switch (p.target) {
      case Target::Position:
      case Target::Euler:
      case Target::Scale: {
        TransformGroup& g = groups_[static_cast<size_t>(p.group)];
        // Used as an array index, so Position, Euler and Scale must stay the first three targets,
        // in this order.
        const int kind = static_cast<int>(p.target);
        g.dirty[kind] = true;
        g.set[kind][p.axis] = true;
        (&g.values[kind].x)[p.axis] = v;
        break;
      }
      case Target::Active: {
        auto* go = static_cast<GameObject*>(p.raw);
        // The weak pointer is tested before the raw one is used, since the object may be gone.
        // SetActive is called only when the state really changes.
        if (!p.object.expired() && !go->IsDestroyed() && go->activeSelf() != (v > 0.5f)) go->SetActive(v > 0.5f);
        break;
      }
      case Target::Field: {
        if (p.group >= 0) {
          FieldGroup& g = fieldGroups_[static_cast<size_t>(p.group)];
          g.dirty = true;
          g.set[p.axis] = true;
          g.values[p.axis] = v;
        } else if (!p.object.expired() && !p.raw->IsDestroyed()) {
          WriteNumber(*static_cast<Component*>(p.raw), *p.field, v);
        }
        break;
      }
    }
  }
  for (TransformGroup& g : groups_) {
    if (!g.dirty[0] && !g.dirty[1] && !g.dirty[2]) continue;
    Transform* t = g.raw;
    if (!g.transform.expired() && !t->IsDestroyed()) {
      // The current value is read only for axes no curve sets (reading Euler
      // angles back from the rotation costs more than the whole write).
      auto merge = [&g, t](int kind) {
        const bool* set = g.set[kind];
        if (set[0] && set[1] && set[2]) return g.values[kind];
        Vector3 current = kind == 0 ? t->localPosition() : kind == 1 ? t->localEulerAngles() : t->localScale();
        for (int a = 0; a < 3; ++a)
          if (set[a]) (&current.x)[a] = (&g.values[kind].x)[a];
        return current;
      };
      if (g.dirty[0]) t->set_localPosition(merge(0));
      if (g.dirty[1]) t->set_localEulerAngles(merge(1));
      if (g.dirty[2]) t->set_localScale(merge(2));
    }
    // Flags are cleared even when the transform is gone or destroyed. An axis left set would
    // otherwise bring an old value into a later frame's merge.
    for (int k = 0; k < 3; ++k) {
      g.dirty[k] = false;
      for (int a = 0; a < 3; ++a) g.set[k][a] = false;
    }
  }
  for (FieldGroup& g : fieldGroups_) {
    if (!g.dirty) continue;
    if (!g.component.expired() && !g.raw->IsDestroyed()) WriteGroup(*g.raw, *g.field, g.values, g.set);
    g.dirty = false;
    for (bool& x : g.set) x = false;
  }
}

}  // namespace engine::anim
