// Materials: JSON with the shader's name and the properties,
// {"shader": "Game/Tint", "properties": {"_Tint": [1, 0, 0, 1], "_Amount": 0.5}}.
#include <nlohmann/json.hpp>

#include "engine/assets/asset_kind.h"
#include "engine/assets/bundle_assets.h"

namespace engine::asset_kinds {

extern const AssetKindInfo kMaterial{
    .kind = AssetKind::Material,
    .name = "Material",
    .type = &TypeOf<Material>,
    .decode = [](std::string_view payload, const std::string& assetName, AssetDecodeContext&,
                 std::string& error) -> std::shared_ptr<Object> {
      // Malformed JSON throws here; AssetBundle::Materialize catches it and logs the exception's
      // text.
      auto j = nlohmann::json::parse(payload);
      // Checked first because value() throws on anything but an object, with a message that says
      // less.
      if (!j.is_object()) {
        error = "a material is a JSON object";
        return nullptr;
      }
      std::string shader = j.value("shader", std::string());
      nlohmann::json props = j.value("properties", nlohmann::json::object());
      // An installed realizer has the last word: its null answer is returned as a refusal, not
      // replaced by the stored data below.
      if (Material::Realizer realize = Material::realizer()) return realize(shader, props, assetName, error);
      auto m = std::make_shared<Material>();
      m->Set(std::move(shader), std::move(props));
      return m;
    },
    .packType = "Material",
};

}  // namespace engine::asset_kinds
