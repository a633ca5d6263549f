// Sprite atlases: JSON naming a texture of the same source and its sprites
// ({"texture": "t", "sprites": {"name": [x,y,w,h] or {"rect": [...], "pivot": [...]}}}).
#include <nlohmann/json.hpp>

#include "engine/assets/asset_kind.h"
#include "engine/assets/bundle_assets.h"
#include "engine/assets/sprite_rects.h"

namespace engine::asset_kinds {
namespace {

std::shared_ptr<Object> DecodeAtlas(std::string_view payload, const std::string&, AssetDecodeContext& context,
                                    std::string& error) {
  auto j = nlohmann::json::parse(payload);
  // The texture comes through the bundle's own LoadAsset, so it is decoded once and shared with
  // other users of that entry. A missing "texture" key throws.
  auto tex = std::dynamic_pointer_cast<Texture2D>(
      context.LoadDependency(j.at("texture").get<std::string>(), TypeOf<Texture2D>()));
  if (!tex) {
    error = "atlas texture not in bundle";
    return nullptr;
  }
  auto atlas = std::make_shared<SpriteAtlas>();
  atlas->SetTexture(tex);
  // Stands in for any sprite whose rect is missing or is not a list of four.
  const Rect whole = WholeRect(*tex);
  const nlohmann::json sprites = j.contains("sprites") ? j.at("sprites") : nlohmann::json::object();
  for (auto it = sprites.begin(); it != sprites.end(); ++it) {
    const std::string& name = it.key();
    const nlohmann::json& v = it.value();
    // A bare array is the rect itself and takes the centre pivot: "a": [0, 0, 16, 16] gives a 16
    // by 16 sprite with pivot (0.5, 0.5). Only the object form can set a pivot.
    nlohmann::json rect = v.is_object() ? v.value("rect", nlohmann::json()) : v;
    Vector2 pivot = v.is_object() ? PivotFrom(v.value("pivot", nlohmann::json())) : Vector2{0.5f, 0.5f};
    auto sp = Sprite::Create(tex, RectFrom(rect, whole), pivot);
    sp->set_name(name);
    atlas->AddSprite(name, sp);
  }
  return atlas;
}

}  // namespace

extern const AssetKindInfo kSpriteAtlas{
    .kind = AssetKind::SpriteAtlas,
    .name = "SpriteAtlas",
    .type = &TypeOf<SpriteAtlas>,
    .decode = &DecodeAtlas,
    .packType = "SpriteAtlas",
    .tableCode = 5,
};

}  // namespace engine::asset_kinds
