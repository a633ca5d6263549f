/*
 * Holds the process-wide table of component types and converts the math types to and from JSON
 * arrays. Each entry is owned by one list and indexed by name and by C++ type. Entries are never
 * removed, only refilled in place, so a pointer from Find stays valid although its contents can
 * change.
 */
#include "engine/core/component_registry.h"

#include <stdexcept>

namespace engine {

namespace {
struct Registry {
  std::vector<std::unique_ptr<ComponentType>> types;
  std::unordered_map<std::string, ComponentType*> byName;
  std::unordered_map<std::type_index, ComponentType*> byType;
};
// Built on first use, so a static initialiser in another source file can register a type whatever
// the initialisation order.
Registry& Reg() {
  static Registry r;
  return r;
}

// A missing or non-numeric element gives the default instead of an error: [5] read as a Vector3 is
// (5, 0, 0). Extra elements are ignored.
float Num(const nlohmann::json& j, size_t i, float def = 0) {
  return i < j.size() && j[i].is_number() ? j[i].get<float>() : def;
}
void RequireArray(const nlohmann::json& j, const char* what) {
  if (!j.is_array()) throw std::invalid_argument(std::string(what) + " must be an array of numbers");
}
}  // namespace

void to_json(nlohmann::json& j, const Vector2& v) { j = nlohmann::json::array({v.x, v.y}); }
void from_json(const nlohmann::json& j, Vector2& v) {
  RequireArray(j, "Vector2");
  v = {Num(j, 0), Num(j, 1)};
}
void to_json(nlohmann::json& j, const Vector3& v) { j = nlohmann::json::array({v.x, v.y, v.z}); }
void from_json(const nlohmann::json& j, Vector3& v) {
  RequireArray(j, "Vector3");
  v = {Num(j, 0), Num(j, 1), Num(j, 2)};
}
void to_json(nlohmann::json& j, const Vector4& v) { j = nlohmann::json::array({v.x, v.y, v.z, v.w}); }
void from_json(const nlohmann::json& j, Vector4& v) {
  RequireArray(j, "Vector4");
  v = {Num(j, 0), Num(j, 1), Num(j, 2), Num(j, 3)};
}
void to_json(nlohmann::json& j, const Quaternion& q) { j = nlohmann::json::array({q.x, q.y, q.z, q.w}); }
void from_json(const nlohmann::json& j, Quaternion& q) {
  // Rotations may also be given as angles, as in {"euler": [0, 90, 0]}; to_json writes the four
  // components, so that form is not kept on saving.
  if (j.is_object() && j.contains("euler")) {
    Vector3 e = j.at("euler").get<Vector3>();
    q = Quaternion::Euler(e);
    return;
  }
  RequireArray(j, "Quaternion");
  // A missing w counts as 1, so [0, 0, 0] reads as the identity (0, 0, 0, 1).
  q = Quaternion{Num(j, 0), Num(j, 1), Num(j, 2), Num(j, 3, 1)}.normalized();
}
void to_json(nlohmann::json& j, const Color& c) { j = nlohmann::json::array({c.r, c.g, c.b, c.a}); }
void from_json(const nlohmann::json& j, Color& c) {
  RequireArray(j, "Color");
  // Alpha defaults to 1, so [1, 0, 0] is opaque red.
  c = {Num(j, 0), Num(j, 1), Num(j, 2), Num(j, 3, 1)};
}
void to_json(nlohmann::json& j, const Rect& r) { j = nlohmann::json::array({r.x, r.y, r.width, r.height}); }
void from_json(const nlohmann::json& j, Rect& r) {
  RequireArray(j, "Rect");
  r = {Num(j, 0), Num(j, 1), Num(j, 2), Num(j, 3)};
}

const FieldInfo* ComponentType::FindField(const std::string& n) const {
  // The first match wins if a name occurs twice. The result points into this type's own list,
  // which Add clears when the type's name is registered again.
  for (auto& f : fields)
    if (f.name == n) return &f;
  return nullptr;
}

const MessageInfo* ComponentType::FindMessage(const std::string& n) const {
  for (auto& m : messages)
    if (m.name == n) return &m;
  return nullptr;
}

ComponentType& ComponentRegistry::Add(const std::string& name, std::type_index type,
                                      std::function<std::shared_ptr<Component>()> create) {
  Registry& r = Reg();
  // Registering a name again replaces the entry (a later module overrides).
  auto it = r.byName.find(name);
  if (it != r.byName.end()) {
    ComponentType* t = it->second;
    // The old C++ type must stop leading to this entry before it takes on the new one.
    r.byType.erase(t->type);
    t->type = type;
    t->create = std::move(create);
    // The old fields and messages belong to the replaced class; the caller fills the returned
    // entry afresh.
    t->fields.clear();
    t->messages.clear();
    t->anyMessage = nullptr;
    r.byType[type] = t;
    return *t;
  }
  auto t = std::make_unique<ComponentType>();
  t->name = name;
  t->type = type;
  t->create = std::move(create);
  ComponentType* raw = t.get();
  // The list holds pointers, so entries keep their address as it grows and the raw pointers in
  // both maps stay good.
  r.types.push_back(std::move(t));
  r.byName[name] = raw;
  // A C++ type registered under two names is found by either name, but by type only as the later
  // entry.
  r.byType[type] = raw;
  return *raw;
}

const ComponentType* ComponentRegistry::Find(const std::string& name) {
  auto& m = Reg().byName;
  auto it = m.find(name);
  return it == m.end() ? nullptr : it->second;
}

const ComponentType* ComponentRegistry::Find(std::type_index type) {
  auto& m = Reg().byType;
  auto it = m.find(type);
  return it == m.end() ? nullptr : it->second;
}

std::vector<const ComponentType*> ComponentRegistry::All() {
  std::vector<const ComponentType*> out;
  // Registration order; a replaced entry keeps its original place.
  for (auto& t : Reg().types) out.push_back(t.get());
  return out;
}

}  // namespace engine
