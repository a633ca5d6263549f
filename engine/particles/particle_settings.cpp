/*
 * Converts particle settings between JSON and their structs, and evaluates the curves and
 * gradients they hold. Parse turns text into a JSON value, from_json walks its sections with one
 * Reader per object, and the Read functions check and convert the single values. A bad value
 * throws with its dotted path, which Parse catches and turns into an error text and a null result.
 * to_json writes the same members in forms the readers accept. A static initializer at the end
 * installs Parse as the asset type's realizer.
 */
#include "engine/particles/particle_settings.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <cstdio>
#include <stdexcept>

#include <nlohmann/json.hpp>

namespace engine::particles {

// t is the position along a curve and lerp the place between the lower and the upper bound, so a
// caller that keeps lerp fixed stays on the same path between two curves. Constants 2 and 6 with
// lerp 0.25 give 3. Two curves are blended at t first and the multiplier scales the result;
// constants ignore it.
float MinMaxCurve::Evaluate(float t, float lerp) const {
  switch (mode) {
    case MinMaxMode::Constant: return constant;
    case MinMaxMode::TwoConstants: return constantMin + (constantMax - constantMin) * lerp;
    case MinMaxMode::Curve: return curve.Evaluate(t) * curveMultiplier;
    case MinMaxMode::TwoCurves: {
      float lo = curveMin.Evaluate(t), hi = curve.Evaluate(t);
      return (lo + (hi - lo) * lerp) * curveMultiplier;
    }
  }
  return constant;
}

// Keys must be in time order, which ReadGradient enforces. Outside their range the end colours
// hold. With keys at 0, 0.5 and 1, t = 0.75 stops at i = 2 and blends halfway between the last
// two. Two inner keys at the same time make a hard step: the earlier colour at that time, the
// later one just after it.
Color Gradient::Evaluate(float t) const {
  if (keys.empty()) return Color::white();
  if (t <= keys.front().first) return keys.front().second;
  if (t >= keys.back().first) return keys.back().second;
  for (std::size_t i = 1; i < keys.size(); ++i)
    if (t <= keys[i].first) {
      const auto& [t0, c0] = keys[i - 1];
      const auto& [t1, c1] = keys[i];
      return Color::LerpUnclamped(c0, c1, t1 > t0 ? (t - t0) / (t1 - t0) : 1);
    }
  // Reached by a NaN t, which fails every comparison above; with any other t the loop matches at
  // the last key at the latest.
  return keys.back().second;
}

// lerp matters only between two colours; a gradient is looked up by t alone.
Color MinMaxGradient::Evaluate(float t, float lerp) const {
  switch (mode) {
    case GradientMode::Color: return color;
    case GradientMode::TwoColors: return Color::LerpUnclamped(colorMin, color, lerp);
    case GradientMode::Gradient: return gradient.Evaluate(t);
  }
  return color;
}

namespace {

using nlohmann::json;

// where is the dotted path of the value, empty for the root object, giving messages such as
// "main.duration: must be positive". Being noreturn lets the Read functions end in a call to it
// without returning a value.
[[noreturn]] void Bad(const std::string& where, const std::string& what) {
  throw std::invalid_argument(where.empty() ? what : where + ": " + what);
}

// A number the settings hold as a float: finite and within float's range (a
// larger double has no float value; casting it would be undefined).
float Flt(const json& v, const std::string& where) {
  // NAN stands in for a value that is not a number, so the finite check below refuses both cases.
  const double d = v.is_number() ? v.get<double>() : NAN;
  if (!std::isfinite(d) || std::fabs(d) > std::numeric_limits<float>::max()) Bad(where, "not a number");
  return static_cast<float>(d);
}

int Hex(char ch) {
  if (ch >= '0' && ch <= '9') return ch - '0';
  if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
  if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
  return -1;
}

// Text gives channels in steps of 1/255: "ff8000" reads as 1, 128/255, 0 and alpha 1. Array
// components are taken as they are, without clamping to 0..1, so [2, 0, 0] keeps its 2.
Color ReadColor(const json& v, const std::string& where) {
  if (v.is_string()) {
    const std::string s = v.get<std::string>();
    if (s.size() != 6 && s.size() != 8) Bad(where, "colour '" + s + "' is not rrggbb or rrggbbaa");
    // Six digits fill three channels only; the fourth keeps this 1 and the colour is opaque.
    float ch[4] = {1, 1, 1, 1};
    for (std::size_t i = 0; i < s.size() / 2; ++i) {
      int hi = Hex(s[2 * i]), lo = Hex(s[2 * i + 1]);
      if (hi < 0 || lo < 0) Bad(where, "colour '" + s + "' is not hexadecimal");
      ch[i] = static_cast<float>(hi * 16 + lo) / 255.0f;
    }
    return {ch[0], ch[1], ch[2], ch[3]};
  }
  if (v.is_array() && (v.size() == 3 || v.size() == 4) &&
      std::all_of(v.begin(), v.end(), [](const json& x) { return x.is_number(); }))
    return {Flt(v[0], where), Flt(v[1], where), Flt(v[2], where), v.size() == 4 ? Flt(v[3], where) : 1.0f};
  Bad(where, "a colour is \"rrggbbaa\" or [r, g, b, a]");
}

// Adding 0.5 rounds to the nearest byte: 0.5 becomes 128, written "80". The clamp keeps each
// channel to two digits, so eight digits and the terminator exactly fill buf. Channels above 1,
// which an array colour may have, are written as "ff".
std::string ColorText(Color c) {
  auto b = [](float v) { return static_cast<unsigned>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
  char buf[9];
  std::snprintf(buf, sizeof buf, "%02x%02x%02x%02x", b(c.r), b(c.g), b(c.b), b(c.a));
  return buf;
}

// Rethrows whatever the curve's own reader reports with the path of the setting in front, so the
// message tells which curve is wrong.
anim::AnimationCurve ReadCurve(const json& v, const std::string& where) {
  try {
    return v.get<anim::AnimationCurve>();
  } catch (const std::exception& e) {
    Bad(where, e.what());
  }
}

// The JSON shape selects the mode: 3 is a constant, [1, 3] two constants, an object one or two
// curves. "curve" wins when "min" and "max" are there as well, and "min" without "max" is refused.
// The multiplier is read for curves only and is 1 when left out.
MinMaxCurve ReadMinMax(const json& v, const std::string& where) {
  if (v.is_number()) {
    return MinMaxCurve(Flt(v, where));
  }
  if (v.is_array() && v.size() == 2 && v[0].is_number() && v[1].is_number())
    return MinMaxCurve(Flt(v[0], where), Flt(v[1], where));
  if (v.is_object()) {
    MinMaxCurve c;
    c.curveMultiplier = v.contains("multiplier") ? Flt(v["multiplier"], where + ".multiplier") : 1.0f;
    if (v.contains("curve")) {
      c.mode = MinMaxMode::Curve;
      c.curve = ReadCurve(v["curve"], where + ".curve");
      return c;
    }
    if (v.contains("min") && v.contains("max")) {
      c.mode = MinMaxMode::TwoCurves;
      c.curveMin = ReadCurve(v["min"], where + ".min");
      c.curve = ReadCurve(v["max"], where + ".max");
      return c;
    }
  }
  Bad(where, "a value is a number, [min, max], {\"curve\": ...} or {\"min\": ..., \"max\": ...}");
}

// Produces the shapes ReadMinMax takes, one for each mode, so the mode needs no member of its own.
json WriteMinMax(const MinMaxCurve& c) {
  switch (c.mode) {
    case MinMaxMode::Constant: return c.constant;
    case MinMaxMode::TwoConstants: return json::array({c.constantMin, c.constantMax});
    case MinMaxMode::Curve: return json{{"curve", c.curve}, {"multiplier", c.curveMultiplier}};
    case MinMaxMode::TwoCurves: return json{{"min", c.curveMin}, {"max", c.curve}, {"multiplier", c.curveMultiplier}};
  }
  return c.constant;
}

// A single colour must be text here: an array is taken as a pair and has to start with a string,
// so [1, 0, 0] is refused. The second colour of a pair and the colours of gradient keys may use
// either form ReadColor knows.
MinMaxGradient ReadGradient(const json& v, const std::string& where) {
  if (v.is_string()) return MinMaxGradient(ReadColor(v, where));
  if (v.is_array() && v.size() == 2 && v[0].is_string()) return MinMaxGradient(ReadColor(v[0], where), ReadColor(v[1], where));
  if (v.is_object() && v.contains("gradient") && v["gradient"].is_array()) {
    MinMaxGradient g;
    g.mode = GradientMode::Gradient;
    float previous = 0;
    for (const json& k : v["gradient"]) {
      if (!k.is_array() || k.size() != 2 || !k[0].is_number()) Bad(where, "a gradient key is [time, colour]");
      float t = Flt(k[0], where);
      // Equal times pass, which allows a hard step between two colours; a time lower than the one
      // before is refused because Gradient::Evaluate searches the keys in order.
      if (t < 0 || t > 1 || t < previous) Bad(where, "gradient key times run from 0 to 1 in order");
      previous = t;
      g.gradient.keys.emplace_back(t, ReadColor(k[1], where));
    }
    return g;
  }
  Bad(where, "a colour value is \"rrggbbaa\", [colour, colour] or {\"gradient\": [[time, colour], ...]}");
}

json WriteGradient(const MinMaxGradient& g) {
  switch (g.mode) {
    case GradientMode::Color: return ColorText(g.color);
    case GradientMode::TwoColors: return json::array({ColorText(g.colorMin), ColorText(g.color)});
    case GradientMode::Gradient: {
      // An explicit array, so that a gradient without keys is written as [] and not as null, which
      // ReadGradient would refuse.
      json keys = json::array();
      for (const auto& [t, c] : g.gradient.keys) keys.push_back(json::array({t, ColorText(c)}));
      return json{{"gradient", keys}};
    }
  }
  return ColorText(g.color);
}

// Reads the members a module has; unknown members are refused, so a typo is
// not silently ignored.
class Reader {
 public:
  // Keeps a reference to j, which must outlive the reader.
  Reader(const json& j, std::string where) : j_(j), where_(std::move(where)) {
    if (!j_.is_object()) Bad(where_, where_.empty() ? "the file is not a JSON object" : "not an object");
  }
  // Notes the key even when it is absent, since the destructor compares the object's members with
  // this list. An absent key does not call read, so the setting keeps the value it had.
  template <class F> void On(const char* key, F&& read) {
    known_.push_back(key);
    if (auto it = j_.find(key); it != j_.end()) read(*it, where_.empty() ? std::string(key) : where_ + "." + key);
  }
  void Num(const char* key, float& out) {
    On(key, [&](const json& v, const std::string& w) {
      out = Flt(v, w);
    });
  }
  // Refuses fractions, also 2.0, but clamps integers beyond int's range: 3000000000 becomes
  // 2147483647.
  void Int(const char* key, int& out) {
    On(key, [&](const json& v, const std::string& w) {
      if (!v.is_number_integer()) Bad(w, "not an integer");
      const auto i = v.get<long long>();
      out = static_cast<int>(std::clamp<long long>(i, -2147483647LL, 2147483647LL));
    });
  }
  void Bool(const char* key, bool& out) {
    On(key, [&](const json& v, const std::string& w) {
      if (!v.is_boolean()) Bad(w, "not true or false");
      out = v.get<bool>();
    });
  }
  void Curve(const char* key, MinMaxCurve& out) {
    On(key, [&](const json& v, const std::string& w) { out = ReadMinMax(v, w); });
  }
  void Colors(const char* key, MinMaxGradient& out) {
    On(key, [&](const json& v, const std::string& w) { out = ReadGradient(v, w); });
  }
  // EnumNames is chosen by the type of its argument, so the value of E{} does not matter. Names
  // must match exactly, including case.
  template <class E> void Enum(const char* key, E& out) {
    On(key, [&](const json& v, const std::string& w) {
      if (!v.is_string()) Bad(w, "not a name");
      for (const auto& [name, value] : EnumNames(E{}))
        if (v.get<std::string>() == name) {
          out = value;
          return;
        }
      Bad(w, "unknown value '" + v.get<std::string>() + "'");
    });
  }
  // The check for unknown members runs here, once the scope has made all its On calls; a member
  // asked for nowhere in that scope is an error. Destructors are noexcept by default, so throwing
  // needs noexcept(false). While another exception is unwinding, a second throw would end the
  // program, hence the early return, and the first error is the one reported.
  ~Reader() noexcept(false) {
    if (std::uncaught_exceptions()) return;
    for (const auto& [key, value] : j_.items())
      if (std::find(known_.begin(), known_.end(), key) == known_.end()) Bad(where_, "unknown setting '" + key + "'");
  }

 private:
  const json& j_;
  std::string where_;
  std::vector<std::string> known_;
};

// The reverse of Reader::Enum; a value without a name gives an empty string.
template <class E> std::string EnumText(E v) {
  for (const auto& [name, value] : EnumNames(E{}))
    if (value == v) return std::string(name);
  return {};
}

}  // namespace

// Sections and members that are absent leave s as it was, so a file needs to name only what
// differs from the defaults. Each section's Reader lives inside its lambda and checks for unknown
// members when the lambda ends; root does the same for section names at the end of the function.
void from_json(const json& j, ParticleSettings& s) {
  Reader root(j, "");
  root.On("main", [&](const json& v, const std::string& w) {
    Reader r(v, w);
    MainModule& m = s.main;
    r.Num("duration", m.duration);
    r.Bool("loop", m.loop);
    r.Num("startDelay", m.startDelay);
    r.Curve("startLifetime", m.startLifetime);
    r.Curve("startSpeed", m.startSpeed);
    r.Curve("startSize", m.startSize);
    r.Curve("startRotation", m.startRotation);
    r.Colors("startColor", m.startColor);
    r.Num("gravityModifier", m.gravityModifier);
    r.Enum("simulationSpace", m.simulationSpace);
    r.Num("simulationSpeed", m.simulationSpeed);
    r.Int("maxParticles", m.maxParticles);
    r.Bool("playOnAwake", m.playOnAwake);
    r.Bool("useAutoRandomSeed", m.useAutoRandomSeed);
    // Not read with Int, whose clamp to the signed range would change seeds above 2147483647.
    // Negative numbers and anything above 4294967295 are refused.
    r.On("randomSeed", [&](const json& x, const std::string& wx) {
      if (!x.is_number_unsigned() || x.get<unsigned long long>() > 0xffffffffULL) Bad(wx, "not a 32-bit unsigned integer");
      m.randomSeed = x.get<std::uint32_t>();
    });
    // Runs after all members are read and before r is destroyed, so a wrong duration is reported
    // ahead of an unknown member.
    if (m.duration <= 0) Bad(w + ".duration", "must be positive");
    if (m.maxParticles < 0) Bad(w + ".maxParticles", "must not be negative");
  });
  root.On("emission", [&](const json& v, const std::string& w) {
    Reader r(v, w);
    r.Bool("enabled", s.emission.enabled);
    r.Curve("rateOverTime", s.emission.rateOverTime);
    r.On("bursts", [&](const json& bs, const std::string& wb) {
      if (!bs.is_array()) Bad(wb, "not an array");
      // A list in the file replaces the bursts already in s instead of adding to them; [] leaves
      // none.
      s.emission.bursts.clear();
      for (std::size_t i = 0; i < bs.size(); ++i) {
        Burst b;
        // One reader for each burst, destroyed at the end of its pass, so an error names the
        // element, as in "emission.bursts[2].count".
        Reader br(bs[i], wb + "[" + std::to_string(i) + "]");
        br.Num("time", b.time);
        br.Int("count", b.count);
        br.Int("cycles", b.cycles);
        br.Num("interval", b.interval);
        br.Num("probability", b.probability);
        s.emission.bursts.push_back(b);
      }
    });
  });
  root.On("shape", [&](const json& v, const std::string& w) {
    Reader r(v, w);
    r.Bool("enabled", s.shape.enabled);
    r.Enum("type", s.shape.shapeType);
    r.Num("angle", s.shape.angle);
    r.Num("radius", s.shape.radius);
    r.Num("arc", s.shape.arc);
    r.On("box", [&](const json& b, const std::string& wb) {
      if (!b.is_array() || b.size() != 3 || !std::all_of(b.begin(), b.end(), [](const json& x) { return x.is_number(); }))
        Bad(wb, "a box size is [x, y, z]");
      s.shape.boxSize = {Flt(b[0], wb), Flt(b[1], wb), Flt(b[2], wb)};
    });
  });
  root.On("colorOverLifetime", [&](const json& v, const std::string& w) {
    Reader r(v, w);
    // Naming this section turns it on, as with the size, velocity and trails sections below. The
    // assignment must come before the Bool call, or it would overwrite an explicit "enabled":
    // false.
    s.colorOverLifetime.enabled = true;
    r.Bool("enabled", s.colorOverLifetime.enabled);
    r.Colors("color", s.colorOverLifetime.color);
  });
  root.On("sizeOverLifetime", [&](const json& v, const std::string& w) {
    Reader r(v, w);
    s.sizeOverLifetime.enabled = true;
    r.Bool("enabled", s.sizeOverLifetime.enabled);
    r.Curve("size", s.sizeOverLifetime.size);
  });
  root.On("velocityOverLifetime", [&](const json& v, const std::string& w) {
    Reader r(v, w);
    s.velocityOverLifetime.enabled = true;
    r.Bool("enabled", s.velocityOverLifetime.enabled);
    r.Curve("x", s.velocityOverLifetime.x);
    r.Curve("y", s.velocityOverLifetime.y);
    r.Curve("z", s.velocityOverLifetime.z);
  });
  root.On("trails", [&](const json& v, const std::string& w) {
    Reader r(v, w);
    s.trails.enabled = true;
    r.Bool("enabled", s.trails.enabled);
    r.Num("ratio", s.trails.ratio);
    r.Num("lifetime", s.trails.lifetime);
    r.Num("minVertexDistance", s.trails.minVertexDistance);
    r.Num("widthMultiplier", s.trails.widthMultiplier);
    r.Bool("inheritParticleColor", s.trails.inheritParticleColor);
    r.Colors("colorOverTrail", s.trails.colorOverTrail);
  });
}

// Writes every section and member, defaults included. Each "enabled" has to be written out,
// because from_json turns some sections on merely for being present, and a disabled one would come
// back enabled.
void to_json(json& j, const ParticleSettings& s) {
  const MainModule& m = s.main;
  // Starts as an array so that having no bursts gives [], not null, which from_json refuses as
  // "not an array".
  json bursts = json::array();
  for (const Burst& b : s.emission.bursts)
    bursts.push_back({{"time", b.time}, {"count", b.count}, {"cycles", b.cycles}, {"interval", b.interval},
                      {"probability", b.probability}});
  j = json{
      {"main",
       {{"duration", m.duration}, {"loop", m.loop}, {"startDelay", m.startDelay},
        {"startLifetime", WriteMinMax(m.startLifetime)}, {"startSpeed", WriteMinMax(m.startSpeed)},
        {"startSize", WriteMinMax(m.startSize)}, {"startRotation", WriteMinMax(m.startRotation)},
        {"startColor", WriteGradient(m.startColor)}, {"gravityModifier", m.gravityModifier},
        {"simulationSpace", EnumText(m.simulationSpace)}, {"simulationSpeed", m.simulationSpeed},
        {"maxParticles", m.maxParticles}, {"playOnAwake", m.playOnAwake}, {"useAutoRandomSeed", m.useAutoRandomSeed},
        {"randomSeed", m.randomSeed}}},
      {"emission",
       {{"enabled", s.emission.enabled}, {"rateOverTime", WriteMinMax(s.emission.rateOverTime)}, {"bursts", bursts}}},
      {"shape",
       {{"enabled", s.shape.enabled}, {"type", EnumText(s.shape.shapeType)}, {"angle", s.shape.angle},
        {"radius", s.shape.radius}, {"arc", s.shape.arc},
        {"box", json::array({s.shape.boxSize.x, s.shape.boxSize.y, s.shape.boxSize.z})}}},
      {"colorOverLifetime", {{"enabled", s.colorOverLifetime.enabled}, {"color", WriteGradient(s.colorOverLifetime.color)}}},
      {"sizeOverLifetime", {{"enabled", s.sizeOverLifetime.enabled}, {"size", WriteMinMax(s.sizeOverLifetime.size)}}},
      {"velocityOverLifetime",
       {{"enabled", s.velocityOverLifetime.enabled}, {"x", WriteMinMax(s.velocityOverLifetime.x)},
        {"y", WriteMinMax(s.velocityOverLifetime.y)}, {"z", WriteMinMax(s.velocityOverLifetime.z)}}},
      {"trails",
       {{"enabled", s.trails.enabled}, {"ratio", s.trails.ratio}, {"lifetime", s.trails.lifetime},
        {"minVertexDistance", s.trails.minVertexDistance}, {"widthMultiplier", s.trails.widthMultiplier},
        {"inheritParticleColor", s.trails.inheritParticleColor}, {"colorOverTrail", WriteGradient(s.trails.colorOverTrail)}}},
  };
}

// Exceptions from the JSON parser and from the readers both end in the catch, so a failure is a
// null result with error set, for example "particle system 'smoke': main.duration: must be
// positive". On success error is left untouched, so callers should test the pointer.
std::shared_ptr<ParticleSystemData> ParticleSystemData::Parse(const std::string& text, const std::string& assetName,
                                                              std::string& error) {
  auto data = std::make_shared<ParticleSystemData>();
  data->set_name(assetName);
  try {
    nlohmann::json j = nlohmann::json::parse(text);
    data->settings = j.get<ParticleSettings>();
  } catch (const std::exception& e) {
    error = "particle system '" + assetName + "': " + e.what();
    return nullptr;
  }
  // Stores the text as given, not a rewritten form of the settings, and only once it has been read
  // without an error.
  data->SetJson(text);
  return data;
}

std::shared_ptr<ParticleSystemData> ParticleSystemData::From(const std::shared_ptr<ParticleSystemAsset>& asset,
                                                             std::string& error) {
  if (!asset) {
    error = "no particle system data";
    return nullptr;
  }
  // Data that is already parsed is shared, not copied, so changes to its settings show for all
  // holders. Any other asset is parsed from its text again on each call.
  if (auto d = std::dynamic_pointer_cast<ParticleSystemData>(asset)) return d;
  return Parse(asset->json(), asset->name(), error);
}

namespace {
std::shared_ptr<ParticleSystemAsset> Realize(std::string json, const std::string& assetName, std::string& error) {
  return ParticleSystemData::Parse(json, assetName, error);
}
// The comma expression exists for its side effect: it assigns the hook during static
// initialization and yields true as the constant's value. Nothing reads the constant, hence
// maybe_unused.
[[maybe_unused]] const bool kRealizerInstalled = (ParticleSystemAsset::realizer() = &Realize, true);
}  // namespace

}  // namespace engine::particles
