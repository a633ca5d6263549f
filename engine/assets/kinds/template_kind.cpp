// Object templates: the template JSON of one object tree.
#include "engine/assets/asset_kind.h"
#include "engine/core/scene.h"

namespace engine::asset_kinds {

extern const AssetKindInfo kTemplate{
    .kind = AssetKind::Template,
    .name = "Template",
    .type = &TypeOf<GameObjectTemplate>,
    .decode = [](std::string_view payload, const std::string& name, AssetDecodeContext& context,
                 std::string&) -> std::shared_ptr<Object> {
      auto tree = Template::Parse(std::string(payload), context.Origin(name));  // logs its own errors
      if (!tree) return nullptr;
      return std::make_shared<GameObjectTemplate>(tree, name);
    },
    .builtinEndings = {".prefab.json"},
    .builtinType = AssetType::Template,
    .builtinRank = 0,
    .packType = "GameObject",
    .tableCode = 1,
};

}  // namespace engine::asset_kinds
