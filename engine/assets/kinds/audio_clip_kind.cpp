// Sound clips: the encoded audio as stored (WAV headers read for the length).
#include "engine/assets/asset_kind.h"
#include "engine/assets/bundle_assets.h"

namespace engine::asset_kinds {

extern const AssetKindInfo kAudioClip{
    .kind = AssetKind::AudioClip,
    .name = "AudioClip",
    .type = &TypeOf<AudioClip>,
    .decode = [](std::string_view payload, const std::string&, AssetDecodeContext&,
                 std::string&) -> std::shared_ptr<Object> {
      auto clip = std::make_shared<AudioClip>();
      clip->SetData(std::vector<std::uint8_t>(payload.begin(), payload.end()));
      return clip;
    },
    .packType = "AudioClip",
    .tableCode = 2,
};

}  // namespace engine::asset_kinds
