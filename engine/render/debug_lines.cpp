/*
 * Collects coloured world-space segments in one process-wide list and draws them for a camera with
 * a single GL_LINES call. Add queues lines while the switch is on, DrawForCamera builds a mesh
 * from the list and marks its lines drawn, and EndFrame drops the finished ones. EndFrame has to
 * run after the frame's last camera, or later cameras miss the one-frame lines.
 */
#include "engine/render/debug_lines.h"

#include <memory>
#include <vector>

#include "engine/core/time.h"
#include "engine/render/camera.h"
#include "engine/render/gl.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/render_system.h"
#include "engine/render/render_texture.h"
#include "engine/render/shader.h"

namespace engine::render {
namespace {

struct Line {
  Vector3 from, to;
  Color color;
  float until;  // game time; < 0: one frame
  bool drawn = false;
};

struct State {
  bool enabled = false;
  std::vector<Line> lines;
  std::shared_ptr<Mesh> mesh;
  std::shared_ptr<Material> material;
};

State& S() {
  static State s;
  return s;
}

}  // namespace

void DebugLines::SetEnabled(bool on) {
  S().enabled = on;
  if (!on) S().lines.clear();
}
bool DebugLines::enabled() { return S().enabled; }

void DebugLines::Add(Vector3 from, Vector3 to, Color color, float duration) {
  State& s = S();
  if (!s.enabled) return;
  // A run that renders nothing (or rarely) must not pile lines up for ever.
  constexpr size_t kMaxLines = 65536;
  // At 65536 lines the oldest 16384 go, leaving 49152. Dropping a quarter at once keeps the cost
  // of shifting the vector off the next Adds.
  if (s.lines.size() >= kMaxLines) s.lines.erase(s.lines.begin(), s.lines.begin() + kMaxLines / 4);
  s.lines.push_back(Line{from, to, color, duration > 0 ? Time::time() + duration : -1.0f});
}

int DebugLines::count() { return static_cast<int>(S().lines.size()); }
void DebugLines::Clear() { S().lines.clear(); }

void DebugLines::DrawForCamera(const Camera& camera) {
  State& s = S();
  if (!s.enabled || s.lines.empty()) return;
  if (!s.mesh) {
    s.mesh = std::make_shared<Mesh>();
    s.mesh->MarkDynamic();
    s.material = std::make_shared<Material>(Shader::FindShared("Unlit/VertexColor"));
    s.material->set_name("Debug-Lines");
  }
  std::vector<Vector3> verts;
  std::vector<Color> colors;
  std::vector<int> indices;
  for (Line& l : s.lines) {
    l.drawn = true;
    indices.push_back(static_cast<int>(verts.size()));
    indices.push_back(static_cast<int>(verts.size()) + 1);
    verts.push_back(l.from);
    verts.push_back(l.to);
    colors.push_back(l.color);
    colors.push_back(l.color);
  }
  s.mesh->set_vertices(std::move(verts));
  s.mesh->set_colors(std::move(colors));
  s.mesh->SetIndices(std::move(indices), MeshTopology::Lines);
  if (!s.mesh->BindForDraw()) return;
  const Matrix4x4 mvp = camera.projectionMatrix() * camera.worldToCameraMatrix();
  ShaderPass& pass = s.material->Bind(0, nullptr, Time::time());
  if (pass.mvpLocation >= 0) glUniformMatrix4fv(pass.mvpLocation, 1, GL_FALSE, mvp.m);
  // The mesh is clean after the first call, so this one only binds its vertex array again.
  s.mesh->BindForDraw();
  // Has to follow Bind, which sets the depth test from the pass state.
  glDisable(GL_DEPTH_TEST);  // over the scene, like an editor's gizmos
  glDrawElements(s.mesh->glTopology(), s.mesh->glIndexCount(), GL_UNSIGNED_INT, nullptr);
  Graphics::CountDrawCall();
  glBindVertexArray(0);
}

void DebugLines::EndFrame() {
  State& s = S();
  const float now = Time::time();
  // A one-frame line waits until a camera has drawn it. A timed one goes by the clock, drawn or
  // not: added at 10 with duration 2, it leaves at the first call where time is 12 or more.
  std::erase_if(s.lines, [now](const Line& l) { return l.until < 0 ? l.drawn : l.until <= now; });
}

// Both go together because DrawForCamera tests only the mesh before it builds the pair again.
// Queued lines stay.
void DebugLines::ReleaseGpu() {
  S().mesh.reset();
  S().material.reset();
}

}  // namespace engine::render
