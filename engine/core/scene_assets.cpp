/*
 * Maps asset names in component fields to live objects and back, through a stack of tables that
 * scope objects push and pop. While a tree is built, setters look names up in the innermost scope
 * that has a table. While one is serialized, getters store the object behind the name they write
 * in the innermost collecting table, so a copy built under that table finds the same objects.
 * SceneAssetNames needs no table: it walks the JSON and lists the names a tree asks for.
 */
#include "engine/core/scene_assets.h"

#include <nlohmann/json.hpp>

#include "engine/core/component_registry.h"

namespace engine {

namespace {

struct Scope {
  std::shared_ptr<const SceneAssets> table;
  SceneAssets* collecting = nullptr;  // set when getters add to it
};

// Main thread only, like every scene load.
std::vector<Scope>& Scopes() {
  static std::vector<Scope> s;
  return s;
}

bool Matches(const ObjectType* wanted, const std::shared_ptr<Object>& asset) {
  return asset && (!wanted || wanted->isInstance(asset.get()));
}

// A name in an asset field: a string, or an object's "asset" member.
void CollectNames(const nlohmann::json& v, std::vector<std::string>& out) {
  if (v.is_string()) {
    out.push_back(v.get<std::string>());
  } else if (v.is_object()) {
    auto a = v.find("asset");
    if (a != v.end() && a->is_string()) out.push_back(a->get<std::string>());
  } else if (v.is_array()) {
    // Arrays inside an array are skipped, so the recursion goes one level deep at most: ["a",
    // {"asset": "b"}, ["c"]] gives a and b.
    for (const auto& e : v)
      if (!e.is_array()) CollectNames(e, out);
  }
}

}  // namespace

// Entries are matched on the exact type pointer, while Find also accepts derived types, so one
// name can be held once per type.
void SceneAssets::Add(const std::string& name, const ObjectType* type, std::shared_ptr<Object> asset) {
  if (!asset) return;
  for (Entry& e : entries_) {
    if (e.name != name || e.type != type) continue;
    if (IsNull(e.asset.get())) e.asset = std::move(asset);  // a destroyed one gives way
    return;
  }
  entries_.push_back({name, type, std::move(asset)});
}

std::shared_ptr<Object> SceneAssets::Find(const std::string& name, const ObjectType* type) const {
  for (const Entry& e : entries_)
    if (e.name == name && Matches(type, e.asset) && !IsNull(e.asset.get())) return e.asset;
  return nullptr;
}

SceneAssetScope::SceneAssetScope(std::shared_ptr<SceneAssets> assets, bool collect) {
  // Taken before the move in the next statement, which leaves `assets` empty.
  SceneAssets* raw = assets.get();
  Scopes().push_back({std::move(assets), collect ? raw : nullptr});
}

SceneAssetScope::SceneAssetScope(std::shared_ptr<const SceneAssets> assets) {
  Scopes().push_back({std::move(assets), nullptr});
}

// Pops whatever is on top, so scopes must end in the reverse order of their creation, as local
// variables do.
SceneAssetScope::~SceneAssetScope() { Scopes().pop_back(); }

std::shared_ptr<Object> ResolveSceneAsset(const std::string& name, const ObjectType* type, std::string& error) {
  const auto& scopes = Scopes();
  for (auto it = scopes.rbegin(); it != scopes.rend(); ++it) {
    // A scope with a null table is passed over. The first real table decides: a miss there is
    // reported and outer scopes are not tried.
    if (!it->table) continue;
    if (auto a = it->table->Find(name, type)) return a;
    const std::string& src = it->table->source;
    error = std::string("no ") + (type ? type->name : "asset") + " '" + name + "' in " +
            (src.empty() ? std::string("the tree's source") : "'" + src + "'");
    return nullptr;
  }
  error = std::string("no ") + (type ? type->name : "asset") + " '" + name +
          "' can be found: only a tree loaded from a bundle names assets";
  return nullptr;
}

std::string NoteSceneAsset(const std::shared_ptr<Object>& asset, const ObjectType* type) {
  if (!asset) return {};
  const std::string& own = asset->name();
  auto& scopes = Scopes();
  SceneAssets* table = nullptr;
  // Scopes that do not collect are passed over here, so the collecting one need not be innermost.
  for (auto it = scopes.rbegin(); it != scopes.rend() && !table; ++it) table = it->collecting;
  if (!table) return own;
  // Two different assets of one name (a clip made by a script, say) each keep
  // their own object in the copy.
  std::string name = own;
  // If another live asset is held as "clip", this tries "clip#2", then "clip#3", until a name is
  // free or already stands for this asset. Noting the same asset again therefore gives the same
  // name.
  for (int n = 2;; ++n) {
    auto held = table->Find(name, type);
    if (!held || held == asset) break;
    name = own + "#" + std::to_string(n);
  }
  table->Add(name, type, asset);
  return name;
}

std::vector<SceneAssetName> SceneAssetNames(const nlohmann::json& tree) {
  std::vector<SceneAssetName> out;
  std::vector<const nlohmann::json*> todo;
  if (tree.is_object() && tree.contains("objects") && tree["objects"].is_array()) {
    const auto& roots = tree["objects"];
    // Pushed in reverse because the stack pops from the back. With children pushed the same way,
    // names come out in file order, a parent's before its children's.
    for (auto o = roots.rbegin(); o != roots.rend(); ++o) todo.push_back(&*o);
  } else {
    todo.push_back(&tree);
  }
  // Iterative: trees may nest up to the scene depth limit.
  while (!todo.empty()) {
    const nlohmann::json& o = *todo.back();
    todo.pop_back();
    if (!o.is_object()) continue;
    const std::string objName = o.contains("name") && o["name"].is_string() ? o["name"].get<std::string>() : "";
    auto cs = o.find("components");
    if (cs != o.end() && cs->is_array()) {
      for (const auto& c : *cs) {
        if (!c.is_object() || !c.contains("type") || !c["type"].is_string()) continue;
        const ComponentType* ct = ComponentRegistry::Find(c["type"].get<std::string>());
        auto fs = c.find("fields");
        if (!ct || fs == c.end() || !fs->is_object()) continue;
        for (const FieldInfo& f : ct->fields) {
          if (!f.assetType) continue;
          auto v = fs->find(f.name);
          if (v == fs->end()) continue;
          std::vector<std::string> names;
          CollectNames(*v, names);
          for (auto& n : names)
            out.push_back({std::move(n), f.assetType, "object '" + objName + "', " + ct->name + "." + f.name});
        }
      }
    }
    auto ch = o.find("children");
    if (ch != o.end() && ch->is_array())
      for (auto k = ch->rbegin(); k != ch->rend(); ++k) todo.push_back(&*k);
  }
  return out;
}

}  // namespace engine
