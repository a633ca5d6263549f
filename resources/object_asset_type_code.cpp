#include "engine/bundle/asset_bundle.h"
#include "engine/assets/bundle_assets.h"
#include "engine/assets/assets.h"
#include "resources/asset_datas.h"

namespace VDX {

const engine::ObjectType* ObjectAssetTypeCode::GameObjectType() { return engine::TypeOf<engine::GameObjectTemplate>(); }
const engine::ObjectType* ObjectAssetTypeCode::AudioClipType() { return engine::TypeOf<engine::AudioClip>(); }
const engine::ObjectType* ObjectAssetTypeCode::SpriteType() { return engine::TypeOf<engine::Sprite>(); }
const engine::ObjectType* ObjectAssetTypeCode::SceneType() { return engine::TypeOf<engine::SceneAsset>(); }
const engine::ObjectType* ObjectAssetTypeCode::SpriteAtlasType() { return engine::TypeOf<engine::SpriteAtlas>(); }
const engine::ObjectType* ObjectAssetTypeCode::MeshType() { return engine::TypeOf<engine::Mesh>(); }
const engine::ObjectType* ObjectAssetTypeCode::Texture2DType() { return engine::TypeOf<engine::Texture2D>(); }
const engine::ObjectType* ObjectAssetTypeCode::TextAssetType() { return engine::TypeOf<engine::TextAsset>(); }
const engine::ObjectType* ObjectAssetTypeCode::AssetBundleType() { return engine::TypeOf<engine::AssetBundle>(); }

std::int16_t ObjectAssetTypeCode::ToCode(const engine::ObjectType* type) {
  for (int code = 1; code <= 9; ++code)
    if (type != nullptr && ToType(code) == type) return static_cast<std::int16_t>(code);
  return 0;
}

const engine::ObjectType* ObjectAssetTypeCode::ToType(int code) {
  switch (code) {
    case GameObject: return GameObjectType();
    case AudioClip: return AudioClipType();
    case Sprite: return SpriteType();
    case Scene: return SceneType();
    case SpriteAtlas: return SpriteAtlasType();
    case Mesh: return MeshType();
    case Texture2D: return Texture2DType();
    case TextAsset: return TextAssetType();
    case AssetBundle: return AssetBundleType();
    default: return nullptr;
  }
}

}  // namespace VDX
