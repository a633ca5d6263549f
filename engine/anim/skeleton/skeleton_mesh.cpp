/*
 * Flattens a posed skeleton into one vertex and triangle list, going through the slots in drawing
 * order so that later slots come later in the list. Without an atlas the output stays empty.
 */
#include "engine/anim/skeleton/skeleton_mesh.h"

#include <algorithm>

namespace engine::anim {

namespace {
Color Mul(Color a, Color b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }
}  // namespace

void BuildSkeletonMesh(const Skeleton& skeleton, const SpriteAtlas* atlas, Color tint, SkeletonMesh& out,
                       std::vector<std::string>* missing) {
  out.Clear();
  if (!atlas) return;
  const Color base = Mul(tint, skeleton.color);
  for (int slotIndex : skeleton.drawOrder()) {
    const Slot& slot = skeleton.slots()[static_cast<std::size_t>(slotIndex)];
    const Attachment* a = slot.attachment;
    if (!a) continue;
    std::shared_ptr<Sprite> region = atlas->GetSprite(a->path);
    if (!region || !region->texture()) {
      // The search keeps `missing` free of duplicates, including names the caller left in it from
      // earlier calls.
      if (missing && std::find(missing->begin(), missing->end(), a->path) == missing->end())
        missing->push_back(a->path);
      continue;
    }
    // The mesh carries a single texture, taken from the first region drawn, while each region's
    // uvs are divided by its own texture's size.
    if (!out.texture) out.texture = region->texture();
    const Texture2D& tex = *region->texture();
    const float tw = static_cast<float>(std::max(1, tex.width())), th = static_cast<float>(std::max(1, tex.height()));
    const Rect r = region->rect();
    const Bone& bone = skeleton.bones()[static_cast<std::size_t>(slot.bone)];
    const Color c = Mul(Mul(base, slot.color), a->color);
    // Attachment indices count from 0, so they are shifted past the vertices already written:
    // after one quad `first` is 4 and index 2 becomes 6.
    const int first = static_cast<int>(out.positions.size());
    auto put = [&](float x, float y, float u, float v) {
      Vector2 w = bone.LocalToWorld({x, y});
      out.positions.push_back({w.x, w.y, 0});
      // Maps region uvs to texture uvs: with r.x 64, r.width 32 and a 256 wide texture, u 0.5
      // gives (64 + 16) / 256 = 0.3125.
      out.uvs.push_back({(r.x + u * r.width) / tw, (r.y + v * r.height) / th});
      out.colors.push_back(c);
    };
    if (a->type == AttachmentType::Region) {
      float xy[8];
      a->RegionCorners(xy);
      const float us[4] = {0, 1, 1, 0}, vs[4] = {0, 0, 1, 1};
      for (int k = 0; k < 4; ++k) put(xy[2 * k], xy[2 * k + 1], us[k], vs[k]);
      // The same winding as the renderer's sprite quads.
      for (int k : {0, 1, 2, 0, 2, 3}) out.triangles.push_back(first + k);
    } else {
      // Positions and uvs are read with the same k, so `uvs` must be at least as long as
      // `vertices`.
      for (std::size_t k = 0; k + 1 < a->vertices.size(); k += 2)
        put(a->vertices[k], a->vertices[k + 1], a->uvs[k], a->uvs[k + 1]);
      for (int t : a->triangles) out.triangles.push_back(first + t);
    }
  }
}

}  // namespace engine::anim
