// Shadow and outline mesh effects: copies of the graphic's triangles, moved
// by effectDistance and drawn in effectColor under the original (an outline
// is four such copies, one per diagonal).
#pragma once
#include <vector>

#include "engine/ui/mesh_effect.h"

namespace engine::ui {

class Shadow : public BaseMeshEffect {
 public:
  VDX_OBJECT_TYPE(Shadow, BaseMeshEffect)
  Color effectColor() const { return effectColor_; }
  void set_effectColor(Color c);
  Vector2 effectDistance() const { return effectDistance_; }
  void set_effectDistance(Vector2 d);
  // The copy's alpha is multiplied by the graphic's own.
  bool useGraphicAlpha() const { return useGraphicAlpha_; }
  void set_useGraphicAlpha(bool v);

  void ModifyMesh(VertexHelper& vh) override;

 protected:
  // Appends to `out` a copy of `original` moved by (x, y) in `color`.
  void ApplyShadow(const std::vector<UIVertex>& original, std::vector<UIVertex>& out, Color32 color, float x,
                   float y) const;

 private:
  Color effectColor_{0, 0, 0, 0.5f};
  Vector2 effectDistance_{1, -1};
  bool useGraphicAlpha_ = true;
};

class Outline : public Shadow {
 public:
  VDX_OBJECT_TYPE(Outline, Shadow)
  void ModifyMesh(VertexHelper& vh) override;
};

}  // namespace engine::ui
