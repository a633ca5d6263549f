// Particle systems: the particle-system JSON (main settings, emission, shape,
// over-lifetime modules, trails, renderer), realized by the particle layer.
// See docs/animation.md.
#include "engine/assets/asset_kind.h"
#include "engine/assets/skeleton_asset.h"

namespace engine::asset_kinds {

extern const AssetKindInfo kParticleSystem{
    .kind = AssetKind::ParticleSystem,
    .name = "ParticleSystem",
    .type = &TypeOf<ParticleSystemAsset>,
    .decode = [](std::string_view payload, const std::string& assetName, AssetDecodeContext&,
                 std::string& error) -> std::shared_ptr<Object> {
      if (ParticleSystemAsset::Realizer realize = ParticleSystemAsset::realizer())
        return realize(std::string(payload), assetName, error);
      auto p = std::make_shared<ParticleSystemAsset>();
      p->SetJson(std::string(payload));
      return p;
    },
    .packType = "ParticleSystem",
};

}  // namespace engine::asset_kinds
