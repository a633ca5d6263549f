// Skeletons: the skeleton JSON (bones, slots, skins, attachments, events,
// animations), realized by the animation layer. See docs/animation.md.
#include "engine/assets/asset_kind.h"
#include "engine/assets/skeleton_asset.h"

namespace engine::asset_kinds {

extern const AssetKindInfo kSkeleton{
    .kind = AssetKind::Skeleton,
    .name = "Skeleton",
    .type = &TypeOf<SkeletonAsset>,
    .decode = [](std::string_view payload, const std::string& assetName, AssetDecodeContext& context,
                 std::string& error) -> std::shared_ptr<Object> {
      if (SkeletonAsset::Realizer realize = SkeletonAsset::realizer())
        return realize(std::string(payload), assetName, context, error);
      auto s = std::make_shared<SkeletonAsset>();
      s->SetJson(std::string(payload));
      return s;
    },
    .packType = "Skeleton",
};

}  // namespace engine::asset_kinds
