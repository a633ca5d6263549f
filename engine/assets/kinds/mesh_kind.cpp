// Meshes: JSON with flat vertex, triangle and uv lists.
#include <nlohmann/json.hpp>

#include "engine/assets/asset_kind.h"
#include "engine/assets/bundle_assets.h"

namespace engine::asset_kinds {

extern const AssetKindInfo kMesh{
    .kind = AssetKind::Mesh,
    .name = "Mesh",
    .type = &TypeOf<Mesh>,
    .decode = [](std::string_view payload, const std::string&, AssetDecodeContext&,
                 std::string&) -> std::shared_ptr<Object> {
      // Bad JSON, or a list holding the wrong type, throws; AssetBundle::Materialize turns that
      // into a logged failure. An absent list is simply empty.
      auto j = nlohmann::json::parse(payload);
      auto m = std::make_shared<Mesh>();
      auto v = j.value("vertices", std::vector<float>());
      // A trailing partial vertex is dropped: 7 floats give two vertices and the last number is
      // ignored.
      for (std::size_t i = 0; i + 2 < v.size(); i += 3) m->vertices.push_back(Vector3{v[i], v[i + 1], v[i + 2]});
      m->triangles = j.value("triangles", std::vector<int>());
      auto uv = j.value("uv", std::vector<float>());
      // Pairs by the same rule: 5 floats give two uvs.
      for (std::size_t i = 0; i + 1 < uv.size(); i += 2) m->uv.push_back(Vector2{uv[i], uv[i + 1]});
      return m;
    },
    .packType = "Mesh",
    .tableCode = 6,
};

}  // namespace engine::asset_kinds
