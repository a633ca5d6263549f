// Scenes carried by a bundle: the scene file JSON. Bundles list them as scene
// paths, not among their assets.
#include <nlohmann/json.hpp>

#include "engine/assets/asset_kind.h"
#include "engine/assets/bundle_assets.h"

namespace engine::asset_kinds {

extern const AssetKindInfo kScene{
    .kind = AssetKind::Scene,
    .name = "Scene",
    .type = &TypeOf<SceneAsset>,
    .decode = [](std::string_view payload, const std::string&, AssetDecodeContext&,
                 std::string&) -> std::shared_ptr<Object> {
      auto s = std::make_shared<SceneAsset>();
      s->SetTree(std::make_shared<const nlohmann::json>(nlohmann::json::parse(payload)));
      return s;
    },
    .packType = "Scene",
    .tableCode = 4,
};

}  // namespace engine::asset_kinds
