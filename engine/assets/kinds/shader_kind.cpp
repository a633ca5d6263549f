// Shaders: text in the shader format (docs/rendering.md). With the renderer
// linked, a load gives its parsed shader, findable by name; malformed text is
// refused naming the shader and the line.
#include "engine/assets/asset_kind.h"
#include "engine/assets/bundle_assets.h"

namespace engine::asset_kinds {

extern const AssetKindInfo kShader{
    .kind = AssetKind::Shader,
    .name = "Shader",
    .type = &TypeOf<Shader>,
    .decode = [](std::string_view payload, const std::string& assetName, AssetDecodeContext&,
                 std::string& error) -> std::shared_ptr<Object> {
      if (Shader::Realizer realize = Shader::realizer()) return realize(std::string(payload), assetName, error);
      auto s = std::make_shared<Shader>();
      s->SetSource(std::string(payload));
      return s;
    },
    .builtinEndings = {".shader"},
    .builtinType = AssetType::Shader,
    .builtinRank = 1,
    .packType = "Shader",
};

}  // namespace engine::asset_kinds
