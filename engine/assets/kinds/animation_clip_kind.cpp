// Animation clips: JSON of curves bound to properties by path, a length, a wrap
// mode and timed events (docs/animation.md). The class and its decoder are
// engine/anim's (engine/assets/layered_kind.h).
#include "engine/assets/layered_kind.h"

namespace engine::asset_kinds {

extern const AssetKindInfo kAnimationClip{
    .kind = AssetKind::AnimationClip,
    .name = "AnimationClip",
    .type = [] { return LayeredKindType(AssetKind::AnimationClip); },
    .decode = [](std::string_view payload, const std::string& assetName, AssetDecodeContext& context,
                 std::string& error) { return LayeredKindDecode(AssetKind::AnimationClip, payload, assetName, context, error); },
    .packType = "AnimationClip",
};

}  // namespace engine::asset_kinds
