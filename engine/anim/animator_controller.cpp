/*
 * Turns the JSON of an animator controller into an AnimatorController and puts that decoder into
 * the asset-kind table. Parse reads the text and FromJson walks it in order of dependency:
 * parameters, then each layer's states, then its transitions, because names become indexes into
 * what has been read before. The helpers report a bad value with the path to it, and FromJson
 * rethrows that as a ControllerError with the asset's name. A controller that fails a check is not
 * returned, and the Animator relies on this when it uses the stored indexes unchecked.
 */
#include "engine/anim/animator_controller.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

#include "engine/assets/layered_kind.h"
#include "engine/core/object_type.h"

namespace engine::anim {

namespace {

using Json = nlohmann::json;

[[noreturn]] void Bad(const std::string& what) { throw std::invalid_argument(what); }

// A required key must be present but may hold an empty text, so callers that need more test for
// it. An absent optional key gives an empty text too.
std::string Text(const Json& j, const char* key, const std::string& where, bool required) {
  if (!j.contains(key)) {
    if (required) Bad(where + " has no \"" + key + "\"");
    return {};
  }
  if (!j[key].is_string()) Bad(where + ": \"" + key + "\" must be a text");
  return j[key].get<std::string>();
}

float Number(const Json& j, const char* key, float fallback, const std::string& where) {
  if (!j.contains(key)) return fallback;
  // Any other type becomes NAN, so one test rejects it together with infinities. The range is
  // checked before the cast because a double such as 1e39 does not fit in a float.
  const double v = j[key].is_number() ? j[key].get<double>() : NAN;
  if (!std::isfinite(v) || std::fabs(v) > std::numeric_limits<float>::max())
    Bad(where + ": \"" + key + "\" must be a finite number");
  return static_cast<float>(v);
}

bool Flag(const Json& j, const char* key, bool fallback, const std::string& where) {
  if (!j.contains(key)) return fallback;
  if (!j[key].is_boolean()) Bad(where + ": \"" + key + "\" must be true or false");
  return j[key].get<bool>();
}

const Json& Array(const Json& j, const char* key, const std::string& where) {
  // Static because the function returns a reference, which must outlive the call.
  static const Json empty = Json::array();
  if (!j.contains(key)) return empty;
  if (!j[key].is_array()) Bad(where + ": \"" + key + "\" must be an array");
  return j[key];
}

// Names must match exactly, including case. The names passed on the way are collected so that the
// error can list the valid ones.
template <class E>
E EnumByName(const Json& j, const char* key, E fallback, const std::string& where) {
  if (!j.contains(key)) return fallback;
  if (!j[key].is_string()) Bad(where + ": \"" + key + "\" must be a name");
  std::string n = j[key].get<std::string>();
  std::string all;
  for (const auto& e : EnumNames(E{})) {
    if (n == e.name) return e.value;
    all += all.empty() ? e.name : std::string(", ") + e.name;
  }
  Bad(where + ": unknown " + key + " \"" + n + "\" (" + all + ")");
}

// Turns the state and parameter names into indexes, so all states of the layer and all parameters
// must have been read before.
AnimatorTransition ReadTransition(const Json& t, const AnimatorController& c, const AnimatorControllerLayer& layer,
                                  const std::string& where) {
  if (!t.is_object()) Bad(where + " must be an object");
  AnimatorTransition out;
  std::string to = Text(t, "to", where, true);
  out.destination = layer.FindState(to);
  if (out.destination < 0) Bad(where + " goes to \"" + to + "\", which is no state of layer \"" + layer.name + "\"");
  // An exitTime alone switches the exit time on, and "hasExitTime": false beside it switches it
  // off again. "hasExitTime": true alone waits for exit time 1, the end of the first cycle.
  out.hasExitTime = Flag(t, "hasExitTime", t.contains("exitTime"), where);
  out.exitTime = Number(t, "exitTime", 1, where);
  out.duration = Number(t, "duration", 0, where);
  if (out.duration < 0) Bad(where + ": \"duration\" must not be negative");
  // Counted in cycles of the destination state, as Enter takes it: 0.5 starts half-way through.
  out.offset = Number(t, "offset", 0, where);
  const Json& conds = Array(t, "conditions", where);
  for (size_t i = 0; i < conds.size(); ++i) {
    const std::string cw = where + ", condition " + std::to_string(i);
    const Json& cj = conds[i];
    if (!cj.is_object()) Bad(cw + " must be an object");
    AnimatorCondition cond;
    std::string p = Text(cj, "parameter", cw, true);
    cond.parameter = c.FindParameter(p);
    if (cond.parameter < 0) Bad(cw + " names \"" + p + "\", which is no parameter");
    auto type = c.parameters[static_cast<size_t>(cond.parameter)].type;
    bool flag = type == AnimatorControllerParameterType::Bool || type == AnimatorControllerParameterType::Trigger;
    // Without a mode, a Bool or Trigger is tested for being set, and a number for being greater
    // than the threshold.
    cond.mode = EnumByName(cj, "mode", flag ? AnimatorConditionMode::If : AnimatorConditionMode::Greater, cw);
    bool flagMode = cond.mode == AnimatorConditionMode::If || cond.mode == AnimatorConditionMode::IfNot;
    // Holds picks the member of the value to read by the mode, so a mode of the wrong kind would
    // test a member that the parameter's setter does not write.
    if (flag != flagMode)
      Bad(cw + ": mode " + NameOf(cond.mode) + " does not fit " + NameOf(type) + " parameter \"" + p + "\"");
    // For these two modes Holds compares the int member, which SetFloat does not write.
    if (type == AnimatorControllerParameterType::Float &&
        (cond.mode == AnimatorConditionMode::Equals || cond.mode == AnimatorConditionMode::NotEqual))
      Bad(cw + ": a Float parameter is compared with Greater or Less only");
    cond.threshold = Number(cj, "threshold", 0, cw);
    out.conditions.push_back(cond);
  }
  // Such a transition would hold at every check, so its state would be left as soon as transitions
  // were checked.
  if (out.conditions.empty() && !out.hasExitTime) Bad(where + " has neither conditions nor an exit time");
  return out;
}

}  // namespace

// FromJson rejects a name used twice in a layer, so the first match is the only one. Another layer
// may use the same name.
int AnimatorControllerLayer::FindState(const std::string& n) const {
  for (size_t i = 0; i < states.size(); ++i)
    if (states[i].name == n) return static_cast<int>(i);
  return -1;
}

int AnimatorController::FindParameter(const std::string& n) const {
  for (size_t i = 0; i < parameters.size(); ++i)
    if (parameters[i].name == n) return static_cast<int>(i);
  return -1;
}

// Lists a clip once, at its first use, even when several states share it. Clips are compared by
// pointer, so two separate clips with equal content both appear.
std::vector<std::shared_ptr<AnimationClip>> AnimatorController::animationClips() const {
  std::vector<std::shared_ptr<AnimationClip>> out;
  for (const auto& l : layers)
    for (const auto& s : l.states)
      if (s.clip && std::find(out.begin(), out.end(), s.clip) == out.end()) out.push_back(s.clip);
  return out;
}

// Stops with a ControllerError at the first problem. One clip that cannot be found or decoded
// fails the whole controller.
std::shared_ptr<AnimatorController> AnimatorController::FromJson(const nlohmann::json& j, const std::string& assetName,
                                                                 const ClipResolver& resolve) {
  auto c = std::make_shared<AnimatorController>();
  c->set_name(assetName);
  try {
    if (!j.is_object()) Bad("the controller must be a JSON object");
    const Json& params = Array(j, "parameters", "the controller");
    for (size_t i = 0; i < params.size(); ++i) {
      const std::string where = "parameter " + std::to_string(i);
      const Json& pj = params[i];
      if (!pj.is_object()) Bad(where + " must be an object");
      AnimatorControllerParameter p;
      p.name = Text(pj, "name", where, true);
      // Looked up before p is added, so a match means that an earlier parameter has the name.
      if (p.name.empty() || c->FindParameter(p.name) >= 0) Bad(where + ": the name \"" + p.name + "\" is empty or taken");
      p.type = EnumByName(pj, "type", AnimatorControllerParameterType::Float, where);
      switch (p.type) {
        case AnimatorControllerParameterType::Float: p.defaultFloat = Number(pj, "default", 0, where); break;
        case AnimatorControllerParameterType::Int: {
          const float v = Number(pj, "default", 0, where);
          // 2147483648 is 2 to the power 31, just above the largest int, and a cast from a float
          // that large would be undefined. Fractions are cut towards zero, so 2.7 becomes 2.
          if (!(std::fabs(v) < 2147483648.0f)) Bad(where + ": \"default\" must be an int");
          p.defaultInt = static_cast<int>(v);
          break;
        }
        case AnimatorControllerParameterType::Bool: p.defaultBool = Flag(pj, "default", false, where); break;
        // A "default" given for a trigger is not read.
        case AnimatorControllerParameterType::Trigger: break;
      }
      c->parameters.push_back(p);
    }
    const Json& layers = Array(j, "layers", "the controller");
    if (layers.empty()) Bad("the controller has no layers");
    for (size_t li = 0; li < layers.size(); ++li) {
      const Json& lj = layers[li];
      std::string lw = "layer " + std::to_string(li);
      if (!lj.is_object()) Bad(lw + " must be an object");
      AnimatorControllerLayer layer;
      layer.name = Text(lj, "name", lw, false);
      if (layer.name.empty()) layer.name = li == 0 ? "Base Layer" : "Layer " + std::to_string(li);
      // Errors up to here give the layer's index; from here on they give its name, which may be
      // the one made up above.
      lw = "layer \"" + layer.name + "\"";
      // The Animator plays layer 0 at full weight, so a "weight" given for it is not read.
      layer.defaultWeight = li == 0 ? 1 : Number(lj, "weight", 1, lw);
      const Json& states = Array(lj, "states", lw);
      if (states.empty()) Bad(lw + " has no states");
      for (size_t si = 0; si < states.size(); ++si) {
        const Json& sj = states[si];
        std::string sw = lw + ", state " + std::to_string(si);
        if (!sj.is_object()) Bad(sw + " must be an object");
        AnimatorState s;
        s.name = Text(sj, "name", sw, true);
        if (s.name.empty() || layer.FindState(s.name) >= 0) Bad(sw + ": the name \"" + s.name + "\" is empty or taken");
        sw = lw + ", state \"" + s.name + "\"";
        s.speed = Number(sj, "speed", 1, sw);
        std::string sp = Text(sj, "speedParameter", sw, false);
        if (!sp.empty()) {
          // The type is checked here because StateSpeed multiplies by the float member without
          // looking at the type.
          s.speedParameter = c->FindParameter(sp);
          if (s.speedParameter < 0 ||
              c->parameters[static_cast<size_t>(s.speedParameter)].type != AnimatorControllerParameterType::Float)
            Bad(sw + ": \"speedParameter\" \"" + sp + "\" is no Float parameter");
        }
        // The clip is optional. A state without one adds nothing to the pose, but its time still
        // runs, so exit times work on it.
        if (sj.contains("clip")) {
          const Json& cj = sj["clip"];
          if (cj.is_string()) {
            std::string clipName = cj.get<std::string>();
            s.clip = resolve ? resolve(clipName) : nullptr;
            if (!s.clip) Bad(sw + " plays clip \"" + clipName + "\", which is not found");
          } else if (cj.is_object()) {
            // Caught here so that the message says which state holds the clip. The clip's name is
            // made of the asset and the state, such as "Door/Open".
            try {
              s.clip = AnimationClip::FromJson(cj, assetName + "/" + s.name);
            } catch (const ClipError& e) {
              Bad(sw + ": " + e.what());
            }
          } else {
            Bad(sw + ": \"clip\" must be a clip's name or a clip");
          }
        }
        layer.states.push_back(std::move(s));
      }
      std::string def = Text(lj, "defaultState", lw, false);
      if (!def.empty()) {
        layer.defaultState = layer.FindState(def);
        if (layer.defaultState < 0) Bad(lw + ": the default state \"" + def + "\" does not exist");
      }
      // Transitions after every state of the layer exists, so they may point forward.
      for (size_t si = 0; si < states.size(); ++si) {
        // Entry si is the same state in the JSON and in layer.states, as the loop above either
        // added each one or threw. No state is added after this point, so the reference stays
        // valid while transitions are appended.
        auto& s = layer.states[si];
        const Json& ts = Array(states[si], "transitions", lw + ", state \"" + s.name + "\"");
        for (size_t ti = 0; ti < ts.size(); ++ti)
          s.transitions.push_back(
              ReadTransition(ts[ti], *c, layer, lw + ", state \"" + s.name + "\", transition " + std::to_string(ti)));
      }
      const Json& any = Array(lj, "anyStateTransitions", lw);
      for (size_t ti = 0; ti < any.size(); ++ti)
        layer.anyStateTransitions.push_back(
            ReadTransition(any[ti], *c, layer, lw + ", any-state transition " + std::to_string(ti)));
      // Moved only now, because ReadTransition looks up names in the layer.
      c->layers.push_back(std::move(layer));
    }
  } catch (const std::invalid_argument& e) {
    throw ControllerError("animator controller '" + assetName + "': " + e.what());
  } catch (const nlohmann::json::exception& e) {
    throw ControllerError("animator controller '" + assetName + "': " + e.what());
  }
  return c;
}

std::shared_ptr<AnimatorController> AnimatorController::Parse(std::string_view text, const std::string& assetName,
                                                              const ClipResolver& resolve) {
  nlohmann::json j;
  try {
    j = nlohmann::json::parse(text);
  } catch (const nlohmann::json::exception& e) {  // also a number too large for a double
    throw ControllerError("animator controller '" + assetName + "': not JSON (" + e.what() + ")");
  }
  return FromJson(j, assetName, resolve);
}

// The controller's decoder in the asset-kind table: its clips come from the
// same source.
namespace {
// The initialiser does the work: it fills in the table entry while the program's statics are set
// up, and the constant only gives it a place to run.
[[maybe_unused]] const bool kControllerKindLinked = [] {
  LayeredKindHooks& h = LayeredKind(AssetKind::AnimatorController);
  h.type = [] { return TypeOf<AnimatorController>(); };
  h.decode = [](std::string_view payload, const std::string& assetName, AssetDecodeContext& context,
                std::string& error) -> std::shared_ptr<Object> {
    try {
      // The cast gives null for an asset that is not a clip, which FromJson then reports as not
      // found. The lambda holds context by reference; that is enough because FromJson calls it
      // during the decode and does not store it.
      return AnimatorController::Parse(payload, assetName, [&context](const std::string& clipName) {
        return std::dynamic_pointer_cast<AnimationClip>(context.LoadDependency(clipName, TypeOf<AnimationClip>()));
      });
    } catch (const ControllerError& e) {
      // A failure is handed back as null with the message in error; exceptions of other types pass
      // through.
      error = e.what();
      return nullptr;
    }
  };
  return true;
}();
}  // namespace

}  // namespace engine::anim
