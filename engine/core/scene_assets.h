// Assets that scene and template files name in component fields (an
// Animation's clips, an Animator's controller). A field registered with
// `.Asset(TypeOf<T>())` holds an asset's name, or a list of names, in the file.
// Names are resolved the way an asset finds its dependencies: by the source the
// tree came from (its bundle), when the tree is decoded. While the tree is
// built the fields find the objects by name in the table in scope:
//
//   SceneAssetScope scope(tmpl.assets());   // what the decoder resolved
//   Instantiate(*tmpl.tree(), parent);      // the fields' setters call ResolveSceneAsset
//
// Copying a live object keeps the same assets: while it is serialized the
// getters note the object behind every name they write (NoteSceneAsset).
#pragma once
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/core/object.h"
#include "engine/core/object_type.h"

namespace engine {

class SceneAssets {
 public:
  // The first entry of a name and type stays (names are unique per source),
  // unless its asset was destroyed.
  void Add(const std::string& name, const ObjectType* type, std::shared_ptr<Object> asset);
  // The asset of that name whose type is `type` or derives from it; null when none.
  std::shared_ptr<Object> Find(const std::string& name, const ObjectType* type) const;
  bool empty() const { return entries_.empty(); }
  std::size_t size() const { return entries_.size(); }
  std::string source;  // where the tree comes from, for messages ("bundle:asset")

 private:
  struct Entry {
    std::string name;
    const ObjectType* type;
    std::shared_ptr<Object> asset;
  };
  std::vector<Entry> entries_;
};

// Puts a table in scope while it lives (scopes nest; the innermost wins).
// `collect`: serializing getters add the assets they name to it.
class SceneAssetScope {
 public:
  explicit SceneAssetScope(std::shared_ptr<SceneAssets> assets, bool collect = false);
  explicit SceneAssetScope(std::shared_ptr<const SceneAssets> assets);
  ~SceneAssetScope();
  SceneAssetScope(const SceneAssetScope&) = delete;
  SceneAssetScope& operator=(const SceneAssetScope&) = delete;
};

// For a field's setter: the asset of that name and type in the table in scope.
// Null, with the reason in `error`, when there is none.
std::shared_ptr<Object> ResolveSceneAsset(const std::string& name, const ObjectType* type, std::string& error);
template <class T>
std::shared_ptr<T> ResolveSceneAsset(const std::string& name, std::string& error) {
  return std::dynamic_pointer_cast<T>(ResolveSceneAsset(name, TypeOf<T>(), error));
}

// For a field's getter: the name to write for `asset` (its own name, unless a
// different asset of that name was noted already in this copy, then a
// numbered one); the asset is noted in a collecting table in scope.
std::string NoteSceneAsset(const std::shared_ptr<Object>& asset, const ObjectType* type);

// The asset names a tree's components give in their asset fields, with the
// type each must have and where it is ("object 'Card', Animation.clips").
struct SceneAssetName {
  std::string name;
  const ObjectType* type = nullptr;
  std::string where;
};
// `tree` is a scene file or a template (a list under "objects", or one object).
std::vector<SceneAssetName> SceneAssetNames(const nlohmann::json& tree);

}  // namespace engine
