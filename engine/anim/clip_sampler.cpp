#include "engine/anim/clip_sampler.h"

#include <algorithm>
#include <cmath>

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

float SampleTime(double time, float length, WrapMode wrap) {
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

void ClipPlayback::Seek(double time) {
  time_ = time;
  cursor_ = time;
  inclusive_ = true;
}

void ClipPlayback::AdvanceTo(double time, WrapMode wrap, const std::function<bool(const AnimationEvent&)>& fire) {
  const double from = cursor_;
  const bool inclusive = inclusive_;
  time_ = time;
  if (!clip_ || time < from) return;  // backwards play fires no events
  cursor_ = time;
  inclusive_ = false;
  if (events_.empty()) return;
  const double len = clip_->length;
  auto due = [&](double at) {
    return (inclusive ? at >= from - kEventSlack : at > from + kEventSlack) && at <= time + kEventSlack;
  };
  if (!IsLooping(wrap) || !(len > 0)) {
    if (from > len + kEventSlack) return;
    for (const AnimationEvent& e : events_)
      if (due(std::min(static_cast<double>(e.time), len)) && !fire(e)) return;
    return;
  }
  double first = std::floor((from - kEventSlack) / len);
  double last = std::floor((time + kEventSlack) / len);
  if (first < 0) first = 0;
  if (last - first > kMaxCyclesPerStep) first = last - kMaxCyclesPerStep;
  for (double k = first; k <= last; ++k) {
    const bool backwards = wrap == WrapMode::PingPong && std::fmod(k, 2.0) == 1.0;
    for (size_t n = 0; n < events_.size(); ++n) {
      const AnimationEvent& e = events_[backwards ? events_.size() - 1 - n : n];
      double local = std::min(static_cast<double>(e.time), len);
      double at = k * len + (backwards ? len - local : local);
      if (due(at) && !fire(e)) return;
    }
  }
}

// ---- PoseMixer ----

PoseMixer::~PoseMixer() = default;

void PoseMixer::Rebind() {
  properties_.clear();
  groups_.clear();
  bound_.clear();
  touched_.clear();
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
    auto g = std::find_if(groups_.begin(), groups_.end(),
                          [&](const TransformGroup& x) { return x.transform.lock().get() == t; });
    if (g == groups_.end()) {
      groups_.push_back({});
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
    if (!f || !f->read || !f->write) return skip(b.type + " has no field '" + base + "'");
    if (sub.empty()) {
      if (!IsNumber(f->valueType)) return skip(b.type + "." + base + " is not a number");
    } else {
      p.axis = AxisOf(sub);
      if (p.axis < 0 || p.axis >= ChannelsOf(f->valueType)) return skip("'" + b.property + "' names no channel of the field");
    }
    p.target = PoseMixer::Target::Field;
    p.field = f;
    p.object = c->weak_from_this();
    identity = c;
  }
  p.key = identity;
  for (size_t i = 0; i < properties_.size(); ++i) {
    const Property& q = properties_[i];
    if (q.key == p.key && q.target == p.target && q.axis == p.axis && q.field == p.field) return static_cast<int>(i);
  }
  properties_.push_back(std::move(p));
  return static_cast<int>(properties_.size() - 1);
}

const PoseMixer::Bound& PoseMixer::Bind(const AnimationClip& clip) {
  Bound& b = bound_[&clip];
  if (b.revision == clip.revision() && b.owner.lock().get() == &clip) return b;
  b.revision = clip.revision();
  b.owner = const_cast<AnimationClip&>(clip).weak_from_this();
  b.channels.clear();
  for (const CurveBinding& c : clip.curves()) {
    int p = FindOrAddProperty(c, clip.name());
    if (p >= 0) b.channels.push_back({&c.curve, p});
  }
  return b;
}

void PoseMixer::Begin() {
  for (int i : touched_) {
    properties_[static_cast<size_t>(i)].sum = 0;
    properties_[static_cast<size_t>(i)].weight = 0;
  }
  touched_.clear();
}

void PoseMixer::Accumulate(const AnimationClip& clip, float clipTime, float weight) {
  if (!(weight > 0)) return;
  const Bound& b = Bind(clip);
  for (const Channel& ch : b.channels) {
    Property& p = properties_[static_cast<size_t>(ch.property)];
    if (p.weight == 0) touched_.push_back(ch.property);
    p.sum += ch.curve->Evaluate(clipTime) * weight;
    p.weight += weight;
  }
}

namespace {

void WriteField(Component& c, const FieldInfo& f, int axis, float v) {
  const std::type_index t = f.valueType;
  if (t == typeid(float)) {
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
  } else if (t == typeid(Color)) {
    Color col;
    f.read(c, &col);
    (&col.r)[axis] = v;
    f.write(c, &col);
  } else if (t == typeid(Vector2)) {
    Vector2 x;
    f.read(c, &x);
    (&x.x)[axis] = v;
    f.write(c, &x);
  } else if (t == typeid(Vector3)) {
    Vector3 x;
    f.read(c, &x);
    (&x.x)[axis] = v;
    f.write(c, &x);
  } else if (t == typeid(Vector4)) {
    Vector4 x;
    f.read(c, &x);
    (&x.x)[axis] = v;
    f.write(c, &x);
  }
}

}  // namespace

void PoseMixer::Apply() {
  for (int i : touched_) {
    Property& p = properties_[static_cast<size_t>(i)];
    if (!(p.weight > 0)) continue;
    const float v = p.sum / p.weight;
    switch (p.target) {
      case PoseMixer::Target::Position:
      case PoseMixer::Target::Euler:
      case PoseMixer::Target::Scale: {
        TransformGroup& g = groups_[static_cast<size_t>(p.group)];
        int kind = static_cast<int>(p.target);
        g.dirty[kind] = true;
        g.set[kind][p.axis] = true;
        (&g.values[kind].x)[p.axis] = v;
        break;
      }
      case PoseMixer::Target::Active: {
        auto o = p.object.lock();
        auto* go = static_cast<GameObject*>(o.get());
        if (go && !go->IsDestroyed() && go->activeSelf() != (v > 0.5f)) go->SetActive(v > 0.5f);
        break;
      }
      case PoseMixer::Target::Field: {
        auto o = p.object.lock();
        auto* c = static_cast<Component*>(o.get());
        if (c && !c->IsDestroyed()) WriteField(*c, *p.field, p.axis, v);
        break;
      }
    }
  }
  for (TransformGroup& g : groups_) {
    if (!g.dirty[0] && !g.dirty[1] && !g.dirty[2]) continue;
    auto o = g.transform.lock();
    auto* t = static_cast<Transform*>(o.get());
    if (t && !t->IsDestroyed()) {
      auto merge = [&g](int kind, Vector3 current) {
        for (int a = 0; a < 3; ++a)
          if (g.set[kind][a]) (&current.x)[a] = (&g.values[kind].x)[a];
        return current;
      };
      if (g.dirty[0]) t->set_localPosition(merge(0, t->localPosition()));
      if (g.dirty[1]) t->set_localEulerAngles(merge(1, t->localEulerAngles()));
      if (g.dirty[2]) t->set_localScale(merge(2, t->localScale()));
    }
    for (int k = 0; k < 3; ++k) {
      g.dirty[k] = false;
      for (int a = 0; a < 3; ++a) g.set[k][a] = false;
    }
  }
}

}  // namespace engine::anim
