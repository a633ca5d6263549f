// Images: a sprite (or a plain colour) drawn in the rectangle.
//   Simple   the sprite stretched over the rectangle (preserveAspect: fitted)
//   Sliced   nine-slice: the sprite's border keeps its size, the middle stretches
//   Tiled    the middle repeats at the sprite's size, the border as in Sliced
//   Filled   a part of the sprite by fillAmount: horizontal or vertical from
//            an edge, or radial (90, 180, 360 degrees) about a corner, an edge
//            middle or the centre
// Sprites cut from one atlas share its texture, so their images batch into
// one draw call. Sizes in the sprite's pixels count as sprite.pixelsPerUnit /
// canvas.referencePixelsPerUnit canvas units per pixel, times
// pixelsPerUnitMultiplier.
#pragma once
#include <memory>

#include "engine/assets/assets.h"
#include "engine/core/enum_names.h"
#include "engine/ui/layout_element.h"
#include "engine/ui/maskable_graphic.h"

namespace engine::ui {

class Image : public MaskableGraphic, public ILayoutElement, public ICanvasRaycastFilter {
 public:
  enum class Type : int { Simple = 0, Sliced = 1, Tiled = 2, Filled = 3 };
  friend constexpr auto EnumNames(Type) {
    using enum Type;
    return MakeEnumNames<Type>({{"Simple", Simple}, {"Sliced", Sliced}, {"Tiled", Tiled}, {"Filled", Filled}});
  }
  enum class FillMethod : int { Horizontal = 0, Vertical = 1, Radial90 = 2, Radial180 = 3, Radial360 = 4 };
  friend constexpr auto EnumNames(FillMethod) {
    using enum FillMethod;
    return MakeEnumNames<FillMethod>({{"Horizontal", Horizontal}, {"Vertical", Vertical}, {"Radial90", Radial90},
                                      {"Radial180", Radial180}, {"Radial360", Radial360}});
  }
  // fillOrigin values: Horizontal Left 0 / Right 1; Vertical Bottom 0 / Top 1;
  // Radial90 corners BottomLeft 0, TopLeft 1, TopRight 2, BottomRight 3;
  // Radial180 edges Bottom 0, Left 1, Top 2, Right 3; Radial360 Bottom 0,
  // Right 1, Top 2, Left 3.

  VDX_OBJECT_TYPE(Image, MaskableGraphic)

  const std::shared_ptr<Sprite>& sprite() const { return sprite_; }
  void set_sprite(std::shared_ptr<Sprite> s);
  // Shown instead of `sprite` while set (selection sprite swaps).
  const std::shared_ptr<Sprite>& overrideSprite() const { return override_; }
  void set_overrideSprite(std::shared_ptr<Sprite> s);
  Sprite* activeSprite() const { return override_ ? override_.get() : sprite_.get(); }

  Type type() const { return type_; }
  void set_type(Type t) { Set(type_, t); }
  bool preserveAspect() const { return preserveAspect_; }
  void set_preserveAspect(bool v) { Set(preserveAspect_, v); }
  bool fillCenter() const { return fillCenter_; }
  void set_fillCenter(bool v) { Set(fillCenter_, v); }
  FillMethod fillMethod() const { return fillMethod_; }
  void set_fillMethod(FillMethod m) { Set(fillMethod_, m); }
  float fillAmount() const { return fillAmount_; }
  void set_fillAmount(float v);
  bool fillClockwise() const { return fillClockwise_; }
  void set_fillClockwise(bool v) { Set(fillClockwise_, v); }
  int fillOrigin() const { return fillOrigin_; }
  void set_fillOrigin(int v) { Set(fillOrigin_, v); }
  float pixelsPerUnitMultiplier() const { return ppuMultiplier_; }
  void set_pixelsPerUnitMultiplier(float v);
  // Raycasts hit only where the sprite's alpha reaches this (0: everywhere).
  float alphaHitTestMinimumThreshold = 0;

  // Canvas units per sprite pixel, inverted: sprite ppu / canvas reference ppu.
  float pixelsPerUnit() const;
  bool hasBorder() const;

  std::shared_ptr<Object> mainTexture() const override;
  void OnPopulateMesh(VertexHelper& vh) override;
  void SetNativeSize() override;

  // ILayoutElement: the sprite's size (its border for sliced and tiled).
  void CalculateLayoutInputHorizontal() override {}
  void CalculateLayoutInputVertical() override {}
  float minWidth() const override { return 0; }
  float preferredWidth() const override;
  float flexibleWidth() const override { return -1; }
  float minHeight() const override { return 0; }
  float preferredHeight() const override;
  float flexibleHeight() const override { return -1; }
  int layoutPriority() const override { return 0; }

  bool IsRaycastLocationValid(Vector2 screenPoint, render::Camera* eventCamera) const override;

 private:
  template <class T>
  void Set(T& field, T v) {
    if (field == v) return;
    field = v;
    SetVerticesDirty();
  }
  void GenerateSimple(VertexHelper& vh, bool preserveAspect) const;
  void GenerateSliced(VertexHelper& vh) const;
  void GenerateTiled(VertexHelper& vh) const;
  void GenerateFilled(VertexHelper& vh) const;
  // The drawing rectangle (the rect, fitted to the sprite when preserving aspect).
  Rect DrawingRect(bool preserveAspect) const;
  // The sprite's rectangle in UV space (0..1 of its texture).
  Rect SpriteUV() const;

  std::shared_ptr<Sprite> sprite_, override_;
  Type type_ = Type::Simple;
  bool preserveAspect_ = false;
  bool fillCenter_ = true;
  FillMethod fillMethod_ = FillMethod::Radial360;
  float fillAmount_ = 1;
  bool fillClockwise_ = true;
  int fillOrigin_ = 0;
  float ppuMultiplier_ = 1;
};

// A texture (or a part of it, uvRect) drawn over the rectangle.
class RawImage : public MaskableGraphic {
 public:
  VDX_OBJECT_TYPE(RawImage, MaskableGraphic)
  const std::shared_ptr<Object>& texture() const { return texture_; }
  void set_texture(std::shared_ptr<Object> t);
  Rect uvRect() const { return uvRect_; }
  void set_uvRect(Rect r);
  std::shared_ptr<Object> mainTexture() const override;
  void OnPopulateMesh(VertexHelper& vh) override;
  void SetNativeSize() override;

 private:
  std::shared_ptr<Object> texture_;
  Rect uvRect_{0, 0, 1, 1};
};

}  // namespace engine::ui
