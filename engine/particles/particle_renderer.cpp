/*
 * Turns live particles and their trails into camera-facing quads and hands them to the draw list.
 * Baking works in world space: positions go through ToWorld, corners are built around them from
 * the camera's axes, and a last step converts the vertices back if the caller wants simulation
 * space. Collect bakes trails and then particles into one scratch mesh, so each bake must be
 * submitted before the next one clears it.
 */
#include "engine/particles/particle_renderer.h"

#include <algorithm>
#include <cmath>

#include "engine/core/component_registry.h"
#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/render/camera.h"
#include "engine/render/material.h"
#include "engine/render/render_system.h"
#include "engine/render/vertex.h"

namespace engine::particles {

ENGINE_REGISTER_COMPONENT(ParticleSystemRenderer)

namespace {

constexpr float kDegToRad = 3.14159265358979f / 180.0f;

struct Facing {
  Vector3 right{1, 0, 0}, up{0, 1, 0}, forward{0, 0, 1};
};

Facing FacingOf(const render::Camera* camera) {
  Facing f;
  if (camera) {
    Transform* t = camera->transform();
    f.right = t->right();
    f.up = t->up();
    f.forward = t->forward();
  }
  return f;
}

// Undoes ToWorld for one point. A custom space whose transform is not there falls back to world
// coordinates, so the point comes back unchanged.
Vector3 FromWorld(const ParticleSystem& ps, Vector3 w) {
  switch (ps.settings.main.simulationSpace) {
    case SimulationSpace::Local: return ps.transform()->InverseTransformPoint(w);
    case SimulationSpace::World: return w;
    case SimulationSpace::Custom:
      if (Transform* c = ps.customSimulationSpace.Get()) return c->InverseTransformPoint(w);
      return w;
  }
  return w;
}

// Corners run around the quad from bottom-left, so 0 and 3 are the left edge, coloured c0, and 1
// and 2 the right edge, coloured c1. Indices are offset by the vertices already present: the
// second quad has base 4 and the triangles 4, 5, 6 and 4, 6, 7.
void PutQuad(ParticleMesh& out, const Vector3 (&corners)[4], Color c0, Color c1) {
  const int base = static_cast<int>(out.positions.size());
  static const Vector2 uv[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  for (int k = 0; k < 4; ++k) {
    out.positions.push_back(corners[k]);
    out.uvs.push_back(uv[k]);
    out.colors.push_back(k == 0 || k == 3 ? c0 : c1);
  }
  for (int k : {0, 1, 2, 0, 2, 3}) out.triangles.push_back(base + k);
}

// Vertices arrive in world space, so nothing is left to do when the caller wants that or the
// system simulates there.
void Finish(const ParticleSystem& ps, ParticleMesh& out, std::size_t from, bool useTransform) {
  if (useTransform || ps.settings.main.simulationSpace == SimulationSpace::World) return;
  for (std::size_t i = from; i < out.positions.size(); ++i) out.positions[i] = FromWorld(ps, out.positions[i]);
}

// mat must not be null once the mesh has vertices. Each quad is copied into a local array, so the
// list gets no pointer into the mesh and the caller may refill it afterwards.
void Submit(render::DrawList& list, const ParticleMesh& mesh, render::Material* mat, int layerValue, int order,
            float distance) {
  if (mesh.positions.empty()) return;
  list.BeginQuads(mat, nullptr, mat->renderQueue(), layerValue, order, distance);
  for (std::size_t q = 0; q + 3 < mesh.positions.size(); q += 4) {
    render::Vertex v[4];
    for (int k = 0; k < 4; ++k) {
      const Vector3& p = mesh.positions[q + k];
      const Vector2& uv = mesh.uvs[q + k];
      const Color& c = mesh.colors[q + k];
      v[k] = {p.x, p.y, p.z, uv.x, uv.y, render::ColorByte(c.r), render::ColorByte(c.g), render::ColorByte(c.b),
              render::ColorByte(c.a)};
    }
    list.AddQuad(v);
  }
}

}  // namespace

void ParticleSystemRenderer::BakeMesh(ParticleMesh& out, const render::Camera* camera, bool useTransform) const {
  out.Clear();
  auto* ps = GetComponent<ParticleSystem>();
  if (!ps) return;
  const Facing f = FacingOf(camera);
  const auto& particles = ps->particles();
  out.positions.reserve(particles.size() * 4);
  out.uvs.reserve(particles.size() * 4);
  out.colors.reserve(particles.size() * 4);
  out.triangles.reserve(particles.size() * 6);
  for (const Particle& p : particles) {
    const Vector3 c = ps->ToWorld(p.position);
    const float h = ps->CurrentSize(p) / 2;
    const float r = p.rotation * kDegToRad, cs = std::cos(r), sn = std::sin(r);
    // Rotates the camera's axes within their own plane and scales them to half the size: at 90
    // degrees right becomes the old up, and up the old -right.
    const Vector3 right = (f.right * cs + f.up * sn) * h, up = (f.up * cs - f.right * sn) * h;
    const Vector3 corners[4] = {c - right - up, c + right - up, c + right + up, c - right + up};
    const Color col = ps->CurrentColor(p);
    PutQuad(out, corners, col, col);
  }
  Finish(*ps, out, 0, useTransform);
}

void ParticleSystemRenderer::BakeTrailsMesh(ParticleMesh& out, const render::Camera* camera, bool useTransform) const {
  out.Clear();
  auto* ps = GetComponent<ParticleSystem>();
  if (!ps || !ps->settings.trails.enabled) return;
  const TrailModule& tr = ps->settings.trails;
  const Facing f = FacingOf(camera);
  std::vector<Vector3> pts;
  for (const Particle& p : ps->particles()) {
    if (!p.hasTrail || p.trail.empty()) continue;
    pts.clear();
    for (const TrailPoint& q : p.trail) pts.push_back(ps->ToWorld(q.position));
    const Vector3 head = ps->ToWorld(p.position);
    // The ribbon has to reach the particle itself, but a head lying on the last recorded point
    // would only add a segment of no length.
    if (Vector3::Distance(pts.back(), head) > 1e-6f) pts.push_back(head);
    if (pts.size() < 2) continue;
    const float h = ps->CurrentSize(p) * tr.widthMultiplier / 2;
    const Color base = tr.inheritParticleColor ? ps->CurrentColor(p) : Color::white();
    // With five points, i = 4 (the head) gives k = 0 and i = 0 gives k = 1. At least two points
    // are left here, so the divisor is not zero.
    auto colourAt = [&](std::size_t i) {  // head (last point) 0 .. tail 1
      const float k = 1.0f - static_cast<float>(i) / static_cast<float>(pts.size() - 1);
      Color g = tr.colorOverTrail.Evaluate(k, 0);
      return Color{base.r * g.r, base.g * g.g, base.b * g.b, base.a * g.a};
    };
    for (std::size_t i = 0; i + 1 < pts.size(); ++i) {
      Vector3 d = pts[i + 1] - pts[i];
      // Perpendicular to both the segment and the view direction, so the ribbon turns its width to
      // the camera. The product vanishes for a segment along the view direction; skipping that one
      // avoids a division by almost zero.
      Vector3 n = Vector3::Cross(d, f.forward);
      const float len = n.magnitude();
      if (len < 1e-6f) continue;
      n = n * (h / len);
      const Vector3 corners[4] = {pts[i] - n, pts[i + 1] - n, pts[i + 1] + n, pts[i] + n};
      PutQuad(out, corners, colourAt(i), colourAt(i + 1));
    }
  }
  Finish(*ps, out, 0, useTransform);
}

render::Bounds ParticleSystemRenderer::bounds() const {
  auto* ps = GetComponent<ParticleSystem>();
  if (!ps || ps->particles().empty()) return {};
  // Starting from the first particle's centre rather than from zero keeps the world origin out of
  // the box.
  Vector3 lo = ps->ToWorld(ps->particles()[0].position), hi = lo;
  for (const Particle& p : ps->particles()) {
    Vector3 w = ps->ToWorld(p.position);
    const float h = ps->CurrentSize(p) / 2;
    lo = {std::min(lo.x, w.x - h), std::min(lo.y, w.y - h), std::min(lo.z, w.z - h)};
    hi = {std::max(hi.x, w.x + h), std::max(hi.y, w.y + h), std::max(hi.z, w.z + h)};
  }
  // Centre and half extents: lo.x = 2 and hi.x = 6 give 4 and 2.
  return {(lo + hi) * 0.5f, (hi - lo) * 0.5f};
}

std::shared_ptr<render::Material> ParticleSystemRenderer::DefaultMaterial() const {
  return render::SpriteRenderer::SpriteDefaultMaterial();
}

void ParticleSystemRenderer::Collect(render::DrawList& list, const render::Camera& camera, float distance) {
  auto* ps = GetComponent<ParticleSystem>();
  if (!ps || ps->particles().empty()) return;
  render::Material* mat = EffectiveMaterial();
  const int layer = render::SortingLayer::GetLayerValueFromID(sortingLayerID);
  if (ps->settings.trails.enabled) {
    BakeTrailsMesh(scratch_, &camera, true);
    Submit(list, scratch_, trailMaterial ? trailMaterial.get() : mat, layer, sortingOrder, distance);
  }
  BakeMesh(scratch_, &camera, true);
  Submit(list, scratch_, mat, layer, sortingOrder, distance);
}

}  // namespace engine::particles
