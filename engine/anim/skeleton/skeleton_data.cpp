/*
 * Turns skeleton JSON into checked SkeletonData and applies its animations to a Skeleton. Parse
 * reads the sections in dependency order, replaces names by indices and stops at the first fault
 * with a message saying where it is. The sampling code relies on those checks: it indexes bones,
 * slots and event values without testing them again. Apply and MixOut change local pose values, so
 * world transforms must be updated afterwards. At start-up the file also installs the function
 * that makes this data from a bundle's JSON.
 */
#include "engine/anim/skeleton/skeleton_data.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "engine/anim/skeleton/skeleton.h"
#include "engine/assets/asset_kind.h"

namespace engine::anim {

namespace {

using Json = nlohmann::ordered_json;

// A malformed file: the message says where ("bones[2] 'arm': ...").
struct BadSkeleton : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Throws instead of returning, so the readers below need no error results; Parse catches the
// exception and turns it into its error string.
[[noreturn]] void Fail(const std::string& where, const std::string& what) {
  throw BadSkeleton(where.empty() ? what : where + ": " + what);
}

// An absent or null key gives the fallback, but a value of the wrong type is an error, so a typing
// mistake in the file is not hidden by a default.
float Num(const Json& j, const char* key, float fallback, const std::string& where) {
  auto it = j.find(key);
  if (it == j.end() || it->is_null()) return fallback;
  if (!it->is_number()) Fail(where, std::string("'") + key + "' is not a number");
  double v = it->get<double>();
  if (!std::isfinite(v)) Fail(where, std::string("'") + key + "' is not finite");
  // Checked before the cast, because converting a double outside float's range is undefined
  // behaviour.
  if (std::fabs(v) > std::numeric_limits<float>::max()) Fail(where, std::string("'") + key + "' is out of range");
  return static_cast<float>(v);
}

// An event's int value: a number within the range of int (a fraction is cut).
int IntNum(const Json& j, const char* key, int fallback, const std::string& where) {
  auto it = j.find(key);
  if (it == j.end() || it->is_null()) return fallback;
  if (!it->is_number()) Fail(where, std::string("'") + key + "' is not a number");
  double v = it->get<double>();
  // The limits are one wider than int because the cast cuts the fraction: 2147483647.5 passes and
  // becomes 2147483647, while 2147483648 is refused. Writing the test as a negated range also
  // refuses NaN.
  if (!(v > std::numeric_limits<int>::min() - 1.0 && v < std::numeric_limits<int>::max() + 1.0))
    Fail(where, std::string("'") + key + "' is not an int");
  return static_cast<int>(v);
}

// An optional string that is absent reads as "", the same as one written empty. `required` demands
// that the key is present, not that its text is non-empty.
std::string Str(const Json& j, const char* key, const std::string& where, bool required = false) {
  auto it = j.find(key);
  if (it == j.end() || it->is_null()) {
    if (required) Fail(where, std::string("'") + key + "' is missing");
    return {};
  }
  if (!it->is_string()) Fail(where, std::string("'") + key + "' is not a string");
  return it->get<std::string>();
}

// Returns -1 for a character that is not a hexadecimal digit; ParseColor tests for that before it
// combines two digits.
int HexDigit(char ch) {
  if (ch >= '0' && ch <= '9') return ch - '0';
  if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
  if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
  return -1;
}

// "rrggbb" or "rrggbbaa", or [r, g, b(, a)] in 0..1.
Color ParseColor(const Json& v, const std::string& where) {
  if (v.is_string()) {
    const std::string s = v.get<std::string>();
    if (s.size() != 6 && s.size() != 8) Fail(where, "colour '" + s + "' is not rrggbb or rrggbbaa");
    // Alpha starts at 1, so the short forms are opaque. "ff8000" gives 1, 128/255 (about 0.5), 0
    // and 1.
    float ch[4] = {1, 1, 1, 1};
    for (std::size_t i = 0; i < s.size() / 2; ++i) {
      int hi = HexDigit(s[2 * i]), lo = HexDigit(s[2 * i + 1]);
      if (hi < 0 || lo < 0) Fail(where, "colour '" + s + "' is not hexadecimal");
      ch[i] = static_cast<float>(hi * 16 + lo) / 255.0f;
    }
    return {ch[0], ch[1], ch[2], ch[3]};
  }
  if (v.is_array() && (v.size() == 3 || v.size() == 4)) {
    float ch[4] = {1, 1, 1, 1};
    for (std::size_t i = 0; i < v.size(); ++i) {
      if (!v[i].is_number() || std::fabs(v[i].get<double>()) > std::numeric_limits<float>::max())
        Fail(where, "colour components are numbers");
      // Array components are stored as written, without clamping to 0..1.
      ch[i] = static_cast<float>(v[i].get<double>());
    }
    return {ch[0], ch[1], ch[2], ch[3]};
  }
  Fail(where, "a colour is \"rrggbbaa\" or [r, g, b, a]");
}

// Gives a shared empty object when the key is absent or null, so callers can loop over an optional
// section without testing for it. Otherwise the reference points into `j` and lasts as long as `j`
// does.
const Json& ObjectAt(const Json& j, const char* key, const std::string& where) {
  static const Json empty = Json::object();
  auto it = j.find(key);
  if (it == j.end() || it->is_null()) return empty;
  if (!it->is_object()) Fail(where, std::string("'") + key + "' is not an object");
  return *it;
}

// The array counterpart of ObjectAt, with the same rules for absent and null keys and for the life
// of the reference.
const Json& Array(const Json& j, const char* key, const std::string& where) {
  static const Json empty = Json::array();
  auto it = j.find(key);
  if (it == j.end() || it->is_null()) return empty;
  if (!it->is_array()) Fail(where, std::string("'") + key + "' is not an array");
  return *it;
}

std::vector<float> Floats(const Json& j, const char* key, const std::string& where) {
  std::vector<float> out;
  for (const Json& v : Array(j, key, where)) {
    // One bad element fails the whole list. Skipping it instead would shift the later numbers and
    // break the x, y and u, v pairing.
    if (!v.is_number() || std::fabs(v.get<double>()) > std::numeric_limits<float>::max())
      Fail(where, std::string("'") + key + "' holds a value that is not a number");
    out.push_back(static_cast<float>(v.get<double>()));
  }
  return out;
}

Attachment ParseAttachment(const std::string& name, const Json& j, const std::string& where) {
  if (!j.is_object()) Fail(where, "an attachment is an object");
  Attachment a;
  a.name = name;
  a.path = Str(j, "path", where);
  // The path defaults to the attachment's own name, so it needs writing only when the two differ.
  if (a.path.empty()) a.path = name;
  const std::string type = Str(j, "type", where);
  if (j.contains("color")) a.color = ParseColor(j["color"], where);
  // An attachment without a type is a region.
  if (type.empty() || type == "region") {
    a.type = AttachmentType::Region;
    a.x = Num(j, "x", 0, where);
    a.y = Num(j, "y", 0, where);
    a.rotation = Num(j, "rotation", 0, where);
    a.scaleX = Num(j, "scaleX", 1, where);
    a.scaleY = Num(j, "scaleY", 1, where);
    a.width = Num(j, "width", 0, where);
    a.height = Num(j, "height", 0, where);
    // Width and height must be positive; mirroring is expressed by a negative scaleX or scaleY,
    // which is not restricted here.
    if (a.width <= 0 || a.height <= 0) Fail(where, "a region needs a positive width and height");
  } else if (type == "mesh") {
    a.type = AttachmentType::Mesh;
    a.vertices = Floats(j, "vertices", where);
    a.uvs = Floats(j, "uvs", where);
    for (const Json& v : Array(j, "triangles", where)) {
      // Compared as a double so that a negative or very large integer is caught before get<int>
      // could change its value.
      if (!v.is_number_integer() || v.get<double>() < 0 || v.get<double>() > std::numeric_limits<int>::max())
        Fail(where, "'triangles' holds a value that is not a vertex index");
      a.triangles.push_back(v.get<int>());
    }
    if (a.vertices.size() % 2 != 0 || a.vertices.empty()) Fail(where, "'vertices' is a list of x, y pairs");
    if (a.uvs.size() != a.vertices.size()) Fail(where, "'uvs' has not one u, v pair per vertex");
    if (a.triangles.size() % 3 != 0 || a.triangles.empty()) Fail(where, "'triangles' is a list of index triples");
    // Two floats make a vertex, so 8 floats give 4 vertices and allow the indices 0 to 3. With
    // this check and the equal uv count, each triangle index reaches a position and a uv pair.
    const int n = static_cast<int>(a.vertices.size() / 2);
    for (int t : a.triangles)
      if (t < 0 || t >= n) Fail(where, "triangle index " + std::to_string(t) + " is not a vertex");
  } else {
    Fail(where, "unknown attachment type '" + type + "'");
  }
  return a;
}

// Keys sorted by time; the parser refuses keys out of order.
void ReadKeyTimes(const Json& key, TimelineKey& k, float previous, const std::string& where) {
  if (!key.is_object()) Fail(where, "a key is an object");
  k.time = Num(key, "time", 0, where);
  if (k.time < 0) Fail(where, "time is negative");
  // Equal times are accepted; only a step backwards fails. Locate searches the keys by halving,
  // which needs them in ascending order.
  if (k.time < previous) Fail(where, "time " + std::to_string(k.time) + " is before the previous key");
  if (auto c = key.find("curve"); c != key.end()) {
    if (*c == "stepped") k.stepped = true;
    else if (*c != "linear") Fail(where, "'curve' is \"linear\" or \"stepped\"");
  }
}

}  // namespace

// Writes four x, y pairs in the order lower left, lower right, upper right, upper left, as they
// lie before rotation. Each corner is scaled, then rotated, then moved by (x, y). A 4 by 2 region
// at the origin turned 90 degrees has its first corner (-2, -1) moved to (1, -2).
void Attachment::RegionCorners(float (&xy)[8]) const {
  const float r = rotation * 3.14159265358979f / 180.0f;
  const float cs = std::cos(r), sn = std::sin(r);
  const float hw = width * scaleX / 2, hh = height * scaleY / 2;
  const float lx[4] = {-hw, hw, hw, -hw}, ly[4] = {-hh, -hh, hh, hh};
  for (int i = 0; i < 4; ++i) {
    xy[2 * i] = x + cs * lx[i] - sn * ly[i];
    xy[2 * i + 1] = y + sn * lx[i] + cs * ly[i];
  }
}

const Attachment* Skin::Find(int slot, const std::string& name) const {
  // bySlot_ reaches only as far as the highest slot that was given an attachment, so a valid slot
  // index can lie past its end and simply has nothing in this skin.
  if (slot < 0 || static_cast<std::size_t>(slot) >= bySlot_.size()) return nullptr;
  for (const Attachment& a : bySlot_[static_cast<std::size_t>(slot)])
    if (a.name == name) return &a;
  return nullptr;
}

// `slot` must not be negative. Adding can move attachments already stored for that slot, so
// pointers from Find hold only while nothing more is added; Parse fills the skins completely
// before it returns the data.
void Skin::Add(int slot, Attachment a) {
  if (static_cast<std::size_t>(slot) >= bySlot_.size()) bySlot_.resize(static_cast<std::size_t>(slot) + 1);
  bySlot_[static_cast<std::size_t>(slot)].push_back(std::move(a));
  ++count_;
}

int SkeletonData::FindBone(const std::string& name) const {
  auto it = boneIndex_.find(name);
  return it == boneIndex_.end() ? -1 : it->second;
}
int SkeletonData::FindSlot(const std::string& name) const {
  auto it = slotIndex_.find(name);
  return it == slotIndex_.end() ? -1 : it->second;
}
// The pointer belongs to this data, so whoever keeps it must keep the data alive as well, as
// Skeleton does.
const Skin* SkeletonData::FindSkin(const std::string& name) const {
  for (const auto& s : skins)
    if (s->name() == name) return s.get();
  return nullptr;
}
// Null when the file has no skin called "default". A skeleton then starts without a skin and finds
// no attachments until SetSkin succeeds.
const Skin* SkeletonData::defaultSkin() const { return FindSkin("default"); }
int SkeletonData::FindEvent(const std::string& name) const {
  for (std::size_t i = 0; i < events.size(); ++i)
    if (events[i].name == name) return static_cast<int>(i);
  return -1;
}
// Points into `animations`, so the result is good only while that vector is neither changed nor
// destroyed.
const SkeletalAnimation* SkeletonData::FindAnimation(const std::string& name) const {
  auto it = animationIndex_.find(name);
  return it == animationIndex_.end() ? nullptr : &animations[static_cast<std::size_t>(it->second)];
}
// The pair has a direction: a mix set from "walk" to "run" is not used from "run" to "walk", which
// takes defaultMix unless it has its own entry.
float SkeletonData::GetMix(const std::string& from, const std::string& to) const {
  auto it = mixes_.find(from + "\n" + to);
  return it == mixes_.end() ? defaultMix : it->second;
}
void SkeletonData::SetMix(const std::string& from, const std::string& to, float duration) {
  mixes_[from + "\n" + to] = duration;
}

// Sections are read as bones, slots, skins, events, animations, mixes, because each refers to
// names from earlier ones. On any fault `error` is set and null is returned, and the partly filled
// data is discarded with the local pointer.
std::shared_ptr<SkeletonData> SkeletonData::Parse(const std::string& text, const std::string& assetName,
                                                  std::string& error) {
  auto data = std::make_shared<SkeletonData>();
  data->assetName_ = assetName;
  data->set_name(assetName);
  try {
    Json root;
    try {
      root = Json::parse(text);
    } catch (const nlohmann::json::exception& e) {
      // Turned into the file's own error type here so that a syntax error is described as "not
      // JSON"; the outer handler would pass on the library's text alone.
      Fail("", std::string("not JSON (") + e.what() + ")");
    }
    if (!root.is_object()) Fail("", "the file is not a JSON object");
    const Json& head = ObjectAt(root, "skeleton", "skeleton");
    data->atlasName = Str(head, "atlas", "skeleton");
    data->defaultMix = Num(head, "defaultMix", 0, "skeleton");

    const Json& bones = Array(root, "bones", "");
    if (bones.empty()) Fail("", "'bones' is missing or empty");
    for (std::size_t i = 0; i < bones.size(); ++i) {
      std::string where = "bones[" + std::to_string(i) + "]";
      const Json& b = bones[i];
      if (!b.is_object()) Fail(where, "a bone is an object");
      BoneData bd;
      bd.index = static_cast<int>(i);
      bd.name = Str(b, "name", where, true);
      where += " '" + bd.name + "'";
      if (data->boneIndex_.contains(bd.name)) Fail(where, "a second bone of that name");
      std::string parent = Str(b, "parent", where);
      if (!parent.empty()) {
        // The index holds only the bones read so far, so a later bone, or the bone itself, is not
        // found as a parent. This is what guarantees the parent-first order that
        // Skeleton::UpdateWorldTransform needs.
        bd.parent = data->FindBone(parent);
        if (bd.parent < 0) Fail(where, "parent '" + parent + "' is not a bone defined before it");
      } else if (i != 0) {
        // Together with the lookup above, this makes bone 0 the single root: it cannot name a
        // parent, since none is defined before it, and the others must.
        Fail(where, "only the first bone may have no parent");
      }
      bd.length = Num(b, "length", 0, where);
      bd.x = Num(b, "x", 0, where);
      bd.y = Num(b, "y", 0, where);
      bd.rotation = Num(b, "rotation", 0, where);
      bd.scaleX = Num(b, "scaleX", 1, where);
      bd.scaleY = Num(b, "scaleY", 1, where);
      // Entered only after the parent lookup, so that a bone naming itself as parent is refused.
      data->boneIndex_[bd.name] = bd.index;
      data->bones.push_back(std::move(bd));
    }

    const Json& slots = Array(root, "slots", "");
    for (std::size_t i = 0; i < slots.size(); ++i) {
      std::string where = "slots[" + std::to_string(i) + "]";
      const Json& s = slots[i];
      if (!s.is_object()) Fail(where, "a slot is an object");
      SlotData sd;
      sd.index = static_cast<int>(i);
      sd.name = Str(s, "name", where, true);
      where += " '" + sd.name + "'";
      if (data->slotIndex_.contains(sd.name)) Fail(where, "a second slot of that name");
      std::string bone = Str(s, "bone", where, true);
      sd.bone = data->FindBone(bone);
      if (sd.bone < 0) Fail(where, "bone '" + bone + "' does not exist");
      if (s.contains("color")) sd.color = ParseColor(s["color"], where);
      sd.attachmentName = Str(s, "attachment", where);
      data->slotIndex_[sd.name] = sd.index;
      data->slots.push_back(std::move(sd));
    }

    for (const auto& [skinName, slotsOfSkin] : ObjectAt(root, "skins", "").items()) {
      const std::string where = "skins '" + skinName + "'";
      if (!slotsOfSkin.is_object()) Fail(where, "a skin is an object of slots");
      auto skin = std::make_unique<Skin>(skinName);
      for (const auto& [slotName, attachments] : slotsOfSkin.items()) {
        const std::string w2 = where + " slot '" + slotName + "'";
        int slot = data->FindSlot(slotName);
        if (slot < 0) Fail(w2, "no such slot");
        if (!attachments.is_object()) Fail(w2, "attachments are an object");
        for (const auto& [attName, att] : attachments.items())
          skin->Add(slot, ParseAttachment(attName, att, w2 + " attachment '" + attName + "'"));
      }
      data->skins.push_back(std::move(skin));
    }
    // Default skin first, so that skins[0] is the one a skeleton starts with.
    std::stable_partition(data->skins.begin(), data->skins.end(),
                          [](const std::unique_ptr<Skin>& s) { return s->name() == "default"; });
    // A slot's setup attachment has to exist in at least one skin, not necessarily the default
    // one. Under another skin the lookup can therefore still give nothing, and the slot is then
    // empty.
    for (const SlotData& sd : data->slots) {
      if (sd.attachmentName.empty()) continue;
      bool found = false;
      for (const auto& s : data->skins) found = found || s->Find(sd.index, sd.attachmentName);
      if (!found)
        Fail("slots[" + std::to_string(sd.index) + "] '" + sd.name + "'",
             "attachment '" + sd.attachmentName + "' is in no skin");
    }

    // These are the declared events with their default values; keys in an animation refer to them
    // by name and may override the values.
    for (const auto& [eventName, e] : ObjectAt(root, "events", "").items()) {
      const std::string where = "events '" + eventName + "'";
      if (!e.is_object()) Fail(where, "an event is an object");
      EventData ed;
      ed.name = eventName;
      ed.intValue = IntNum(e, "int", 0, where);
      ed.floatValue = Num(e, "float", 0, where);
      ed.stringValue = Str(e, "string", where);
      data->events.push_back(std::move(ed));
    }

    for (const auto& [animName, a] : ObjectAt(root, "animations", "").items()) {
      const std::string where = "animations '" + animName + "'";
      if (!a.is_object()) Fail(where, "an animation is an object");
      SkeletalAnimation anim;
      anim.name = animName;
      // Shared by all timeline kinds: it checks the key list, reads time and curve, and leaves the
      // values to `readValues`, which may override `stepped` or add to the timeline itself. The
      // timeline is appended only once every key has passed.
      auto addKeys = [&](Timeline tl, const Json& keys, const std::string& w, auto&& readValues) {
        if (!keys.is_array() || keys.empty()) Fail(w, "a timeline is a non-empty array of keys");
        float previous = 0;
        for (std::size_t k = 0; k < keys.size(); ++k) {
          const std::string wk = w + "[" + std::to_string(k) + "]";
          TimelineKey key;
          ReadKeyTimes(keys[k], key, previous, wk);
          readValues(keys[k], key, wk, tl);
          previous = key.time;
          // The animation lasts at least until its latest key on any timeline, event keys
          // included.
          anim.duration = std::max(anim.duration, key.time);
          tl.keys.push_back(std::move(key));
        }
        anim.timelines.push_back(std::move(tl));
      };
      for (const auto& [boneName, tls] : ObjectAt(a, "bones", where).items()) {
        const std::string wb = where + " bone '" + boneName + "'";
        int bone = data->FindBone(boneName);
        if (bone < 0) Fail(wb, "no such bone");
        if (!tls.is_object()) Fail(wb, "bone timelines are an object");
        for (const auto& [kind, keys] : tls.items()) {
          Timeline tl;
          tl.target = bone;
          const std::string wt = wb + " " + kind;
          if (kind == "rotate") {
            tl.type = TimelineType::Rotate;
            addKeys(std::move(tl), keys, wt, [](const Json& k, TimelineKey& key, const std::string& w, Timeline&) {
              key.values[0] = Num(k, "angle", 0, w);
            });
          } else if (kind == "translate" || kind == "scale") {
            tl.type = kind == "translate" ? TimelineType::Translate : TimelineType::Scale;
            // The defaults are the neutral values, so an axis left out stays at its setup value: a
            // scale key is a factor and a translate key an offset, as Apply uses them.
            const float dflt = kind == "scale" ? 1.0f : 0.0f;
            addKeys(std::move(tl), keys, wt, [dflt](const Json& k, TimelineKey& key, const std::string& w, Timeline&) {
              key.values[0] = Num(k, "x", dflt, w);
              key.values[1] = Num(k, "y", dflt, w);
            });
          } else {
            Fail(wt, "unknown bone timeline (rotate, translate, scale)");
          }
        }
      }
      for (const auto& [slotName, tls] : ObjectAt(a, "slots", where).items()) {
        const std::string ws = where + " slot '" + slotName + "'";
        int slot = data->FindSlot(slotName);
        if (slot < 0) Fail(ws, "no such slot");
        if (!tls.is_object()) Fail(ws, "slot timelines are an object");
        for (const auto& [kind, keys] : tls.items()) {
          Timeline tl;
          tl.target = slot;
          const std::string wt = ws + " " + kind;
          if (kind == "color") {
            tl.type = TimelineType::Color;
            addKeys(std::move(tl), keys, wt, [](const Json& k, TimelineKey& key, const std::string& w, Timeline&) {
              // Unlike the bone values, a colour key has no neutral default, so leaving it out is
              // an error.
              if (!k.contains("color")) Fail(w, "'color' is missing");
              Color c = ParseColor(k["color"], w);
              key.values[0] = c.r, key.values[1] = c.g, key.values[2] = c.b, key.values[3] = c.a;
            });
          } else if (kind == "attachment") {
            tl.type = TimelineType::Attachment;
            addKeys(std::move(tl), keys, wt,
                    [&data, slot](const Json& k, TimelineKey& key, const std::string& w, Timeline&) {
                      key.text = Str(k, "name", w);
                      // Names cannot be blended, so the key is held until the next one whatever
                      // its curve says.
                      key.stepped = true;
                      // An empty name is a valid key: it hides the slot's picture, and there is
                      // nothing to look up in the skins.
                      if (key.text.empty()) return;
                      bool found = false;
                      for (const auto& s : data->skins) found = found || s->Find(slot, key.text);
                      if (!found) Fail(w, "attachment '" + key.text + "' is in no skin");
                    });
          } else {
            Fail(wt, "unknown slot timeline (color, attachment)");
          }
        }
      }
      if (a.contains("drawOrder")) {
        Timeline tl;
        tl.type = TimelineType::DrawOrder;
        addKeys(std::move(tl), a["drawOrder"], where + " drawOrder",
                [&data](const Json& k, TimelineKey& key, const std::string& w, Timeline&) {
                  key.stepped = true;
                  const Json& order = Array(k, "order", w);
                  if (order.empty()) return;  // back to the setup order
                  // The right length, known slots and no repeats together prove that the list is a
                  // complete permutation, so Apply can copy it over the drawing order as it is.
                  if (order.size() != data->slots.size()) Fail(w, "'order' must name every slot once");
                  std::vector<bool> seen(data->slots.size());
                  for (const Json& n : order) {
                    // An entry that is not a string takes the same path as an unknown name.
                    int s = n.is_string() ? data->FindSlot(n.get<std::string>()) : -1;
                    if (s < 0) Fail(w, "'order' names a slot that does not exist");
                    if (seen[static_cast<std::size_t>(s)]) Fail(w, "'order' names a slot twice");
                    seen[static_cast<std::size_t>(s)] = true;
                    key.drawOrder.push_back(s);
                  }
                });
      }
      if (a.contains("events")) {
        Timeline tl;
        tl.type = TimelineType::Event;
        addKeys(std::move(tl), a["events"], where + " events",
                [&data](const Json& k, TimelineKey& key, const std::string& w, Timeline& t) {
                  const std::string name = Str(k, "name", w, true);
                  int e = data->FindEvent(name);
                  if (e < 0) Fail(w, "event '" + name + "' is not declared in 'events'");
                  // A copy, so the overrides below affect this key alone and leave the declared
                  // event as it was.
                  EventData ed = data->events[static_cast<std::size_t>(e)];
                  ed.intValue = IntNum(k, "int", ed.intValue, w);
                  ed.floatValue = Num(k, "float", ed.floatValue, w);
                  // Tests for the key instead of relying on Str's empty result, so that a key can
                  // replace the declared text with "".
                  if (k.contains("string")) ed.stringValue = Str(k, "string", w);
                  // The index is taken before the push, so it names the element about to be added:
                  // 0 for the first key, 1 for the second.
                  key.event = static_cast<int>(t.eventValues.size());
                  t.eventValues.push_back(std::move(ed));
                });
      }
      // A written duration can lengthen the animation but not cut it: with the last key at 1.5, a
      // duration of 2 gives 2 and a duration of 1 leaves 1.5.
      if (a.contains("duration")) anim.duration = std::max(anim.duration, Num(a, "duration", 0, where));
      if (data->animationIndex_.contains(animName)) Fail(where, "a second animation of that name");
      // The position is recorded before the push, so it is the one the animation is about to take.
      data->animationIndex_[animName] = static_cast<int>(data->animations.size());
      data->animations.push_back(std::move(anim));
    }

    for (std::size_t i = 0; i < Array(root, "mixes", "").size(); ++i) {
      // `root` is not const, so indexing it with a missing key would insert one. The loop body is
      // reached only when "mixes" holds elements, so the key exists here.
      const Json& m = root["mixes"][i];
      const std::string where = "mixes[" + std::to_string(i) + "]";
      if (!m.is_object()) Fail(where, "a mix is an object");
      std::string from = Str(m, "from", where, true), to = Str(m, "to", where, true);
      // Both names must be animations of this file; otherwise a misspelt mix would be stored and
      // never looked up.
      if (!data->FindAnimation(from)) Fail(where, "animation '" + from + "' does not exist");
      if (!data->FindAnimation(to)) Fail(where, "animation '" + to + "' does not exist");
      data->SetMix(from, to, Num(m, "duration", 0, where));
    }
  } catch (const BadSkeleton& e) {
    error = "skeleton '" + assetName + "': " + e.what();
    return nullptr;
  } catch (const nlohmann::json::exception& e) {
    // Covers faults the JSON library raises outside the explicit checks, so they reach the caller
    // through `error` as well.
    error = "skeleton '" + assetName + "': " + e.what();
    return nullptr;
  }
  // The source text is stored only once the whole file has been accepted.
  data->SetJson(text);
  return data;
}

std::shared_ptr<SkeletonData> SkeletonData::From(const std::shared_ptr<SkeletonAsset>& asset, std::string& error) {
  if (!asset) {
    error = "no skeleton data";
    return nullptr;
  }
  // Data that is already parsed is returned as the same shared object. Plain JSON is parsed anew
  // on each call, so two calls give two separate objects.
  if (auto d = std::dynamic_pointer_cast<SkeletonData>(asset)) return d;
  return Parse(asset->json(), asset->name(), error);
}

namespace {

// The key pair around `time`: index of the last key at or before it (the first
// key when `time` precedes all) and the blend towards the next one.
std::pair<std::size_t, float> Locate(const std::vector<TimelineKey>& keys, float time) {
  // The list must not be empty. At or before the first key the result is that key with no blend,
  // so the search below can count on at least one key before its position.
  if (time <= keys.front().time) return {0, 0};
  // Finds the first key after `time`; the one before it is the answer. With keys at 0, 1 and 3 and
  // time 2, the search stops at index 2, so the result is key 1 with a blend of (2 - 1) / 2 = 0.5.
  auto it = std::upper_bound(keys.begin(), keys.end(), time,
                             [](float t, const TimelineKey& k) { return t < k.time; });
  std::size_t i = static_cast<std::size_t>(it - keys.begin()) - 1;
  // The last key and stepped keys hold their value, so the blend is 0.
  if (i + 1 >= keys.size() || keys[i].stepped) return {i, 0};
  const float span = keys[i + 1].time - keys[i].time;
  return {i, span > 0 ? (time - keys[i].time) / span : 0};
}

float Value(const std::vector<TimelineKey>& keys, std::size_t i, float t, int c) {
  // More than a shortcut: Locate returns a blend of 0 for the last key, and reading keys[i + 1]
  // there would run past the end.
  if (t == 0) return keys[i].values[c];
  return keys[i].values[c] + (keys[i + 1].values[c] - keys[i].values[c]) * t;
}

// At full weight the target is returned exactly, with no rounding left over from the old value.
float Blend(float from, float to, float alpha) { return alpha >= 1 ? to : from + (to - from) * alpha; }

}  // namespace

// Moves the skeleton's current pose towards this animation's pose at `time` by the weight `alpha`.
// What the animation does not key stays as it was, which lets several animations be applied one
// over another. Before a timeline's first key, bone and colour timelines use that key's value,
// while attachment and drawing order use the setup pose.
void SkeletalAnimation::Apply(Skeleton& skeleton, float time, float alpha) const {
  auto& bones = skeleton.bones();
  auto& slots = skeleton.slots();
  for (const Timeline& tl : timelines) {
    if (tl.keys.empty() || tl.type == TimelineType::Event) continue;
    auto [i, t] = Locate(tl.keys, time);
    switch (tl.type) {
      case TimelineType::Rotate: {
        Bone& b = bones[static_cast<std::size_t>(tl.target)];
        // Key angles are offsets from the setup rotation and are blended as plain numbers: setup
        // 30 with key value 20 gives 50, and keys from 0 to 720 make two full turns.
        float target = b.data->rotation + Value(tl.keys, i, t, 0);
        if (alpha >= 1) {
          b.rotation = target;
        } else {
          // From 350 towards 10 the plain difference is -340, which remainder turns into 20, so
          // half weight gives 360 instead of swinging back to 180.
          float delta = std::remainder(target - b.rotation, 360.0f);  // the short way round
          b.rotation += delta * alpha;
        }
        break;
      }
      case TimelineType::Translate: {
        Bone& b = bones[static_cast<std::size_t>(tl.target)];
        b.x = Blend(b.x, b.data->x + Value(tl.keys, i, t, 0), alpha);
        b.y = Blend(b.y, b.data->y + Value(tl.keys, i, t, 1), alpha);
        break;
      }
      case TimelineType::Scale: {
        Bone& b = bones[static_cast<std::size_t>(tl.target)];
        // Scale keys multiply the setup scale: setup 2 with a key of 1.5 gives 3.
        b.scaleX = Blend(b.scaleX, b.data->scaleX * Value(tl.keys, i, t, 0), alpha);
        b.scaleY = Blend(b.scaleY, b.data->scaleY * Value(tl.keys, i, t, 1), alpha);
        break;
      }
      case TimelineType::Color: {
        Slot& s = slots[static_cast<std::size_t>(tl.target)];
        // A colour key is the slot's colour itself and is not combined with the setup colour.
        s.color = {Blend(s.color.r, Value(tl.keys, i, t, 0), alpha), Blend(s.color.g, Value(tl.keys, i, t, 1), alpha),
                   Blend(s.color.b, Value(tl.keys, i, t, 2), alpha), Blend(s.color.a, Value(tl.keys, i, t, 3), alpha)};
        break;
      }
      case TimelineType::Attachment: {
        if (alpha < 0.5f) break;  // a mix shows the incoming animation's pictures from its middle on
        Slot& s = slots[static_cast<std::size_t>(tl.target)];
        const std::string& name = time < tl.keys.front().time ? s.data->attachmentName : tl.keys[i].text;
        // The name is resolved on each call, so the skin in use at that moment decides which
        // picture appears.
        s.attachment = name.empty() ? nullptr : skeleton.GetAttachment(tl.target, name);
        break;
      }
      case TimelineType::DrawOrder: {
        // An order cannot be half applied, so it switches at the same midpoint as the attachments.
        if (alpha < 0.5f) break;
        auto& order = skeleton.drawOrder();
        const std::vector<int>& keyed = time < tl.keys.front().time ? std::vector<int>{} : tl.keys[i].drawOrder;
        // An empty list stands for the setup order, both before the first key and for a key
        // written without an order.
        if (keyed.empty()) {
          for (std::size_t k = 0; k < order.size(); ++k) order[k] = static_cast<int>(k);
        } else {
          order = keyed;
        }
        break;
      }
      case TimelineType::Event: break;
    }
  }
}

bool SkeletalAnimation::Keys(TimelineType type, int target) const {
  for (const Timeline& tl : timelines)
    if (tl.type == type && tl.target == target) return true;
  return false;
}

// Fades the bone values this animation keys and `next` does not back to the setup pose; without it
// they would keep this animation's values through the mix, because applying `next` does not touch
// them. With x at 8, setup 0 and alpha 0.25, x becomes 6. Colours, attachments and drawing order
// are left alone.
void SkeletalAnimation::MixOut(Skeleton& skeleton, const SkeletalAnimation& next, float alpha) const {
  for (const Timeline& tl : timelines) {
    if (tl.type != TimelineType::Rotate && tl.type != TimelineType::Translate && tl.type != TimelineType::Scale)
      continue;
    // Channels that `next` keys are skipped, since its own Apply blends them from the current
    // pose.
    if (next.Keys(tl.type, tl.target)) continue;
    Bone& b = skeleton.bones()[static_cast<std::size_t>(tl.target)];
    const BoneData& d = *b.data;
    if (tl.type == TimelineType::Rotate) {
      b.rotation += std::remainder(d.rotation - b.rotation, 360.0f) * alpha;
    } else if (tl.type == TimelineType::Translate) {
      b.x = Blend(b.x, d.x, alpha);
      b.y = Blend(b.y, d.y, alpha);
    } else {
      b.scaleX = Blend(b.scaleX, d.scaleX, alpha);
      b.scaleY = Blend(b.scaleY, d.scaleY, alpha);
    }
  }
}

// Collects the events in the half-open span after `from` up to and including `to`. With the spans
// 0 to 0.5 and 0.5 to 1, a key at 0.5 is reported once, by the first. The pointers lead into this
// animation's timelines and last only as long as they do.
void SkeletalAnimation::CollectEvents(float from, float to, std::vector<const EventData*>& out) const {
  for (const Timeline& tl : timelines) {
    if (tl.type != TimelineType::Event) continue;
    for (const TimelineKey& k : tl.keys) {
      // A negative `from` lets a key at time 0 through; starting from exactly 0 would leave it
      // out.
      bool after = from < 0 ? k.time >= 0 : k.time > from;
      if (after && k.time <= to) out.push_back(&tl.eventValues[static_cast<std::size_t>(k.event)]);
    }
  }
}

namespace {

// Makes the data for an asset and links the atlas it names. A missing atlas, or a dependency of
// another type, fails the whole load, so data returned from here with an atlas name also has its
// atlas.
std::shared_ptr<SkeletonAsset> Realize(std::string json, const std::string& assetName, AssetDecodeContext& context,
                                       std::string& error) {
  auto data = SkeletonData::Parse(json, context.Origin(assetName), error);
  if (!data) return nullptr;
  // Parse was given the asset's origin so that its messages can say where the data came from; the
  // object's name is then set back to the plain asset name.
  data->set_name(assetName);
  if (!data->atlasName.empty()) {
    data->atlas = std::dynamic_pointer_cast<SpriteAtlas>(context.LoadDependency(data->atlasName, TypeOf<SpriteAtlas>()));
    if (!data->atlas) {
      error = "skeleton '" + context.Origin(assetName) + "': atlas '" + data->atlasName + "' is not in its bundle";
      return nullptr;
    }
  }
  return data;
}

// Installs Realize while the program's static objects are being initialised. The constant exists
// only to give that assignment a place to run, and its value is not used.
[[maybe_unused]] const bool kRealizerInstalled = (SkeletonAsset::realizer() = &Realize, true);

}  // namespace

}  // namespace engine::anim
