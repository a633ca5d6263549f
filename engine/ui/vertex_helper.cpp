/*
 * Builds a mesh as two lists, vertices and the indices that group them in threes. The stream
 * methods convert between this indexed form and a flat triangle list, and FillMesh copies the
 * result into the canvas renderer. Indices are not checked when added; the readers,
 * GetUIVertexStream and FillMesh, filter them instead.
 */
#include "engine/ui/vertex_helper.h"

#include "engine/render/vertex.h"
#include "engine/ui/canvas_renderer.h"

namespace engine::ui {

Color32 Color32::From(Color c) {
  return {render::ColorByte(c.r), render::ColorByte(c.g), render::ColorByte(c.b), render::ColorByte(c.a)};
}

void VertexHelper::PopulateUIVertex(UIVertex& v, int i) const {
  if (i >= 0 && i < currentVertCount()) v = verts_[static_cast<size_t>(i)];
}

void VertexHelper::SetUIVertex(const UIVertex& v, int i) {
  if (i >= 0 && i < currentVertCount()) verts_[static_cast<size_t>(i)] = v;
}

void VertexHelper::AddVert(Vector3 position, Color32 color, Vector4 uv0) {
  UIVertex v;
  v.position = position;
  v.color = color;
  v.uv0 = uv0;
  verts_.push_back(v);
}

void VertexHelper::AddTriangle(int a, int b, int c) {
  indices_.push_back(a);
  indices_.push_back(b);
  indices_.push_back(c);
}

void VertexHelper::AddUIVertexQuad(const UIVertex (&quad)[4]) {
  // Taken before the corners are appended, so the triangles point at this quad: with 4 vertices
  // present they are 4, 5, 6 and 6, 7, 4.
  const int base = currentVertCount();
  for (const UIVertex& v : quad) verts_.push_back(v);
  AddTriangle(base, base + 1, base + 2);
  AddTriangle(base + 2, base + 3, base);
}

void VertexHelper::AddUIVertexStream(const std::vector<UIVertex>& verts, const std::vector<int>& indices) {
  const int base = currentVertCount();
  verts_.insert(verts_.end(), verts.begin(), verts.end());
  for (int i : indices) indices_.push_back(base + i);
}

void VertexHelper::AddUIVertexTriangleStream(const std::vector<UIVertex>& stream) {
  Clear();
  verts_ = stream;
  // Integer division drops an incomplete last triangle: 8 vertices give 6 indices, and the other
  // two vertices stay unreferenced.
  const int whole = static_cast<int>(stream.size()) / 3 * 3;
  indices_.reserve(static_cast<size_t>(whole));
  for (int i = 0; i < whole; ++i) indices_.push_back(i);
}

void VertexHelper::GetUIVertexStream(std::vector<UIVertex>& stream) const {
  stream.clear();
  stream.reserve(indices_.size());
  // Shared corners are copied out per use, so a quad's 4 vertices become 6 and an edit to one copy
  // leaves its twin alone.
  for (int i : indices_)
    if (i >= 0 && i < currentVertCount()) stream.push_back(verts_[static_cast<size_t>(i)]);
}

void VertexHelper::FillMesh(CanvasRenderer& out) const {
  out.vertices.clear();
  out.indices.clear();
  out.vertices.reserve(verts_.size());
  for (const UIVertex& v : verts_)
    out.vertices.push_back(render::Vertex{v.position.x, v.position.y, v.position.z, v.uv0.x, v.uv0.y, v.color.r,
                                          v.color.g, v.color.b, v.color.a});
  out.indices.reserve(indices_.size());
  const auto n = static_cast<std::uint32_t>(verts_.size());
  // The vertices were copied one for one, so indices carry over without renumbering. Testing t + 2
  // stops before a partial triangle: 7 indices yield two triangles.
  for (size_t t = 0; t + 2 < indices_.size(); t += 3) {
    int a = indices_[t], b = indices_[t + 1], c = indices_[t + 2];
    if (a < 0 || b < 0 || c < 0 || static_cast<std::uint32_t>(a) >= n || static_cast<std::uint32_t>(b) >= n ||
        static_cast<std::uint32_t>(c) >= n)
      continue;
    out.indices.push_back(static_cast<std::uint32_t>(a));
    out.indices.push_back(static_cast<std::uint32_t>(b));
    out.indices.push_back(static_cast<std::uint32_t>(c));
  }
  out.MarkMeshChanged();
}

}  // namespace engine::ui
