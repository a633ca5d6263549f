// What a canvas draws for one graphic: its mesh in the graphic's own space,
// the texture and material, a colour multiplier (colour fades), and the
// clipping a rectangular mask gave it. The canvas batches these.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/render/vertex.h"

namespace engine::render {
class Material;
}

namespace engine::ui {

class CanvasRenderer {
 public:
  std::vector<render::Vertex> vertices;
  std::vector<std::uint32_t> indices;
  std::shared_ptr<Object> texture;           // drawn as _MainTex
  std::shared_ptr<render::Material> material;

  // Multiplies the vertex colours when drawn (fades, canvas groups' alpha).
  Color color() const { return color_; }
  void SetColor(Color c) { color_ = c; }
  float GetAlpha() const { return color_.a; }
  void SetAlpha(float a) { color_.a = a; }
  float GetInheritedAlpha() const { return inheritedAlpha_; }

  // Skips the graphic entirely (culled by a rectangular mask).
  bool cull = false;
  // Fully transparent meshes draw nothing when set.
  bool cullTransparentMesh = false;
  // Clipping rectangle in the canvas's space, set by a rectangular mask.
  bool hasRectClipping() const { return hasClip_; }
  Rect clipRect() const { return clipRect_; }
  void EnableRectClipping(Rect r) { hasClip_ = true; clipRect_ = r; }
  void DisableRectClipping() { hasClip_ = false; }

  // Stencil depth of the masks above the graphic (0: none).
  int stencilDepth = 0;
  // The order the graphic was drawn in within its canvas (-1: not drawn).
  int absoluteDepth = -1;

  void Clear() {
    vertices.clear();
    indices.clear();
    MarkMeshChanged();
  }
  void MarkMeshChanged() { ++meshVersion_; }
  std::uint32_t meshVersion() const { return meshVersion_; }
  void SetInheritedAlphaInternal(float a) { inheritedAlpha_ = a; }

 private:
  Color color_ = Color::white();
  float inheritedAlpha_ = 1;
  bool hasClip_ = false;
  Rect clipRect_{};
  std::uint32_t meshVersion_ = 0;
};

}  // namespace engine::ui
