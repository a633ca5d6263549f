// Text and data assets: the payload exactly as stored.
#include "engine/assets/asset_kind.h"

namespace engine::asset_kinds {

extern const AssetKindInfo kText{
    .kind = AssetKind::Text,
    .name = "Text",
    .type = &TypeOf<TextAsset>,
    .decode = [](std::string_view payload, const std::string& name, AssetDecodeContext&,
                 std::string&) -> std::shared_ptr<Object> {
      // The payload is a view of bytes held elsewhere, so the asset takes its own copy. Nothing is
      // parsed or checked: an empty payload or one with zero bytes still gives an asset.
      return std::make_shared<TextAsset>(std::vector<std::uint8_t>(payload.begin(), payload.end()), name);
    },
    .builtinEndings = {"*"},
    .builtinType = AssetType::TextAsset,
    .builtinRank = 2,
    .packType = "TextAsset",
    .tableCode = 8,
    .packEncrypts = true,
};

}  // namespace engine::asset_kinds
