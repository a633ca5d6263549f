// The skeleton's drawn geometry: every slot with an attachment, in drawing
// order, as triangles in skeleton space with texture coordinates of the atlas
// and the colour skeleton x slot x attachment. Shared by the world-space
// skeleton and the UI skeleton, which hand it to their own mesh.
#pragma once
#include <string>
#include <vector>

#include "engine/anim/skeleton/skeleton.h"

namespace engine::anim {

struct SkeletonMesh {
  std::vector<Vector3> positions;
  std::vector<Vector2> uvs;
  std::vector<Color> colors;
  std::vector<int> triangles;
  // The texture the regions are cut from (the atlas's); null when nothing is drawn.
  std::shared_ptr<Texture2D> texture;
  void Clear() {
    positions.clear();
    uvs.clear();
    colors.clear();
    triangles.clear();
    texture.reset();
  }
};

// Fills `out` (cleared first). `tint` multiplies every colour. Attachments whose
// region the atlas lacks are skipped; their names go to `missing` when given.
void BuildSkeletonMesh(const Skeleton& skeleton, const SpriteAtlas* atlas, Color tint, SkeletonMesh& out,
                       std::vector<std::string>* missing = nullptr);

}  // namespace engine::anim
