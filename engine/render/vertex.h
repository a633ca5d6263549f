// The one vertex layout of the renderer: position, UV, colour (24 bytes), at the
// attribute locations every shader's prelude declares (0, 1, 2).
#pragma once
#include <cstddef>
#include <cstdint>

#include "engine/core/math.h"
#include "engine/render/gl.h"

namespace engine::render {

struct Vertex {
  float x, y, z;
  float u, v;
  std::uint8_t r, g, b, a;
};
static_assert(sizeof(Vertex) == 24);

inline std::uint8_t ColorByte(float c) {
  return static_cast<std::uint8_t>((c <= 0 ? 0 : c >= 1 ? 1 : c) * 255.0f + 0.5f);
}

// Points the three attributes at the bound GL_ARRAY_BUFFER.
inline void SetVertexLayout() {
  glEnableVertexAttribArray(0);
  glEnableVertexAttribArray(1);
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, x)));
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, u)));
  glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, r)));
}

}  // namespace engine::render
