// Object templates: the template JSON of one object tree. Assets its fields
// name (an Animation's clips) come from the same bundle, like a sprite's texture.
#include "engine/assets/asset_kind.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/core/scene_assets.h"

namespace engine {

std::shared_ptr<const SceneAssets> ResolveSceneAssets(const nlohmann::json& tree, AssetDecodeContext& context,
                                                      const std::string& origin) {
  std::vector<SceneAssetName> names = SceneAssetNames(tree);
  if (names.empty()) return nullptr;
  auto table = std::make_shared<SceneAssets>();
  table->source = origin;
  for (const SceneAssetName& n : names) {
    if (table->Find(n.name, n.type)) continue;
    std::shared_ptr<Object> asset = context.LoadDependency(n.name, n.type);
    if (!asset) {
      // A malformed asset has logged its own fault; this says who wanted it.
      Debug::LogError("'" + origin + "': " + n.where + ": " + n.type->name + " '" + n.name +
                      "' cannot be loaded from its bundle (left out)");
      continue;
    }
    table->Add(n.name, n.type, std::move(asset));
  }
  return table;
}

namespace asset_kinds {

extern const AssetKindInfo kTemplate{
    .kind = AssetKind::Template,
    .name = "Template",
    .type = &TypeOf<GameObjectTemplate>,
    .decode = [](std::string_view payload, const std::string& name, AssetDecodeContext& context,
                 std::string&) -> std::shared_ptr<Object> {
      auto tree = Template::Parse(std::string(payload), context.Origin(name));  // logs its own errors
      if (!tree) return nullptr;
      auto t = std::make_shared<GameObjectTemplate>(tree, name);
      t->SetAssets(ResolveSceneAssets(*tree, context, context.Origin(name)));
      return t;
    },
    .builtinEndings = {".prefab.json"},
    .builtinType = AssetType::Template,
    .builtinRank = 0,
    .packType = "GameObject",
    .tableCode = 1,
};

}  // namespace asset_kinds
}  // namespace engine
