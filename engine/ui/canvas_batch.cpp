/*
 * Turns the graphics under a canvas into one vertex and index list with few draw calls, and draws
 * it. BuildCanvasBatches rebuilds the batch of each canvas that owns one: Visit walks the
 * hierarchy, Emit moves vertices into canvas space and clips them, and Merge reorders and joins
 * the draws. Overlay canvases are then drawn straight to the screen, while the others are handed
 * to a camera's draw list. Build must run before Draw, because the draws index into the lists it
 * fills. The GL buffers are shared by all canvases and refilled by each Draw.
 */
#include "engine/ui/canvas_batch.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <unordered_map>

#include "engine/core/application.h"
#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/render/camera.h"
#include "engine/render/gl.h"
#include "engine/render/material.h"
#include "engine/render/render_device.h"
#include "engine/render/render_texture.h"
#include "engine/render/renderers.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/graphic.h"
#include "engine/ui/mask.h"
#include "engine/ui/ui_system.h"

namespace engine::ui {
namespace {

using render::Matrix4x4;
using render::Vertex;

// One vertex array, vertex buffer and index buffer for all batches; a zero vao means they have not
// been created yet.
struct Gpu {
  GLuint vao = 0, vbo = 0, ibo = 0;
};
Gpu& GpuState() {
  static Gpu g;
  return g;
}

Matrix4x4 LocalMatrix(const Transform* t) { return Matrix4x4::TRS(t->localPosition(), t->localRotation(), t->localScale()); }

// Multiplies the parents in from the left, nearest first, so a point goes through its own
// transform before those above it.
Matrix4x4 WorldMatrix(const Transform* t) {
  if (!t) return {};
  Matrix4x4 m = LocalMatrix(t);
  for (const Transform* p = t->parent(); p; p = p->parent()) m = LocalMatrix(p) * m;
  return m;
}

// Scales a colour byte, rounding to nearest and saturating: 255 * 0.5 = 127.5 becomes 128, and 200
// * 2 becomes 255.
std::uint8_t Mul(std::uint8_t a, float f) {
  float v = a * f;
  return static_cast<std::uint8_t>(v <= 0 ? 0 : v >= 255 ? 255 : v + 0.5f);
}

// Sutherland-Hodgman: keeps the part of a triangle inside `r`, as a fan.
struct ClipVert {
  // Colours are floats here so that several cuts in a row do not each round them; FromClip rounds
  // once at the end.
  float x, y, z, u, v, r, g, b, a;
};
ClipVert ToClip(const Vertex& v) {
  return {v.x, v.y, v.z, v.u, v.v, float(v.r), float(v.g), float(v.b), float(v.a)};
}
Vertex FromClip(const ClipVert& c) {
  auto byte = [](float f) { return static_cast<std::uint8_t>(std::clamp(f + 0.5f, 0.0f, 255.0f)); };
  return {c.x, c.y, c.z, c.u, c.v, byte(c.r), byte(c.g), byte(c.b), byte(c.a)};
}
ClipVert Lerp(const ClipVert& a, const ClipVert& b, float t) {
  auto l = [t](float x, float y) { return x + (y - x) * t; };
  return {l(a.x, b.x), l(a.y, b.y), l(a.z, b.z), l(a.u, b.u), l(a.v, b.v), l(a.r, b.r), l(a.g, b.g), l(a.b, b.b), l(a.a, b.a)};
}

// Clips in place against left, right, bottom and top, and returns the new vertex count, 0 when
// nothing is left. Triangle (0,0) (10,0) (0,10) against x 0..4, y 0..10: the right edge cuts the
// first side at t = 0.4 and the second at t = 0.6, giving (0,0) (4,0) (4,6) (0,10), so 4. Each
// edge adds at most one vertex to a convex shape, so a triangle ends with 7 at most and fits the
// 12 slots.
int ClipPolygon(std::array<ClipVert, 12>& poly, int n, const Rect& r) {
  std::array<ClipVert, 12> out{};
  for (int edge = 0; edge < 4 && n > 0; ++edge) {
    auto inside = [&](const ClipVert& p) {
      switch (edge) {
        case 0: return p.x >= r.xMin();
        case 1: return p.x <= r.xMax();
        case 2: return p.y >= r.yMin();
        default: return p.y <= r.yMax();
      }
    };
    // Called only when one end is inside the edge and the other is not, so the two coordinates
    // differ and the divisor is not zero.
    auto cross = [&](const ClipVert& a, const ClipVert& b) {
      float t;
      switch (edge) {
        case 0: t = (r.xMin() - a.x) / (b.x - a.x); break;
        case 1: t = (r.xMax() - a.x) / (b.x - a.x); break;
        case 2: t = (r.yMin() - a.y) / (b.y - a.y); break;
        default: t = (r.yMax() - a.y) / (b.y - a.y); break;
      }
      return Lerp(a, b, t);
    };
    int m = 0;
    for (int i = 0; i < n; ++i) {
      const ClipVert& a = poly[i];
      const ClipVert& b = poly[(i + 1) % n];
      bool ia = inside(a), ib = inside(b);
      if (ia && m < 12) out[m++] = a;
      if (ia != ib && m < 12) out[m++] = cross(a, b);
    }
    poly = out;
    n = m;
  }
  return n;
}

struct Builder {
  CanvasBatch& batch;
  Canvas& owner;
  int depth = 0;

  // Each graphic starts a draw of its own; Merge() reorders and joins them.
  CanvasBatch::DrawCall& DrawFor(render::Material* m, Object* tex, CanvasBatch::Stencil s, int ref, bool colorWrite) {
    CanvasBatch::DrawCall d;
    d.material = m;
    d.texture = tex;
    d.stencil = s;
    d.stencilRef = ref;
    d.colorWrite = colorWrite;
    // The draw's indices start at the current end of the list, so Emit must append them before
    // another draw is started. The returned reference holds only until the next push into draws.
    d.firstIndex = static_cast<std::uint32_t>(batch.indices.size());
    batch.draws.push_back(d);
    return batch.draws.back();
  }

  // Appends one graphic as one draw. Vertices are transformed here on the CPU, so graphics with
  // different transforms can share a call and a single matrix.
  void Emit(Graphic& g, const Matrix4x4& m, float alpha, CanvasBatch::Stencil s, int ref, bool colorWrite) {
    CanvasRenderer& cr = g.canvasRenderer();
    if (cr.vertices.empty() || cr.indices.empty()) return;
    const Color tint = cr.color();
    const float a = alpha * tint.a;
    if (cr.cullTransparentMesh && a <= 0) return;
    // The draw call stores raw pointers; the shared pointers put in batch.keep hold the material
    // and texture alive until the next Build clears them.
    std::shared_ptr<Object> matRef = cr.material ? std::static_pointer_cast<Object>(cr.material)
                                                 : std::static_pointer_cast<Object>(Graphic::DefaultUIMaterial());
    std::shared_ptr<Object> texRef = cr.texture ? cr.texture : std::static_pointer_cast<Object>(Graphic::WhiteTexture());
    auto* mat = static_cast<render::Material*>(matRef.get());
    Object* tex = texRef.get();
    batch.keep.push_back(std::move(matRef));
    batch.keep.push_back(std::move(texRef));
    CanvasBatch::DrawCall& d = DrawFor(mat, tex, s, ref, colorWrite);
    // The graphic's indices count from its own first vertex; adding base makes them valid in the
    // shared list, so index 2 with 100 vertices already present becomes 102.
    const auto base = static_cast<std::uint32_t>(batch.vertices.size());
    const bool plainTint = tint.r == 1 && tint.g == 1 && tint.b == 1 && a == 1;
    for (const Vertex& v : cr.vertices) {
      Vertex o = v;
      Vector3 p = m.MultiplyPoint3x4({v.x, v.y, v.z});
      o.x = p.x;
      o.y = p.y;
      o.z = p.z;
      if (!plainTint) {
        o.r = Mul(v.r, tint.r);
        o.g = Mul(v.g, tint.g);
        o.b = Mul(v.b, tint.b);
        o.a = Mul(v.a, a);
      }
      batch.vertices.push_back(o);
    }
    if (!cr.hasRectClipping()) {
      for (std::uint32_t i : cr.indices) batch.indices.push_back(base + i);
      d.indexCount += static_cast<std::uint32_t>(cr.indices.size());
      return;
    }
    // Cut each triangle to the clipping rectangle (canvas space).
    const Rect clip = cr.clipRect();
    const std::size_t keep = batch.vertices.size();
    for (std::size_t t = 0; t + 2 < cr.indices.size(); t += 3) {
      const Vertex& a0 = batch.vertices[base + cr.indices[t]];
      const Vertex& a1 = batch.vertices[base + cr.indices[t + 1]];
      const Vertex& a2 = batch.vertices[base + cr.indices[t + 2]];
      float minX = std::min({a0.x, a1.x, a2.x}), maxX = std::max({a0.x, a1.x, a2.x});
      float minY = std::min({a0.y, a1.y, a2.y}), maxY = std::max({a0.y, a1.y, a2.y});
      // A triangle wholly inside keeps its shared vertices, and one wholly outside is dropped;
      // only those crossing the border pay for the polygon clip.
      if (minX >= clip.xMin() && maxX <= clip.xMax() && minY >= clip.yMin() && maxY <= clip.yMax()) {
        for (int k = 0; k < 3; ++k) batch.indices.push_back(base + cr.indices[t + k]);
        d.indexCount += 3;
        continue;
      }
      if (maxX < clip.xMin() || minX > clip.xMax() || maxY < clip.yMin() || minY > clip.yMax()) continue;
      std::array<ClipVert, 12> poly{};
      // Copies the corners before anything is pushed: a0, a1 and a2 refer into batch.vertices,
      // which may reallocate when the clipped vertices are added.
      poly[0] = ToClip(a0);
      poly[1] = ToClip(a1);
      poly[2] = ToClip(a2);
      int n = ClipPolygon(poly, 3, clip);
      if (n < 3) continue;
      const auto first = static_cast<std::uint32_t>(batch.vertices.size());
      for (int k = 0; k < n; ++k) batch.vertices.push_back(FromClip(poly[k]));
      // The convex result becomes a fan around its first vertex: 4 vertices give the triangles 0 1
      // 2 and 0 2 3. The original vertices stay in the list, unused by this triangle.
      for (int k = 1; k + 1 < n; ++k) {
        batch.indices.push_back(first);
        batch.indices.push_back(first + k);
        batch.indices.push_back(first + k + 1);
        d.indexCount += 3;
      }
    }
    (void)keep;
  }

  // Walks depth first, parents before children, which is the drawing order. The matrix maps this
  // object to canvas space, alpha is the group alpha from above, and stencilDepth is the number of
  // masks around it. An inactive object ends its whole branch.
  void Visit(Transform* t, const Matrix4x4& m, float alpha, int stencilDepth, bool isRoot) {
    GameObject* go = t->gameObject();
    if (!go->activeInHierarchy()) return;
    Mask* mask = nullptr;
    bool ignoreGroups = false;
    // Groups and masks are gathered over all components before any graphic is emitted, so the
    // order of components on the object does not matter to the graphics.
    for (auto& c : go->components()) {
      if (c->IsDestroyed()) continue;
      // A nested canvas with its own sorting builds its own batch, so its branch is left out here.
      // The starting canvas is exempt, or an overriding canvas would skip itself.
      if (!isRoot)
        if (auto* cv = dynamic_cast<Canvas*>(c.get()); cv && cv->enabledCalled_ && cv->overrideSorting) return;
      if (auto* g = dynamic_cast<CanvasGroup*>(c.get()); g && g->isActiveAndEnabled()) {
        // With an inherited alpha of 0.5, a group of alpha 0.8 gives 0.4; with ignoreParentGroups
        // it gives 0.8. Once one group has reset the alpha, further groups on the object multiply.
        if (g->ignoreParentGroups && !ignoreGroups) {
          alpha = g->alpha();
          ignoreGroups = true;
        } else {
          alpha *= g->alpha();
        }
      }
      if (auto* mk = dynamic_cast<Mask*>(c.get()); mk && mk->MaskEnabled()) mask = mk;
    }
    for (auto& c : go->components()) {
      auto* g = dynamic_cast<Graphic*>(c.get());
      if (!g || g->IsDestroyed() || !g->enabledCalled_) continue;
      g->canvasRenderer().SetInheritedAlphaInternal(alpha);
      g->canvasRenderer().stencilDepth = stencilDepth;
      // A culled graphic takes no depth number, so absoluteDepth stays gapless over the others;
      // its children are still visited.
      if (g->canvasRenderer().cull) {
        g->canvasRenderer().absoluteDepth = -1;
        continue;
      }
      g->canvasRenderer().absoluteDepth = depth++;
      if (mask && mask->graphic() == g) {
        batch.usesStencil = true;
        Emit(*g, m, alpha, CanvasBatch::Stencil::Write, stencilDepth, mask->showMaskGraphic);
      } else {
        Emit(*g, m, alpha, stencilDepth > 0 ? CanvasBatch::Stencil::Test : CanvasBatch::Stencil::None, stencilDepth,
             true);
      }
    }
    // Only children count as inside the mask; other graphics on the mask's own object keep the
    // outer depth.
    const int childDepth = mask ? stencilDepth + 1 : stencilDepth;
    for (Transform* k : t->children()) {
      if (IsNull(k)) continue;
      Visit(k, m * LocalMatrix(k), alpha, childDepth, false);
    }
    // Draws the mask's shape again after its children, without colour, to lower the stencil from
    // stencilDepth + 1 back to stencilDepth. Otherwise later siblings over those pixels would find
    // the wrong count.
    if (mask) Emit(*mask->graphic(), m, alpha, CanvasBatch::Stencil::Erase, stencilDepth + 1, false);
  }
};

// Other nested canvases are drawn by the batch of a canvas above them.
bool OwnsBatch(const Canvas& c) { return c.isRootCanvas() || c.overrideSorting; }

// The stencil value counts the masks covering a pixel. An outer mask raises 0 to 1, its children
// draw where it equals 1, and a mask among them raises 1 to 2; the erases go 2 to 1, then 1 to 0.
void SetStencil(const CanvasBatch::DrawCall& d) {
  switch (d.stencil) {
    case CanvasBatch::Stencil::None:
      glDisable(GL_STENCIL_TEST);
      break;
    case CanvasBatch::Stencil::Test:
      glEnable(GL_STENCIL_TEST);
      glStencilFunc(GL_EQUAL, d.stencilRef, 0xFF);
      glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
      break;
    case CanvasBatch::Stencil::Write:  // inside the masks above: count one more
      glEnable(GL_STENCIL_TEST);
      glStencilFunc(GL_EQUAL, d.stencilRef, 0xFF);
      // Once raised, the pixel no longer equals the reference, so overlapping triangles of one
      // mask count it only once.
      glStencilOp(GL_KEEP, GL_KEEP, GL_INCR);
      break;
    case CanvasBatch::Stencil::Erase:
      glEnable(GL_STENCIL_TEST);
      glStencilFunc(GL_EQUAL, d.stencilRef, 0xFF);
      glStencilOp(GL_KEEP, GL_KEEP, GL_DECR);
      break;
  }
  // Turning colour off leaves stencil updates working, which hidden masks and erases rely on.
  GLboolean c = d.colorWrite ? GL_TRUE : GL_FALSE;
  glColorMask(c, c, c, c);
}

std::vector<Canvas*> BatchOwners(bool overlay) {
  std::vector<Canvas*> out;
  UISystem* ui = UISystem::Current();
  if (!ui) return out;
  for (Canvas* c : ui->canvases)
    if (OwnsBatch(*c) && c->drawsAsOverlay() == overlay) out.push_back(c);
  // By sorting layer, then order; equal ones keep their enabling order.
  std::stable_sort(out.begin(), out.end(), [](Canvas* a, Canvas* b) {
    // The layer comes from the root canvas, but the order is the canvas's own, so an overriding
    // nested canvas moves only within its root's layer.
    int la = render::SortingLayer::GetLayerValueFromID(a->rootCanvas()->sortingLayerID);
    int lb = render::SortingLayer::GetLayerValueFromID(b->rootCanvas()->sortingLayerID);
    if (la != lb) return la < lb;
    return a->sortingOrder() < b->sortingOrder();
  });
  return out;
}

}  // namespace

void CanvasBatch::Build(Canvas& canvas) {
  vertices.clear();
  indices.clear();
  draws.clear();
  keep.clear();
  usesStencil = false;
  Transform* t = canvas.transform();
  if (!t) return;
  localToWorld = WorldMatrix(t);
  Builder b{*this, canvas};
  // The group alpha that reaches the canvas from above it.
  float alpha = t->parent() ? CanvasGroup::GetAlphaFor(t->parent()) : 1.0f;
  // Starts from the identity matrix, so vertices are in canvas space and Draw applies
  // localToWorld. The alpha passed in stops at the parent because Visit applies the canvas's own
  // groups itself.
  b.Visit(t, Matrix4x4{}, alpha, 0, true);
  // Draws left empty by clipping go before Merge, so they cannot sit between others or cost a
  // call.
  draws.erase(std::remove_if(draws.begin(), draws.end(), [](const DrawCall& d) { return d.indexCount == 0; }),
              draws.end());
  Merge();
}

namespace {
bool SameState(const CanvasBatch::DrawCall& a, const CanvasBatch::DrawCall& b) {
  return a.material == b.material && a.texture == b.texture && a.stencil == b.stencil && a.stencilRef == b.stencilRef &&
         a.colorWrite == b.colorWrite;
}
}  // namespace

// Graphics draw in hierarchy order where they overlap; where they do not,
// one with the same material, texture and mask state as an earlier run may
// join it. Each graphic's level is the highest level of the earlier graphics
// it overlaps, plus one where their state differs; drawing level by level,
// the runs of one state within a level merge into one call, and every pair
// that overlaps keeps its order.
void CanvasBatch::Merge() {
  const std::size_t n = draws.size();
  if (n < 2) return;
  struct Box {
    float x0, y0, x1, y1;
  };
  std::vector<Box> boxes(n);
  for (std::size_t i = 0; i < n; ++i) {
    // Starts inverted, so the first vertex sets every side; a box that stays inverted has no
    // vertices.
    Box b{1e30f, 1e30f, -1e30f, -1e30f};
    for (std::uint32_t k = draws[i].firstIndex; k < draws[i].firstIndex + draws[i].indexCount; ++k) {
      const Vertex& v = vertices[indices[k]];
      b.x0 = std::min(b.x0, v.x);
      b.y0 = std::min(b.y0, v.y);
      b.x1 = std::max(b.x1, v.x);
      b.y1 = std::max(b.y1, v.y);
    }
    boxes[i] = b;
  }
  // Distinct states, numbered by first appearance.
  std::vector<int> state(n);
  std::vector<std::size_t> firsts;
  for (std::size_t i = 0; i < n; ++i) {
    int id = -1;
    for (std::size_t k = 0; k < firsts.size(); ++k)
      if (SameState(draws[firsts[k]], draws[i])) {
        id = static_cast<int>(k);
        break;
      }
    if (id < 0) {
      id = static_cast<int>(firsts.size());
      firsts.push_back(i);
    }
    state[i] = id;
  }
  // Overlaps through a coarse grid; graphics spanning many cells are kept
  // apart and checked against everything.
  constexpr float kCell = 64;
  // A box of 600 x 600 from the origin touches 10 x 10 = 100 cells and counts as big; one of 100 x
  // 40 touches 2 cells and goes into the grid.
  constexpr long kMaxCells = 64;
  std::unordered_map<std::int64_t, std::vector<std::uint32_t>> grid;
  std::vector<std::uint32_t> big;
  std::vector<int> level(n, 0);
  // Holds the last i that examined each j, so a pair sharing several cells is tested once. The
  // start value matches no index in use.
  std::vector<std::uint32_t> stamp(n, 0xFFFFFFFFu);
  // x fills the high 32 bits and y the low ones; the unsigned cast stops a negative y from
  // spreading its sign into x.
  auto cellKey = [](long x, long y) { return (static_cast<std::int64_t>(x) << 32) ^ static_cast<std::uint32_t>(y); };
  for (std::size_t i = 0; i < n; ++i) {
    const Box& b = boxes[i];
    if (b.x1 < b.x0) continue;  // nothing drawn
    const long cx0 = static_cast<long>(std::floor(b.x0 / kCell)), cx1 = static_cast<long>(std::floor(b.x1 / kCell));
    const long cy0 = static_cast<long>(std::floor(b.y0 / kCell)), cy1 = static_cast<long>(std::floor(b.y1 / kCell));
    const bool isBig = (cx1 - cx0 + 1) * (cy1 - cy0 + 1) > kMaxCells;
    int lv = 0;
    auto consider = [&](std::uint32_t j) {
      if (stamp[j] == i) return;
      stamp[j] = static_cast<std::uint32_t>(i);
      const Box& o = boxes[j];
      // Strict comparisons: boxes that merely share an edge do not overlap and may be reordered.
      if (b.x0 < o.x1 && o.x0 < b.x1 && b.y0 < o.y1 && o.y0 < b.y1)
        lv = std::max(lv, level[j] + (state[j] == state[i] ? 0 : 1));
    };
    // Overlapping boxes share a grid cell, so a small box needs only its cells and the big list; a
    // big one is compared with all earlier draws.
    if (isBig) {
      for (std::uint32_t j = 0; j < i; ++j) consider(j);
    } else {
      for (std::uint32_t j : big) consider(j);
      for (long x = cx0; x <= cx1; ++x)
        for (long y = cy0; y <= cy1; ++y)
          if (auto it = grid.find(cellKey(x, y)); it != grid.end())
            for (std::uint32_t j : it->second) consider(j);
    }
    // Red A, blue B over A, and red C apart from both get levels 0, 1, 0, so A and C join: two
    // calls instead of three. Were C over B, its level would be 2 and nothing would join.
    level[i] = lv;
    if (isBig) {
      big.push_back(static_cast<std::uint32_t>(i));
    } else {
      for (long x = cx0; x <= cx1; ++x)
        for (long y = cy0; y <= cy1; ++y) grid[cellKey(x, y)].push_back(static_cast<std::uint32_t>(i));
    }
  }
  std::vector<std::uint32_t> order(n);
  for (std::size_t i = 0; i < n; ++i) order[i] = static_cast<std::uint32_t>(i);
  // A later draw that overlaps an earlier one has a higher level, or the same level and the same
  // state; the stable sort then keeps their order.
  std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
    if (level[a] != level[b]) return level[a] < level[b];
    return state[a] < state[b];
  });
  std::vector<std::uint32_t> merged;
  merged.reserve(indices.size());
  std::vector<DrawCall> out;
  for (std::uint32_t i : order) {
    const DrawCall& d = draws[i];
    // Compares with the last output call whatever its level, so a run can also continue from one
    // level into the next.
    if (out.empty() || !SameState(out.back(), d)) {
      DrawCall m = d;
      m.firstIndex = static_cast<std::uint32_t>(merged.size());
      m.indexCount = 0;
      out.push_back(m);
    }
    // Only indices move. They are absolute, so the vertex list can stay as it is.
    merged.insert(merged.end(), indices.begin() + d.firstIndex, indices.begin() + d.firstIndex + d.indexCount);
    out.back().indexCount += d.indexCount;
  }
  indices.swap(merged);
  draws.swap(out);
}

void CanvasBatch::Draw(const Matrix4x4& viewProj) {
  drawCalls = 0;
  if (draws.empty() || !render::RenderDevice::Ready()) return;
  Gpu& gpu = GpuState();
  if (!gpu.vao) {
    glGenVertexArrays(1, &gpu.vao);
    glGenBuffers(1, &gpu.vbo);
    glGenBuffers(1, &gpu.ibo);
    glBindVertexArray(gpu.vao);
    glBindBuffer(GL_ARRAY_BUFFER, gpu.vbo);
    render::SetVertexLayout();
    // The vertex array records this binding, so binding the array again later brings the index
    // buffer with it.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, gpu.ibo);
  }
  glBindVertexArray(gpu.vao);
  glBindBuffer(GL_ARRAY_BUFFER, gpu.vbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(Vertex)), vertices.data(),
               GL_STREAM_DRAW);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * 4), indices.data(), GL_STREAM_DRAW);
  if (usesStencil) {
    // glClear obeys the stencil write mask, so all bits are opened first. Clearing per batch
    // starts its mask count at 0.
    glStencilMask(0xFF);
    glClearStencil(0);
    glClear(GL_STENCIL_BUFFER_BIT);
  }
  const Matrix4x4 mvp = viewProj * localToWorld;
  const float time = Time::time();
  for (const DrawCall& d : draws) {
    render::ShaderPass& sp = d.material->Bind(0, d.texture, time);
    if (sp.mvpLocation >= 0) glUniformMatrix4fv(sp.mvpLocation, 1, GL_FALSE, mvp.m);
    // Bound again after the material, so the draw reads these buffers whatever Bind left bound.
    glBindVertexArray(gpu.vao);
    SetStencil(d);
    // The last argument is a byte offset: firstIndex 6 with 4-byte indices starts at byte 24.
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(d.indexCount), GL_UNSIGNED_INT,
                   reinterpret_cast<void*>(static_cast<std::uintptr_t>(d.firstIndex) * 4));
    render::Graphics::CountDrawCall();
    ++drawCalls;
  }
  // Puts stencil and colour writes back, since the last draw may have left colour masked off.
  glDisable(GL_STENCIL_TEST);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glBindVertexArray(0);
}

// Camera and world canvases are numbered before overlays, matching the order in which they reach
// the screen.
void BuildCanvasBatches() {
  UISystem* ui = UISystem::Current();
  if (!ui) return;
  int order = 0;
  for (bool overlay : {false, true})
    for (Canvas* c : BatchOwners(overlay)) {
      c->batch->Build(*c);
      c->SetRenderOrderInternal(order++);
    }
}

void DrawOverlayCanvases() {
  const float w = static_cast<float>(Screen::width()), h = static_cast<float>(Screen::height());
  if (w <= 0 || h <= 0) return;
  // One unit is one pixel, matching the pixel positions UpdateRootRectInternal gives overlay
  // canvases.
  const Matrix4x4 proj = Matrix4x4::Ortho(0, w, 0, h, -10000, 10000);
  glViewport(0, 0, static_cast<int>(w), static_cast<int>(h));
  glDisable(GL_SCISSOR_TEST);
  // Over everything the cameras drew, whatever depth a game material tests.
  glDepthMask(GL_TRUE);
  // The depth clear works only with depth writes on, and a scissor left enabled would limit it to
  // part of the screen.
  glClear(GL_DEPTH_BUFFER_BIT);
  for (Canvas* c : BatchOwners(true)) c->batch->Draw(proj);
}

void CollectCanvasesForCamera(render::DrawList& list, const render::Camera& camera) {
  const Transform* ct = camera.transform();
  const Vector3 pos = ct->position(), fwd = ct->forward();
  for (Canvas* c : BatchOwners(false)) {
    Canvas* root = c->rootCanvas();
    const int layer = c->gameObject()->layer;
    // The range check comes before the shift, which is undefined for a negative count or one of 32
    // and more.
    if (layer < 0 || layer > 31 || !(camera.cullingMask & (1 << layer))) continue;
    if (root->renderMode == RenderMode::ScreenSpaceCamera && root->worldCamera.Get() != &camera) continue;
    // For world canvases this is depth along the view direction, not straight-line distance: a
    // canvas at (3, 0, 10) seen from the origin along +z gives 10.
    float distance = root->renderMode == RenderMode::ScreenSpaceCamera
                         ? root->planeDistance
                         : Vector3::Dot(c->transform()->position() - pos, fwd);
    // The list receives a raw pointer to a batch the canvas owns, so the canvas must outlive the
    // list's use of it.
    list.AddCustom(c->batch.get(), render::RenderQueue::Transparent,
                   render::SortingLayer::GetLayerValueFromID(root->sortingLayerID), c->sortingOrder(), distance);
  }
}

void ReleaseCanvasGpu() {
  Gpu& g = GpuState();
  if (g.vao && render::RenderDevice::Ready()) {
    glDeleteVertexArrays(1, &g.vao);
    glDeleteBuffers(1, &g.vbo);
    glDeleteBuffers(1, &g.ibo);
  }
  // Handles are zeroed even when the device is not ready, so the next Draw creates new buffers
  // instead of using stale names.
  g = {};
}

}  // namespace engine::ui
