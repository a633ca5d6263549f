/*
 * Draws a graphic's triangles again, shifted and recoloured, beneath the original. ModifyMesh
 * reads the current triangle stream, ApplyShadow appends the shifted copies to a second stream,
 * and the untouched original is added last. The setters only store a value and mark the graphic
 * dirty, and do neither when the value is unchanged.
 */
#include "engine/ui/shadow.h"

#include <algorithm>
#include <cmath>

#include "engine/core/component_registry.h"

namespace engine::ui {

void Shadow::set_effectColor(Color c) {
  if (c == effectColor_) return;
  effectColor_ = c;
  SetGraphicDirty();
}

void Shadow::set_effectDistance(Vector2 d) {
  // Distances beyond 600 units are clamped: they only make huge meshes.
  d.x = std::clamp(d.x, -600.0f, 600.0f);
  d.y = std::clamp(d.y, -600.0f, 600.0f);
  // Compared after clamping, so asking for 700 while 600 is stored does not trigger a rebuild.
  if (d == effectDistance_) return;
  effectDistance_ = d;
  SetGraphicDirty();
}

void Shadow::set_useGraphicAlpha(bool v) {
  if (v == useGraphicAlpha_) return;
  useGraphicAlpha_ = v;
  SetGraphicDirty();
}

// `out` must be a different vector from `original`, because push_back could move the storage that
// the loop is reading.
void Shadow::ApplyShadow(const std::vector<UIVertex>& original, std::vector<UIVertex>& out, Color32 color, float x,
                         float y) const {
  for (UIVertex v : original) {
    v.position.x += x;
    v.position.y += y;
    Color32 c = color;
    // Both alphas are 0 to 255, so the product is divided by 255: 128 and 128 give 64.
    if (useGraphicAlpha_) c.a = static_cast<std::uint8_t>(c.a * v.color.a / 255);
    v.color = c;
    out.push_back(v);
  }
}

// The copies go first in the stream, so the original draws over them.
void Shadow::ModifyMesh(VertexHelper& vh) {
  if (!IsActive()) return;
  std::vector<UIVertex> stream, out;
  vh.GetUIVertexStream(stream);
  out.reserve(stream.size() * 2);
  ApplyShadow(stream, out, Color32::From(effectColor_), effectDistance_.x, effectDistance_.y);
  out.insert(out.end(), stream.begin(), stream.end());
  vh.AddUIVertexTriangleStream(out);
}

void Outline::ModifyMesh(VertexHelper& vh) {
  if (!IsActive()) return;
  std::vector<UIVertex> stream, out;
  vh.GetUIVertexStream(stream);
  out.reserve(stream.size() * 5);
  const Color32 c = Color32::From(effectColor());
  const Vector2 d = effectDistance();
  // The default distance (1, -1) gives copies at (1, -1), (1, 1), (-1, -1) and (-1, 1).
  ApplyShadow(stream, out, c, d.x, d.y);
  ApplyShadow(stream, out, c, d.x, -d.y);
  ApplyShadow(stream, out, c, -d.x, d.y);
  ApplyShadow(stream, out, c, -d.x, -d.y);
  out.insert(out.end(), stream.begin(), stream.end());
  vh.AddUIVertexTriangleStream(out);
}

namespace {
// A template because each component has its own Builder type. Loaded values pass through the
// setters, so a distance read from data is clamped too.
template <class E>
void AddEffectFields(ComponentRegistry::Builder<E>& r) {
  r.Field("effectColor", [](const E& s) { return nlohmann::json(s.effectColor()); },
          [](E& s, const nlohmann::json& j) { s.set_effectColor(j.get<Color>()); })
      .Field("effectDistance", [](const E& s) { return nlohmann::json(s.effectDistance()); },
             [](E& s, const nlohmann::json& j) { s.set_effectDistance(j.get<Vector2>()); })
      .Field("useGraphicAlpha", [](const E& s) { return nlohmann::json(s.useGraphicAlpha()); },
             [](E& s, const nlohmann::json& j) { s.set_useGraphicAlpha(j.get<bool>()); });
}
}  // namespace

ENGINE_REGISTER_COMPONENT(Shadow, AddEffectFields(r))
ENGINE_REGISTER_COMPONENT(Outline, AddEffectFields(r))

}  // namespace engine::ui
