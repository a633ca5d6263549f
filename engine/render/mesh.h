// Meshes: vertices, UVs, colours and an index list with its topology. Changes
// mark the mesh for upload before its next draw, so a mesh may change every
// frame. Index lists are checked against the vertex count when set and before
// each draw: a mesh whose indices point past its vertices is not drawn.
#pragma once
#include <string>
#include <vector>

#include "engine/core/enum_names.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/render/gl.h"

namespace engine::render {

enum class MeshTopology : int { Triangles = 0, Quads = 2, Lines = 3, LineStrip = 4, Points = 5, TriangleStrip = 6 };
constexpr auto EnumNames(MeshTopology) {
  using enum MeshTopology;
  return MakeEnumNames<MeshTopology>({{"Triangles", Triangles}, {"Quads", Quads}, {"Lines", Lines},
                                      {"LineStrip", LineStrip}, {"Points", Points}, {"TriangleStrip", TriangleStrip}});
}

struct Bounds {
  Vector3 center{};
  Vector3 extents{};
  Vector3 min() const { return center - extents; }
  Vector3 max() const { return center + extents; }
  Vector3 size() const { return extents * 2; }
  bool operator==(const Bounds&) const = default;
};

class Mesh : public Object {
 public:
  Mesh() = default;
  ~Mesh() override;
  VDX_OBJECT_TYPE(Mesh, Object)

  const std::vector<Vector3>& vertices() const { return vertices_; }
  void set_vertices(std::vector<Vector3> v);
  const std::vector<Vector2>& uv() const { return uv_; }
  void set_uv(std::vector<Vector2> uv);
  const std::vector<Color>& colors() const { return colors_; }
  void set_colors(std::vector<Color> c);
  // The index list as triangles (for a triangle topology).
  const std::vector<int>& triangles() const { return indices_; }
  // False (and an error logged, the old list kept) when an index is negative or
  // not below the vertex count.
  bool set_triangles(std::vector<int> t) { return SetIndices(std::move(t), MeshTopology::Triangles); }
  bool SetIndices(std::vector<int> indices, MeshTopology topology, int submesh = 0);
  std::vector<int> GetIndices(int submesh = 0) const { return submesh == 0 ? indices_ : std::vector<int>{}; }
  MeshTopology GetTopology(int submesh = 0) const { (void)submesh; return topology_; }
  int vertexCount() const { return static_cast<int>(vertices_.size()); }
  int subMeshCount() const { return 1; }

  Bounds bounds() const { return bounds_; }
  void set_bounds(Bounds b) { bounds_ = b; }
  void RecalculateBounds();
  // A hint that the mesh changes often: its buffers are streamed.
  void MarkDynamic() { dynamic_ = true; }
  void Clear();

  // Uploads if changed and binds the vertex array. False when there is nothing
  // valid to draw (logged once per change).
  bool BindForDraw();
  GLenum glTopology() const;
  int glIndexCount() const { return static_cast<int>(glIndices_); }

 protected:
  void OnDestroyNow() override;

 private:
  bool IndicesValid(const std::vector<int>& idx, std::string* why) const;
  void ReleaseGpu();
  std::vector<Vector3> vertices_;
  std::vector<Vector2> uv_;
  std::vector<Color> colors_;
  std::vector<int> indices_;
  MeshTopology topology_ = MeshTopology::Triangles;
  Bounds bounds_{};
  bool dynamic_ = false;
  bool dirty_ = true;
  bool drawable_ = false;
  bool reported_ = false;
  GLuint vao_ = 0, vbo_ = 0, ibo_ = 0;
  std::size_t glIndices_ = 0;
};

}  // namespace engine::render
