// Materials: JSON with the shader's name and the properties.
#include <nlohmann/json.hpp>

#include "engine/assets/asset_kind.h"
#include "engine/assets/bundle_assets.h"

namespace engine::asset_kinds {

extern const AssetKindInfo kMaterial{
    .kind = AssetKind::Material,
    .name = "Material",
    .type = &TypeOf<Material>,
    .decode = [](std::string_view payload, const std::string&, AssetDecodeContext&,
                 std::string&) -> std::shared_ptr<Object> {
      auto j = nlohmann::json::parse(payload);
      auto m = std::make_shared<Material>();
      m->Set(j.value("shader", std::string()), j.value("properties", nlohmann::json::object()));
      return m;
    },
    .packType = "Material",
};

}  // namespace engine::asset_kinds
