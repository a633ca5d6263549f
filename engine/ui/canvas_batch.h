// A canvas's drawing: its graphics in hierarchy order, merged into as few
// draw calls as materials, textures and masks allow.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/render/render_system.h"
#include "engine/render/vertex.h"

namespace engine::render {
class Material;
}

namespace engine::ui {

class Canvas;

struct CanvasBatch {
  struct Draw {
    render::Material* material = nullptr;
    Object* texture = nullptr;
    std::uint32_t firstIndex = 0, indexCount = 0;
    int stencilRef = 0;
    enum class Stencil { None, Test, Write, Erase } stencil = Stencil::None;
  };
  std::vector<render::Vertex> vertices;  // in the root canvas's space
  std::vector<std::uint32_t> indices;
  std::vector<Draw> draws;
  int drawCalls = 0;  // of the last draw
};

}  // namespace engine::ui
