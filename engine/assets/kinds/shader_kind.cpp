// Shaders: their source or description as stored.
#include "engine/assets/asset_kind.h"
#include "engine/assets/bundle_assets.h"

namespace engine::asset_kinds {

extern const AssetKindInfo kShader{
    .kind = AssetKind::Shader,
    .name = "Shader",
    .type = &TypeOf<Shader>,
    .decode = [](std::string_view payload, const std::string&, AssetDecodeContext&,
                 std::string&) -> std::shared_ptr<Object> {
      auto s = std::make_shared<Shader>();
      s->SetSource(std::string(payload));
      return s;
    },
    .packType = "Shader",
};

}  // namespace engine::asset_kinds
