// Draws a particle system's particles as quads facing the camera (and their
// trails as ribbons) with a material, in one draw item each. The same
// geometry is available to other drawers, such as a UI graphic that shows the
// particles inside a canvas: BakeMesh / BakeTrailsMesh.
#pragma once
#include <memory>
#include <vector>

#include "engine/particles/particle_system.h"
#include "engine/render/renderers.h"

namespace engine::render {
class Camera;
}

namespace engine::particles {

// Quads of four vertices (bottom-left, bottom-right, top-right, top-left) and
// their two triangles each.
struct ParticleMesh {
  std::vector<Vector3> positions;
  std::vector<Vector2> uvs;
  std::vector<Color> colors;
  std::vector<int> triangles;
  int quadCount() const { return static_cast<int>(positions.size() / 4); }
  void Clear() {
    positions.clear();
    uvs.clear();
    colors.clear();
    triangles.clear();
  }
};

class ParticleSystemRenderer : public render::Renderer {
 public:
  VDX_OBJECT_TYPE(ParticleSystemRenderer, render::Renderer)
  // The trails' material (null: the particles' one).
  std::shared_ptr<render::Material> trailMaterial;

  // The particles of the system on this object as camera-facing quads (null
  // camera: facing a camera that looks along +z). With `useTransform` the
  // vertices are in world space; without, in the system's simulation space.
  void BakeMesh(ParticleMesh& out, const render::Camera* camera, bool useTransform = true) const;
  void BakeTrailsMesh(ParticleMesh& out, const render::Camera* camera, bool useTransform = true) const;

  render::Bounds bounds() const override;
  void Collect(render::DrawList& list, const render::Camera& camera, float distance) override;

 protected:
  std::shared_ptr<render::Material> DefaultMaterial() const override;

 private:
  ParticleMesh scratch_;
};

}  // namespace engine::particles
