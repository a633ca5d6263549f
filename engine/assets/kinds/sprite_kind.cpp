// Sprites: a PNG (the whole image, pivot at its centre), or JSON naming a
// texture of the same source with an optional rect, pivot and pixelsPerUnit.
#include <cstring>

#include <nlohmann/json.hpp>

#include "engine/assets/asset_kind.h"
#include "engine/assets/sprite_rects.h"

namespace engine::asset_kinds {
namespace {

bool IsPng(std::string_view s) {
  static const char sig[8] = {'\x89', 'P', 'N', 'G', '\r', '\n', '\x1a', '\n'};
  return s.size() >= 8 && std::memcmp(s.data(), sig, 8) == 0;
}

std::shared_ptr<Object> DecodeSprite(std::string_view payload, const std::string& name, AssetDecodeContext& context,
                                     std::string& error) {
  if (IsPng(payload)) {
    auto tex = std::make_shared<Texture2D>();
    if (!tex->LoadImage(reinterpret_cast<const std::uint8_t*>(payload.data()), payload.size(), &error))
      return nullptr;
    tex->set_name(name);
    return Sprite::Create(tex, WholeRect(*tex));
  }
  auto j = nlohmann::json::parse(payload);
  auto tex = std::dynamic_pointer_cast<Texture2D>(
      context.LoadDependency(j.at("texture").get<std::string>(), TypeOf<Texture2D>()));
  if (!tex) {
    error = "sprite texture not in bundle";
    return nullptr;
  }
  return Sprite::Create(tex, RectFrom(j.value("rect", nlohmann::json()), WholeRect(*tex)),
                        PivotFrom(j.value("pivot", nlohmann::json())), j.value("pixelsPerUnit", 100.0f));
}

}  // namespace

extern const AssetKindInfo kSprite{
    .kind = AssetKind::Sprite,
    .name = "Sprite",
    .type = &TypeOf<Sprite>,
    .decode = &DecodeSprite,
    // A built-in sprite is read from the PNG that an untyped load takes as a texture.
    .builtinEndings = {".png"},
    .builtinType = AssetType::Sprite,
    .builtinRank = -1,
    .packType = "Sprite",
    .tableCode = 3,
};

}  // namespace engine::asset_kinds
