// 2D textures: a PNG image.
#include "engine/assets/asset_kind.h"

namespace engine::asset_kinds {

extern const AssetKindInfo kTexture{
    .kind = AssetKind::Texture,
    .name = "Texture",
    .type = &TypeOf<Texture2D>,
    .decode = [](std::string_view payload, const std::string&, AssetDecodeContext&,
                 std::string& error) -> std::shared_ptr<Object> {
      auto tex = std::make_shared<Texture2D>();
      // On failure LoadImage leaves the reason in error, which the caller logs. The name is not
      // set here: AssetBundle::Materialize names what a decoder returns after its entry.
      if (!tex->LoadImage(reinterpret_cast<const std::uint8_t*>(payload.data()), payload.size(), &error))
        return nullptr;
      return tex;
    },
    .builtinEndings = {".png"},
    .builtinType = AssetType::Texture2D,
    .builtinRank = 1,
    .packType = "Texture2D",
    .tableCode = 7,
};

}  // namespace engine::asset_kinds
