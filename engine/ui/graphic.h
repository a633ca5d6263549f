// The base of everything a canvas draws. A graphic keeps a colour, a material
// and a mesh built on demand: changing what it shows marks its vertices (or
// material, or layout) dirty and registers it with the rebuild scheduler;
// before drawing, the scheduler rebuilds it once: OnPopulateMesh fills a
// VertexHelper, every enabled mesh modifier on the object (BaseMeshEffect)
// rewrites it, and the result goes to the graphic's canvas renderer.
#pragma once
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/component_registry.h"
#include "engine/core/math.h"
#include "engine/render/material.h"
#include "engine/ui/canvas_renderer.h"
#include "engine/ui/canvas_update_registry.h"
#include "engine/ui/ui_behaviour.h"
#include "engine/ui/vertex_helper.h"

namespace engine::render {
class Camera;
}

namespace engine::ui {

class Canvas;

// Components that can refuse a raycast at a point (masks, canvas groups).
class ICanvasRaycastFilter {
 public:
  virtual ~ICanvasRaycastFilter() = default;
  virtual bool IsRaycastLocationValid(Vector2 screenPoint, render::Camera* eventCamera) const = 0;
};

// Components that replace the material a graphic draws with (masks).
class IMaterialModifier {
 public:
  virtual ~IMaterialModifier() = default;
  virtual std::shared_ptr<render::Material> GetModifiedMaterial(std::shared_ptr<render::Material> baseMaterial) = 0;
};

class Graphic : public UIBehaviour, public ICanvasElement {
 public:
  Graphic();
  ~Graphic() override;
  VDX_OBJECT_TYPE(Graphic, UIBehaviour)
  unsigned FrameHooks() const override { return 0; }

  Color color() const { return color_; }
  void set_color(Color c);
  bool raycastTarget = true;
  // Grows (negative) or shrinks the raycast area: left, bottom, right, top.
  Vector4 raycastPadding() const { return raycastPadding_; }
  void set_raycastPadding(Vector4 v);

  // The material set on the graphic, or the default one.
  std::shared_ptr<render::Material> material() const { return material_ ? material_ : defaultMaterial(); }
  void set_material(std::shared_ptr<render::Material> m);
  virtual std::shared_ptr<render::Material> defaultMaterial() const;
  // The material after the object's material modifiers (masks) had their say.
  virtual std::shared_ptr<render::Material> materialForRendering() const;
  // The texture drawn as _MainTex (white by default).
  virtual std::shared_ptr<Object> mainTexture() const;
  static std::shared_ptr<Texture2D> WhiteTexture();
  static std::shared_ptr<render::Material> DefaultUIMaterial();

  // Place in its canvas's drawing order (-1 when not drawn).
  int depth() const { return canvasRenderer_.absoluteDepth; }
  // The nearest enabled canvas at or above the object.
  Canvas* canvas() const;
  CanvasRenderer& canvasRenderer() { return canvasRenderer_; }
  const CanvasRenderer& canvasRenderer() const { return canvasRenderer_; }

  virtual void SetAllDirty();
  virtual void SetLayoutDirty();
  virtual void SetVerticesDirty();
  virtual void SetMaterialDirty();
  bool verticesDirty() const { return vertsDirty_; }
  bool materialDirty() const { return materialDirty_; }
  void RegisterDirtyLayoutCallback(std::function<void()> fn) { layoutCallbacks_.push_back(std::move(fn)); }
  void RegisterDirtyVerticesCallback(std::function<void()> fn) { vertsCallbacks_.push_back(std::move(fn)); }
  void RegisterDirtyMaterialCallback(std::function<void()> fn) { materialCallbacks_.push_back(std::move(fn)); }

  // ICanvasElement
  void Rebuild(CanvasUpdate update) override;
  Transform* elementTransform() const override { return transform(); }
  Object* elementObject() const override { return const_cast<Graphic*>(this); }
  bool IsDestroyed() const override { return Object::IsDestroyed(); }
  void LayoutComplete() override {}
  void GraphicUpdateComplete() override {}

  // Rebuilds the mesh now, as the scheduler would.
  virtual void UpdateGeometry();
  virtual void UpdateMaterial();
  // Fills the mesh; the base draws the rectangle in the graphic's colour.
  virtual void OnPopulateMesh(VertexHelper& vh);

  // The rectangle, snapped to whole pixels on a pixel-perfect screen canvas.
  Rect GetPixelAdjustedRect() const;
  Vector2 PixelAdjustPoint(Vector2 point) const;
  // Whether the point hits this graphic, after the raycast filters above it.
  virtual bool Raycast(Vector2 screenPoint, render::Camera* eventCamera) const;
  // Resizes the rectangle to the natural size of what it shows (images).
  virtual void SetNativeSize() {}

  // Fades the canvas renderer's colour multiplier towards `target` over
  // `duration` seconds (0: at once).
  void CrossFadeColor(Color target, float duration, bool ignoreTimeScale, bool useAlpha, bool useRGB = true);
  void CrossFadeAlpha(float alpha, float duration, bool ignoreTimeScale);

  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  void OnRectTransformDimensionsChange() override;
  void OnTransformParentChanged() override;
  void OnCanvasHierarchyChanged() override;
  void OnDidApplyAnimationProperties() override { SetAllDirty(); }
  // The canvas it was registered with is going away.
  void CanvasGoneInternal(Canvas* c);

 protected:
  // Mesh effects and the canvas renderer: applied after OnPopulateMesh.
  void ApplyMeshModifiers(VertexHelper& vh);
  void CacheCanvas();
  std::shared_ptr<render::Material> material_;
  Color color_ = Color::white();

 private:
  CanvasRenderer canvasRenderer_;
  mutable Ref<Canvas> canvas_;
  Canvas* registeredWith_ = nullptr;
  Vector4 raycastPadding_{};
  bool vertsDirty_ = false, materialDirty_ = false;
  std::vector<std::function<void()>> layoutCallbacks_, vertsCallbacks_, materialCallbacks_;
};

// The fields every graphic type carries in scene files: colour, raycast target.
template <class T>
void AddGraphicFields(ComponentRegistry::Builder<T>& r) {
  r.Field("color", [](const T& g) { return nlohmann::json(g.color()); },
          [](T& g, const nlohmann::json& j) { g.set_color(j.get<Color>()); })
      .Field("raycastTarget", [](const T& g) { return nlohmann::json(g.raycastTarget); },
             [](T& g, const nlohmann::json& j) { g.raycastTarget = j.get<bool>(); });
}

// The graphics of each canvas, for raycasting and drawing.
class GraphicRegistry {
 public:
  static void RegisterGraphicForCanvas(Canvas* c, Graphic* g);
  static void UnregisterGraphicForCanvas(Canvas* c, Graphic* g);
  static const std::vector<Graphic*>& GetGraphicsForCanvas(Canvas* c);
};

}  // namespace engine::ui
