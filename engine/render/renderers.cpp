/*
 * Keeps the list of live renderers and the table of sorting layers, and turns sprites and meshes
 * into draw items. A renderer enters the list when constructed and leaves it when destroyed or
 * destructed, whichever comes first. Collect picks a usable material, builds the world matrix and
 * adds quads or a mesh to the DrawList, turning the stored layer id into the layer's current place
 * in the table. Both tables are function-local statics shared by the whole process.
 */
#include "engine/render/renderers.h"

#include <algorithm>
#include <array>

#include "engine/core/component_registry.h"
#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/assets/assets.h"
#include "engine/render/camera.h"
#include "engine/render/material.h"
#include "engine/render/render_system.h"

namespace engine::render {
namespace {
template <class T> nlohmann::json SortingOrderGet(const T& r) { return r.sortingOrder; }
// get<int> throws when the JSON value is a string, array or object.
template <class T> void SortingOrderSet(T& r, const nlohmann::json& j) { r.sortingOrder = j.get<int>(); }
}  // namespace

ENGINE_REGISTER_COMPONENT(SpriteRenderer, r.Field("color", &SpriteRenderer::color)
                                              .Field("flipX", &SpriteRenderer::flipX)
                                              .Field("flipY", &SpriteRenderer::flipY)
                                              .Field("sortingOrder", SortingOrderGet<SpriteRenderer>,
                                                     SortingOrderSet<SpriteRenderer>))
ENGINE_REGISTER_COMPONENT(MeshFilter)
ENGINE_REGISTER_COMPONENT(MeshRenderer, r.Field("sortingOrder", SortingOrderGet<MeshRenderer>,
                                                 SortingOrderSet<MeshRenderer>))

namespace {

std::vector<SortingLayer::Layer>& Layers() {
  static std::vector<SortingLayer::Layer> l = {{"Default", 0}};
  return l;
}

}  // namespace

const std::vector<SortingLayer::Layer>& SortingLayer::layers() { return Layers(); }

void SortingLayer::SetLayers(const std::vector<std::string>& names) {
  auto& cur = Layers();
  // New ids start above the largest in the old list, so a layer dropped by this call doesn't pass
  // its id to a new one.
  int nextId = 1;
  for (auto& l : cur) nextId = std::max(nextId, l.id + 1);
  std::vector<Layer> out;
  bool hasDefault = std::find(names.begin(), names.end(), "Default") != names.end();
  if (!hasDefault) out.push_back({"Default", 0});
  for (const auto& n : names) {
    // A repeated name keeps its first place.
    if (std::any_of(out.begin(), out.end(), [&](const Layer& l) { return l.name == n; })) continue;
    auto it = std::find_if(cur.begin(), cur.end(), [&](const Layer& l) { return l.name == n; });
    // With Default 0, A 1 and B 2 in place, the names B, C give Default 0, B 2, C 3.
    out.push_back({n, it != cur.end() ? it->id : (n == "Default" ? 0 : nextId++)});
  }
  // Replaced last, since the loop above still looks up old ids in cur.
  cur = std::move(out);
}

int SortingLayer::NameToID(const std::string& name) {
  for (auto& l : Layers())
    if (l.name == name) return l.id;
  return 0;
}

std::string SortingLayer::IDToName(int id) {
  for (auto& l : Layers())
    if (l.id == id) return l.name;
  return "";
}

// The value is an index, not the id: in the list Default 0, B 2, C 3, id 3 has value 2.
int SortingLayer::GetLayerValueFromID(int id) {
  auto& l = Layers();
  for (size_t i = 0; i < l.size(); ++i)
    if (l[i].id == id) return static_cast<int>(i);
  return 0;
}

// An unknown name takes the place of "Default", which is above 0 when that layer is listed later.
int SortingLayer::GetLayerValueFromName(const std::string& name) { return GetLayerValueFromID(NameToID(name)); }

bool SortingLayer::IsValid(int id) {
  auto& l = Layers();
  return std::any_of(l.begin(), l.end(), [&](const Layer& x) { return x.id == id; });
}

// ---- Renderer ----

namespace {
std::vector<Renderer*>& LiveRenderers() {
  static std::vector<Renderer*> all;
  return all;
}
}  // namespace

const std::vector<Renderer*>& Renderer::RegistryInternal() { return LiveRenderers(); }

Renderer::Renderer() {
  // Read before the push, so it is the slot this renderer is about to fill.
  registryIndex_ = LiveRenderers().size();
  LiveRenderers().push_back(this);
}

// Runs from both OnDestroyNow and the destructor; the slot check turns the second call into a
// no-op.
void Renderer::Unregister() {
  auto& all = LiveRenderers();
  if (registryIndex_ >= all.size() || all[registryIndex_] != this) return;
  // With five entries and this one at 1, entry 4 moves to slot 1 and learns its new index before
  // the pop.
  all[registryIndex_] = all.back();
  all[registryIndex_]->registryIndex_ = registryIndex_;
  all.pop_back();
  // Must follow the swap: when this was the last entry, the swap has just written its old index
  // back.
  registryIndex_ = static_cast<std::size_t>(-1);
}

Renderer::~Renderer() { Unregister(); }

void Renderer::OnDestroyNow() {
  Unregister();
  Component::OnDestroyNow();
}

// The copy replaces sharedMaterial, so EffectiveMaterial draws with it from then on. Later calls
// return the same object until sharedMaterial is assigned anew.
Material* Renderer::material() {
  if (!ownsInstance_) {
    auto base = sharedMaterial ? sharedMaterial : DefaultMaterial();
    sharedMaterial = Material::CopyOf(*base);
    sharedMaterial->set_name(base->name() + " (Instance)");
    ownsInstance_ = true;
  }
  return sharedMaterial.get();
}

// A destroyed material counts as missing. The raw default outlives the temporary shared_ptr
// because both renderers here hold theirs in a static.
Material* Renderer::EffectiveMaterial() {
  if (sharedMaterial && !sharedMaterial->IsDestroyed()) return sharedMaterial.get();
  return DefaultMaterial().get();
}

// ---- SpriteRenderer ----

std::shared_ptr<Material> SpriteRenderer::SpriteDefaultMaterial() {
  static std::shared_ptr<Material> m = [] {
    auto mat = std::make_shared<Material>(Shader::FindShared("Sprites/Default"));
    mat->set_name("Sprites-Default");
    return mat;
  }();
  return m;
}

// A size that was set wins in either draw mode. Otherwise a 64 by 32 pixel sprite at 100 pixels
// per unit gives 0.64 by 0.32.
Vector2 SpriteRenderer::size() const {
  if (hasSize_ || !sprite) return size_;
  Rect r = sprite->rect();
  return {r.width / sprite->pixelsPerUnit(), r.height / sprite->pixelsPerUnit()};
}

Bounds SpriteRenderer::bounds() const {
  if (!sprite) return {};
  Transform* t = transform();
  Vector2 s = size();
  Vector3 ls = t->lossyScale();
  // Extents are half sizes, and fabs keeps them from going negative under a mirroring scale.
  Vector3 e{std::fabs(s.x * ls.x) / 2, std::fabs(s.y * ls.y) / 2, 0};
  Rect r = sprite->rect();
  Vector2 pn{sprite->pivot().x / r.width, sprite->pivot().y / r.height};
  // The local origin is the pivot, so the centre lies off it: a bottom-left pivot and size 2 by 1
  // put it at (1, 0.5).
  Vector3 c = t->TransformPoint({(0.5f - pn.x) * s.x, (0.5f - pn.y) * s.y, 0});
  return {c, e};
}

// Lays out a grid around the pivot in local units and transforms each corner here, so the list
// receives world-space vertices.
void SpriteRenderer::Collect(DrawList& list, const Camera&, float distance) {
  if (!sprite || sprite->IsDestroyed()) return;
  Texture2D* tex = sprite->texture().get();
  if (IsNull(tex)) return;
  Material* mat = EffectiveMaterial();
  const Rect r = sprite->rect();
  // Used as a divisor below, hence the fallback for zero or negative values.
  const float ppu = sprite->pixelsPerUnit() > 0 ? sprite->pixelsPerUnit() : 100.0f;
  const float tw = static_cast<float>(std::max(1, tex->width())), th = static_cast<float>(std::max(1, tex->height()));
  Transform* t = transform();
  const Matrix4x4 m = Matrix4x4::TRS(t->position(), t->rotation(), t->lossyScale());
  const Vertex proto{0, 0, 0, 0, 0, ColorByte(color.r), ColorByte(color.g), ColorByte(color.b), ColorByte(color.a)};
  const float fx = flipX ? -1.0f : 1.0f, fy = flipY ? -1.0f : 1.0f;

  // Grid lines in local units (x from the left, y from the bottom of the drawn
  // area) and the matching texture coordinates.
  // Four grid lines a side when sliced, two when simple.
  std::array<float, 4> xs{}, ys{}, us{}, vs{};
  size_t lines = 2;
  const Vector2 pivotPx = sprite->pivot();
  if (drawMode == SpriteDrawMode::Sliced) {
    Vector2 sz = size();
    Vector4 b = sprite->border;  // left, bottom, right, top in pixels
    float L = b.x / ppu, B = b.y / ppu, R = b.z / ppu, T = b.w / ppu;
    // Borders wider than the size shrink in proportion.
    if (L + R > sz.x && L + R > 0) { float k = sz.x / (L + R); L *= k; R *= k; }
    // Borders of 1 and 3 units in a height of 2 give k = 0.5, so they become 0.5 and 1.5 and the
    // middle row collapses.
    if (B + T > sz.y && B + T > 0) { float k = sz.y / (B + T); B *= k; T *= k; }
    // The pivot keeps its fraction of the drawn size: pixel 16 of 64 with a width of 4 gives ox =
    // -1.
    float ox = -pivotPx.x / r.width * sz.x, oy = -pivotPx.y / r.height * sz.y;
    lines = 4;
    // Positions follow the size while texture coordinates stay at the border pixels, so only the
    // middle slices stretch.
    xs = {ox, ox + L, ox + sz.x - R, ox + sz.x};
    ys = {oy, oy + B, oy + sz.y - T, oy + sz.y};
    us = {r.x / tw, (r.x + b.x) / tw, (r.x + r.width - b.z) / tw, (r.x + r.width) / tw};
    vs = {r.y / th, (r.y + b.y) / th, (r.y + r.height - b.w) / th, (r.y + r.height) / th};
  } else {
    // Simple mode ignores a set size. The trailing zeros are never read, as lines stays 2.
    xs = {-pivotPx.x / ppu, (r.width - pivotPx.x) / ppu, 0, 0};
    ys = {-pivotPx.y / ppu, (r.height - pivotPx.y) / ppu, 0, 0};
    us = {r.x / tw, (r.x + r.width) / tw, 0, 0};
    vs = {r.y / th, (r.y + r.height) / th, 0, 0};
  }
  DrawItem& item = list.BeginQuads(mat, tex, mat->renderQueue(), SortingLayer::GetLayerValueFromID(sortingLayerID),
                                   sortingOrder, distance);
  (void)item;
  auto corner = [&](size_t i, size_t j) {
    Vertex v = proto;
    // Negating positions about the origin mirrors the sprite around its pivot; texture coordinates
    // stay put.
    Vector3 p = m.MultiplyPoint3x4({xs[i] * fx, ys[j] * fy, 0});
    v.x = p.x; v.y = p.y; v.z = p.z;
    v.u = us[i]; v.v = vs[j];
    return v;
  };
  for (size_t j = 0; j + 1 < lines; ++j)
    for (size_t i = 0; i + 1 < lines; ++i) {
      // Tests the unflipped grid, which ascends even for a mirrored sprite.
      if (xs[i + 1] <= xs[i] || ys[j + 1] <= ys[j]) continue;  // a collapsed slice
      const Vertex q[4] = {corner(i, j), corner(i + 1, j), corner(i + 1, j + 1), corner(i, j + 1)};
      list.AddQuad(q);
    }
}

// ---- MeshRenderer ----

std::shared_ptr<Material> MeshRenderer::DefaultMaterial() const {
  static std::shared_ptr<Material> m = [] {
    auto mat = std::make_shared<Material>(Shader::FindShared("Unlit/VertexColor"));
    mat->set_name("Default-Material");
    return mat;
  }();
  return m;
}

Bounds MeshRenderer::bounds() const {
  // Looked up on each call, so a filter added or swapped later is picked up.
  auto* f = gameObject()->GetComponent<MeshFilter>();
  if (!f || !f->sharedMesh) return {};
  Bounds b = f->sharedMesh->bounds();
  Transform* t = transform();
  Vector3 ls = t->lossyScale();
  return {t->TransformPoint(b.center), Vector3::Scale(b.extents, {std::fabs(ls.x), std::fabs(ls.y), std::fabs(ls.z)})};
}

void MeshRenderer::Collect(DrawList& list, const Camera&, float distance) {
  auto* f = gameObject()->GetComponent<MeshFilter>();
  if (!f || !f->sharedMesh || f->sharedMesh->IsDestroyed()) return;
  Material* mat = EffectiveMaterial();
  Transform* t = transform();
  // Unlike sprites, the mesh goes in untransformed along with its matrix.
  list.AddMesh(f->sharedMesh.get(), mat, Matrix4x4::TRS(t->position(), t->rotation(), t->lossyScale()),
               mat->renderQueue(), SortingLayer::GetLayerValueFromID(sortingLayerID), sortingOrder, distance);
}

}  // namespace engine::render
