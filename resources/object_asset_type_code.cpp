/*
 * Translates between engine type descriptors and 16-bit table codes, in both directions. The
 * bundle type is matched by hand before the list of asset kinds is consulted; the other codes come
 * from that list. Input that matches nothing gives 0 in one direction and null in the other.
 */
#include "engine/assets/asset_kind.h"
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
  if (type == nullptr) return 0;
  if (type == AssetBundleType()) return AssetBundle;
  // A kind whose tableCode is 0 is passed over, because 0 is already the answer for "no code". If
  // two kinds shared a type, the first listed one with a nonzero code would win.
  for (const engine::AssetKindInfo* kind : engine::AllAssetKinds())
    if (kind->tableCode != 0 && kind->type() == type) return kind->tableCode;
  return 0;
}

const engine::ObjectType* ObjectAssetTypeCode::ToType(int code) {
  if (code == AssetBundle) return AssetBundleType();
  const engine::AssetKindInfo* kind = engine::FindAssetKindByTableCode(code);
  return kind ? kind->type() : nullptr;
}

}  // namespace VDX
