// The mesh builder of a UI graphic. A graphic fills it with vertices and
// triangles (a quad is four vertices and the triangles 0, 1, 2 and 2, 3, 0);
// mesh effects then read it as a vertex stream, a plain triangle list of six
// vertices per quad (corners 0, 1, 2, 2, 3, 0), change the stream and write
// it back, or change the builder's vertices in place.
#pragma once
#include <cstdint>
#include <vector>

#include "engine/core/math.h"

namespace engine::ui {

class CanvasRenderer;

struct Color32 {
  std::uint8_t r = 255, g = 255, b = 255, a = 255;
  constexpr bool operator==(const Color32&) const = default;
  static Color32 From(Color c);
  Color ToColor() const { return {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f}; }
};

struct UIVertex {
  Vector3 position{};
  Vector3 normal{0, 0, -1};
  Vector4 tangent{1, 0, 0, -1};
  Color32 color{};
  Vector4 uv0{}, uv1{}, uv2{}, uv3{};
  bool operator==(const UIVertex&) const = default;
  static UIVertex simpleVert() { return {}; }
};

class VertexHelper {
 public:
  VertexHelper() = default;

  void Clear() {
    verts_.clear();
    indices_.clear();
  }
  int currentVertCount() const { return static_cast<int>(verts_.size()); }
  int currentIndexCount() const { return static_cast<int>(indices_.size()); }

  // Copies vertex i into `v` / replaces vertex i (out-of-range indices are ignored).
  void PopulateUIVertex(UIVertex& v, int i) const;
  void SetUIVertex(const UIVertex& v, int i);

  void AddVert(Vector3 position, Color32 color, Vector4 uv0);
  void AddVert(Vector3 position, Color32 color, Vector2 uv0) { AddVert(position, color, Vector4{uv0.x, uv0.y, 0, 0}); }
  void AddVert(const UIVertex& v) { verts_.push_back(v); }
  void AddTriangle(int idx0, int idx1, int idx2);
  // Four corners, triangles 0, 1, 2 and 2, 3, 0.
  void AddUIVertexQuad(const UIVertex (&quad)[4]);
  void AddUIVertexStream(const std::vector<UIVertex>& verts, const std::vector<int>& indices);
  // Replaces the contents with a triangle list (every three vertices one triangle).
  void AddUIVertexTriangleStream(const std::vector<UIVertex>& stream);
  // The triangles as a list of vertices, three per triangle, in index order.
  void GetUIVertexStream(std::vector<UIVertex>& stream) const;

  const std::vector<UIVertex>& vertices() const { return verts_; }
  std::vector<UIVertex>& mutableVertices() { return verts_; }
  const std::vector<int>& indices() const { return indices_; }

  // Hands the mesh to the graphic's canvas renderer (indices past the
  // vertices are dropped with their triangle).
  void FillMesh(CanvasRenderer& out) const;

 private:
  std::vector<UIVertex> verts_;
  std::vector<int> indices_;
};

}  // namespace engine::ui
