// Animator controllers: JSON of parameters, layers, states and transitions
// (docs/animation.md); states name their clips, found in the same source. The
// class and its decoder are engine/anim's (engine/assets/layered_kind.h).
#include "engine/assets/layered_kind.h"

namespace engine::asset_kinds {

extern const AssetKindInfo kAnimatorController{
    .kind = AssetKind::AnimatorController,
    .name = "AnimatorController",
    .type = [] { return LayeredKindType(AssetKind::AnimatorController); },
    .decode = [](std::string_view payload, const std::string& assetName, AssetDecodeContext& context,
                 std::string& error) {
      return LayeredKindDecode(AssetKind::AnimatorController, payload, assetName, context, error);
    },
    .packType = "AnimatorController",
};

}  // namespace engine::asset_kinds
