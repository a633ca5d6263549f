/*
 * Keeps geometry on the CPU and copies it to GL buffers when it is next drawn. Setters only store
 * data and set dirty_, and BindForDraw then checks the indices, interleaves the vertices and
 * uploads them, so changes between draws cost one upload. Vertices must be set before the indices
 * that refer to them, because SetIndices checks against the current vertex count.
 */
#include "engine/render/mesh.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/render/render_device.h"
#include "engine/render/vertex.h"

namespace engine::render {

Mesh::~Mesh() { ReleaseGpu(); }

// Recomputes the bounds, which overwrites any given through set_bounds. Existing indices are not
// checked until SetIndices or BindForDraw.
void Mesh::set_vertices(std::vector<Vector3> v) {
  vertices_ = std::move(v);
  dirty_ = true;
  reported_ = false;
  RecalculateBounds();
}
void Mesh::set_uv(std::vector<Vector2> uv) { uv_ = std::move(uv); dirty_ = true; }
void Mesh::set_colors(std::vector<Color> c) { colors_ = std::move(c); dirty_ = true; }

// Stops at the first bad index and describes it in why, which stays untouched on success. With 5
// vertices, 0 to 4 are valid.
bool Mesh::IndicesValid(const std::vector<int>& idx, std::string* why) const {
  const int n = vertexCount();
  for (size_t i = 0; i < idx.size(); ++i)
    if (idx[i] < 0 || idx[i] >= n) {
      *why = "index " + std::to_string(idx[i]) + " (at " + std::to_string(i) + ") is outside the " +
             std::to_string(n) + " vertices";
      return false;
    }
  return true;
}

// The checks come before any member changes, so a refused call leaves the old list and topology in
// place.
bool Mesh::SetIndices(std::vector<int> indices, MeshTopology topology, int submesh) {
  if (submesh != 0) {
    Debug::LogError("Mesh '" + name() + "': only one submesh is supported");
    return false;
  }
  std::string why;
  if (!IndicesValid(indices, &why)) {
    Debug::LogError("Mesh '" + name() + "': " + why + "; indices not set");
    return false;
  }
  if (topology == MeshTopology::Triangles && indices.size() % 3 != 0) {
    Debug::LogError("Mesh '" + name() + "': a triangle list needs a multiple of 3 indices, got " +
                    std::to_string(indices.size()) + "; indices not set");
    return false;
  }
  if (topology == MeshTopology::Quads && indices.size() % 4 != 0) {
    Debug::LogError("Mesh '" + name() + "': a quad list needs a multiple of 4 indices; indices not set");
    return false;
  }
  indices_ = std::move(indices);
  topology_ = topology;
  dirty_ = true;
  reported_ = false;
  return true;
}

void Mesh::RecalculateBounds() {
  if (vertices_.empty()) {
    bounds_ = {};
    return;
  }
  // Starting from a vertex rather than zero keeps the origin out of the box of a mesh that lies
  // away from it.
  Vector3 lo = vertices_[0], hi = vertices_[0];
  for (const auto& v : vertices_) {
    lo = {std::min(lo.x, v.x), std::min(lo.y, v.y), std::min(lo.z, v.z)};
    hi = {std::max(hi.x, v.x), std::max(hi.y, v.y), std::max(hi.z, v.z)};
  }
  // Extents are half the size: x from 2 to 6 gives centre 4 and extent 2.
  bounds_ = {(lo + hi) * 0.5f, (hi - lo) * 0.5f};
}

void Mesh::Clear() {
  vertices_.clear();
  uv_.clear();
  colors_.clear();
  indices_.clear();
  bounds_ = {};
  dirty_ = true;
}

GLenum Mesh::glTopology() const {
  switch (topology_) {
    case MeshTopology::TriangleStrip: return GL_TRIANGLE_STRIP;
    case MeshTopology::Lines: return GL_LINES;
    case MeshTopology::LineStrip: return GL_LINE_STRIP;
    case MeshTopology::Points: return GL_POINTS;
    default: return GL_TRIANGLES;  // quads are uploaded as triangle pairs
  }
}

bool Mesh::BindForDraw() {
  if (dirty_) {
    // Cleared before the check, so a mesh that fails it is not checked again until something
    // changes; drawable_ remembers the outcome.
    dirty_ = false;
    std::string why;
    // Vertices may have shrunk since the indices were set.
    drawable_ = !vertices_.empty() && !indices_.empty() && IndicesValid(indices_, &why);
    if (!drawable_) {
      // An empty mesh leaves why empty and is skipped without a log entry.
      if (!why.empty() && !reported_) Debug::LogError("Mesh '" + name() + "' not drawn: " + why);
      reported_ = true;
      return false;
    }
    RenderDevice::Ensure();
    std::vector<Vertex> vs(vertices_.size());
    for (size_t i = 0; i < vs.size(); ++i) {
      const Vector3& p = vertices_[i];
      // Missing UVs and colours are filled in, so those lists may be shorter than the vertex list;
      // extra entries are ignored.
      Vector2 uv = i < uv_.size() ? uv_[i] : Vector2{};
      Color c = i < colors_.size() ? colors_[i] : Color::white();
      vs[i] = {p.x, p.y, p.z, uv.x, uv.y, ColorByte(c.r), ColorByte(c.g), ColorByte(c.b), ColorByte(c.a)};
    }
    std::vector<std::uint32_t> idx;
    if (topology_ == MeshTopology::Quads) {
      // Quad 0, 1, 2, 3 becomes triangles 0, 1, 2 and 0, 2, 3, so glIndexCount reports 6 for 4
      // stored indices.
      for (size_t q = 0; q + 3 < indices_.size(); q += 4)
        for (int k : {0, 1, 2, 0, 2, 3}) idx.push_back(static_cast<std::uint32_t>(indices_[q + k]));
    } else {
      idx.assign(indices_.begin(), indices_.end());
    }
    if (!vao_) {
      glGenVertexArrays(1, &vao_);
      glGenBuffers(1, &vbo_);
      glGenBuffers(1, &ibo_);
    }
    // Must be bound before the index buffer, since GL records that binding in the vertex array.
    glBindVertexArray(vao_);
    GLenum usage = dynamic_ ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW;
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vs.size() * sizeof(Vertex)), vs.data(), usage);
    SetVertexLayout();
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(idx.size() * 4), idx.data(), usage);
    glIndices_ = idx.size();
    return true;
  }
  if (!drawable_) return false;
  glBindVertexArray(vao_);
  return true;
}

// Without a ready device the names are just forgotten. Setting dirty_ makes the next BindForDraw
// create new buffers from the CPU data, and zeroed names make a second call delete nothing.
void Mesh::ReleaseGpu() {
  if (vao_ && RenderDevice::Ready()) {
    glDeleteVertexArrays(1, &vao_);
    glDeleteBuffers(1, &vbo_);
    glDeleteBuffers(1, &ibo_);
  }
  vao_ = vbo_ = ibo_ = 0;
  dirty_ = true;
}

void Mesh::OnDestroyNow() {
  ReleaseGpu();
  Object::OnDestroyNow();
}

}  // namespace engine::render
