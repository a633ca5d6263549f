// Renderer components: each hands the frame draw items for the cameras that see
// its object. Sorting layers order transparent items before their order in
// layer; see docs/rendering.md for the full sort.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/assets.h"
#include "engine/core/component.h"
#include "engine/core/enum_names.h"
#include "engine/core/math.h"
#include "engine/render/mesh.h"

namespace engine::render {

class Material;
class DrawList;
class Camera;

// Sorting layers by name and id; "Default" (id 0) always exists. A layer's value
// (its place in the list) orders draws; ids stay fixed as layers are added.
class SortingLayer {
 public:
  struct Layer {
    std::string name;
    int id;
  };
  static const std::vector<Layer>& layers();
  // Sets the whole list (names in drawing order); "Default" is kept and, when not
  // named, stays first. Existing names keep their ids.
  static void SetLayers(const std::vector<std::string>& names);
  static int NameToID(const std::string& name);  // 0 ("Default") when unknown
  static std::string IDToName(int id);           // "" when unknown
  static int GetLayerValueFromID(int id);         // 0 when unknown
  static int GetLayerValueFromName(const std::string& name);
  static bool IsValid(int id);
};

class Renderer : public Component {
 public:
  Renderer();
  ~Renderer() override;
  VDX_OBJECT_TYPE(Renderer, Component)
  unsigned FrameHooks() const override { return 0; }

  int sortingLayerID = 0;
  int sortingOrder = 0;
  std::string sortingLayerName() const { return SortingLayer::IDToName(sortingLayerID); }
  void set_sortingLayerName(const std::string& n) { sortingLayerID = SortingLayer::NameToID(n); }

  // The material shared with other renderers (null: the renderer's default).
  std::shared_ptr<Material> sharedMaterial;
  // This renderer's own material: the first call copies the shared one, so
  // changes touch this renderer only.
  Material* material();
  void set_material(std::shared_ptr<Material> m) { sharedMaterial = std::move(m); ownsInstance_ = true; }
  bool isVisible = true;  // drawn by some camera in the last frame

  virtual Bounds bounds() const { return {}; }
  // Adds this renderer's draw items; `distance` is its depth in front of the camera.
  virtual void Collect(DrawList& list, const Camera& camera, float distance) = 0;

  // Every live renderer, in no fixed order (removal swaps the last one in, so
  // destroying many renderers stays linear).
  static const std::vector<Renderer*>& RegistryInternal();

 protected:
  virtual std::shared_ptr<Material> DefaultMaterial() const = 0;
  Material* EffectiveMaterial();
  void OnDestroyNow() override;

 private:
  void Unregister();
  bool ownsInstance_ = false;
  std::size_t registryIndex_ = static_cast<std::size_t>(-1);
};

enum class SpriteDrawMode : int { Simple = 0, Sliced = 1 };
constexpr auto EnumNames(SpriteDrawMode) {
  using enum SpriteDrawMode;
  return MakeEnumNames<SpriteDrawMode>({{"Simple", Simple}, {"Sliced", Sliced}});
}

class SpriteRenderer : public Renderer {
 public:
  VDX_OBJECT_TYPE(SpriteRenderer, Renderer)
  std::shared_ptr<Sprite> sprite;
  Color color = Color::white();
  bool flipX = false;
  bool flipY = false;
  SpriteDrawMode drawMode = SpriteDrawMode::Simple;
  // Size in world units when sliced (the sprite's own size when simple).
  Vector2 size() const;
  void set_size(Vector2 s) { size_ = s; hasSize_ = true; }

  Bounds bounds() const override;
  void Collect(DrawList& list, const Camera& camera, float distance) override;
  static std::shared_ptr<Material> SpriteDefaultMaterial();

 protected:
  std::shared_ptr<Material> DefaultMaterial() const override { return SpriteDefaultMaterial(); }

 private:
  Vector2 size_{1, 1};
  bool hasSize_ = false;
};

class MeshFilter : public Component {
 public:
  VDX_OBJECT_TYPE(MeshFilter, Component)
  unsigned FrameHooks() const override { return 0; }
  std::shared_ptr<Mesh> sharedMesh;
  // This filter's mesh (created empty on first use).
  Mesh* mesh() {
    if (!sharedMesh) sharedMesh = std::make_shared<Mesh>();
    return sharedMesh.get();
  }
  void set_mesh(std::shared_ptr<Mesh> m) { sharedMesh = std::move(m); }
};

class MeshRenderer : public Renderer {
 public:
  VDX_OBJECT_TYPE(MeshRenderer, Renderer)
  Bounds bounds() const override;
  void Collect(DrawList& list, const Camera& camera, float distance) override;

 protected:
  std::shared_ptr<Material> DefaultMaterial() const override;
};

}  // namespace engine::render
