// A canvas's drawing, rebuilt every frame from the meshes its graphics keep:
// graphics in hierarchy order, their vertices moved into the canvas's space,
// coloured by their fades and canvas groups, cut by rectangular masks, and
// merged into one draw per run of graphics that share material, texture and
// mask state. Stencil masks (Mask) write the mask graphic into the stencil
// buffer, test it for everything below, and erase it after.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/render/matrix.h"
#include "engine/render/render_system.h"
#include "engine/render/vertex.h"

namespace engine::render {
class Material;
}

namespace engine::ui {

class Canvas;

struct CanvasBatch : render::CustomDraw {
  enum class Stencil { None, Test, Write, Erase };
  struct DrawCall {
    render::Material* material = nullptr;
    Object* texture = nullptr;
    std::uint32_t firstIndex = 0, indexCount = 0;
    Stencil stencil = Stencil::None;
    int stencilRef = 0;
    bool colorWrite = true;
  };
  std::vector<render::Vertex> vertices;  // in the canvas's own space
  std::vector<std::uint32_t> indices;
  std::vector<DrawCall> draws;
  // The materials and textures the draws name, held until the next build.
  std::vector<std::shared_ptr<Object>> keep;
  render::Matrix4x4 localToWorld;  // the canvas's
  bool usesStencil = false;
  int drawCalls = 0;               // of the last draw

  // Fills the batch from the canvas's subtree (nested canvases that override
  // sorting are left to their own batch) and numbers the graphics' depths.
  void Build(Canvas& canvas);
  // Reorders graphics that do not overlap so that those sharing a state
  // draw in one call.
  void Merge();
  // Draws the batch with this world-to-clip matrix.
  void Draw(const render::Matrix4x4& viewProj) override;
};

// Builds every canvas's batch (the UI system does it after the rebuilds).
void BuildCanvasBatches();
// Draws the overlay canvases over the screen, by sorting order.
void DrawOverlayCanvases();
// Adds the camera and world canvases that `camera` sees to its draw list.
void CollectCanvasesForCamera(render::DrawList& list, const render::Camera& camera);
// Releases the GL buffers (device going away).
void ReleaseCanvasGpu();

}  // namespace engine::ui
