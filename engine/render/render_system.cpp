/*
 * Draws a frame by turning what each camera can see into one shared list of draw items, sorting it
 * and submitting it to OpenGL ES. RenderFrame runs the before-render hooks, clears the screen,
 * calls RenderCamera for the cameras, then runs the overlays and frame listeners; RenderCamera
 * fills the list and DrawList_ sorts and draws it. The list, the sorted arrays, the GL buffers and
 * the hooks live in one static SystemState, so cameras are drawn one after another, and a hook
 * must not render another camera while the list is being filled or drawn.
 */
#include "engine/render/render_system.h"

#include <algorithm>
#include <chrono>
#include <map>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/assets/assets.h"
#include "engine/io/safe_write.h"
#include "engine/render/camera.h"
#include "engine/render/debug_lines.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/render_device.h"
#include "engine/render/render_texture.h"
#include "engine/render/renderers.h"
#include "engine/render/texture_gpu.h"

namespace engine::render {
namespace {

struct SystemState {
  FrameStats last, current;
  DrawList list;
  std::vector<std::uint32_t> sorted;
  std::vector<int> order;
  GLuint vao = 0, vbo = 0, ibo = 0;
  std::map<int, std::function<void()>> listeners;
  std::map<int, std::function<void()>> beforeRender;
  std::map<std::pair<int, int>, std::function<void()>> overlays;  // by (order, id)
  std::map<int, std::function<void(DrawList&, const Camera&)>> collectors;
  // One counter serves all four kinds of hook, so an id is found in at most one map and
  // RemoveRenderHook can try several without touching another hook.
  int nextListener = 1;
};

SystemState& State() {
  static SystemState s;
  return s;
}

bool IsOpaque(int queue) { return queue <= RenderQueue::GeometryLast; }

// What the sort compares, copied out of the items so that the sort walks one
// small contiguous array.
struct SortKey {
  int opaque;  // 0: opaque (drawn first), 1: transparent
  int k1, k2, k3;
  std::uintptr_t material, texture;
  float distance;  // opaque: front to back; transparent: negated, back to front
  int seq;
};

void SortItems(const std::vector<DrawItem>& items, std::vector<int>& order) {
  static std::vector<SortKey> keys;
  keys.resize(items.size());
  for (size_t i = 0; i < items.size(); ++i) {
    const DrawItem& it = items[i];
    SortKey& k = keys[i];
    k.opaque = IsOpaque(it.queue) ? 0 : 1;
    if (k.opaque == 0) {  // by queue, grouped for batching, front to back
      k.k1 = it.queue;
      k.k2 = k.k3 = 0;
      // The addresses only bring equal materials and textures next to each other for merging;
      // which material comes first has no meaning and can differ between runs.
      k.material = reinterpret_cast<std::uintptr_t>(it.material);
      k.texture = reinterpret_cast<std::uintptr_t>(it.texture);
      k.distance = it.distance;
    } else {  // by sorting layer, order in layer, queue, back to front
      k.k1 = it.layerValue;
      k.k2 = it.order;
      k.k3 = it.queue;
      k.material = k.texture = 0;
      // Negated so that one ascending comparison serves both groups: transparent items at 3 and 7
      // get -3 and -7, and the one at 7 is drawn first, behind the nearer.
      k.distance = -it.distance;
    }
    k.seq = it.seq;
  }
  order.resize(items.size());
  for (size_t i = 0; i < items.size(); ++i) order[i] = static_cast<int>(i);
  std::sort(order.begin(), order.end(), [&](int ia, int ib) {
    const SortKey& a = keys[ia];
    const SortKey& b = keys[ib];
    if (a.opaque != b.opaque) return a.opaque < b.opaque;
    if (a.k1 != b.k1) return a.k1 < b.k1;
    if (a.k2 != b.k2) return a.k2 < b.k2;
    if (a.k3 != b.k3) return a.k3 < b.k3;
    if (a.material != b.material) return a.material < b.material;
    if (a.texture != b.texture) return a.texture < b.texture;
    if (a.distance != b.distance) return a.distance < b.distance;
    return a.seq < b.seq;  // a total order: equal keys keep their collection order
  });
}

void SetMvp(const ShaderPass& pass, const Matrix4x4& mvp) {
  if (pass.mvpLocation >= 0) glUniformMatrix4fv(pass.mvpLocation, 1, GL_FALSE, mvp.m);
}

void DrawList_(Camera& cam, const Matrix4x4& viewProj) {
  SystemState& s = State();
  DrawList& list = s.list;
  const auto sortStart = std::chrono::steady_clock::now();
  SortItems(list.items, s.order);
  // Quads in drawing order, so that a batch is one contiguous index range.
  s.sorted.clear();
  s.sorted.reserve(list.indices.size());
  // Indexed by item number, not by drawing position. With item 0 of 6 indices, item 1 of 12 and
  // the order 1, 0, start[1] is 0 and start[0] is 12; meshes and custom items add no indices and
  // keep 0.
  std::vector<std::uint32_t> start(list.items.size(), 0);
  for (int i : s.order) {
    const DrawItem& it = list.items[i];
    if (it.mesh || it.custom) continue;
    start[i] = static_cast<std::uint32_t>(s.sorted.size());
    s.sorted.insert(s.sorted.end(), list.indices.begin() + it.firstIndex,
                    list.indices.begin() + it.firstIndex + it.indexCount);
  }
  s.current.submitMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - sortStart).count();
  if (!s.vao) {
    glGenVertexArrays(1, &s.vao);
    glGenBuffers(1, &s.vbo);
    glGenBuffers(1, &s.ibo);
    // Attribute pointers take the array buffer that is bound when they are set, so vbo is bound
    // before SetVertexLayout. The index buffer binding is kept in the vertex array, so binding vao
    // later brings ibo back.
    glBindVertexArray(s.vao);
    glBindBuffer(GL_ARRAY_BUFFER, s.vbo);
    SetVertexLayout();
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, s.ibo);
  }
  if (!list.vertices.empty()) {
    // vao has to be bound before the index upload, since GL_ELEMENT_ARRAY_BUFFER refers to the
    // index buffer of whichever vertex array is bound.
    glBindVertexArray(s.vao);
    glBindBuffer(GL_ARRAY_BUFFER, s.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(list.vertices.size() * sizeof(Vertex)),
                 list.vertices.data(), GL_STREAM_DRAW);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(s.sorted.size() * 4), s.sorted.data(),
                 GL_STREAM_DRAW);
  }
  const float time = Time::time();
  for (size_t k = 0; k < s.order.size();) {
    const DrawItem& it = list.items[s.order[k]];
    if (it.custom) {
      ++k;
      it.custom->Draw(viewProj);
      ++s.current.batches;
      continue;
    }
    if (it.mesh) {
      ++k;
      if (!it.mesh->BindForDraw()) continue;
      int passes = it.material->passCount();
      for (int p = 0; p < passes; ++p) {
        ShaderPass& sp = it.material->Bind(p, nullptr, time);
        SetMvp(sp, viewProj * it.model);
        it.mesh->BindForDraw();
        glDrawElements(it.mesh->glTopology(), it.mesh->glIndexCount(), GL_UNSIGNED_INT, nullptr);
        Graphics::CountDrawCall();
      }
      ++s.current.batches;
      continue;
    }
    // Merge the following quad items that share this one's material and texture.
    size_t end = k + 1;
    // If the items 1 and 0 of the example above match, they become one draw of 12 + 6 = 18 indices
    // from offset 0. A mesh or custom item ends the run, because merging across it would change
    // the sorted order.
    std::uint32_t count = it.indexCount;
    while (end < s.order.size()) {
      const DrawItem& n = list.items[s.order[end]];
      if (n.mesh || n.custom || n.material != it.material || n.texture != it.texture) break;
      count += n.indexCount;
      ++end;
    }
    ShaderPass& sp = it.material->Bind(0, it.texture, time);
    // Quads have no model matrix, so their vertices must already be in world space.
    SetMvp(sp, viewProj);
    glBindVertexArray(s.vao);
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(count), GL_UNSIGNED_INT,
                   reinterpret_cast<void*>(static_cast<std::uintptr_t>(start[s.order[k]]) * 4));
    Graphics::CountDrawCall();
    ++s.current.batches;
    k = end;
  }
  glBindVertexArray(0);
  (void)cam;
}

}  // namespace

// Opens an item whose index range starts at the current end of indices and is empty until AddQuad
// extends it. The returned reference points into items, so adding another item may invalidate it.
DrawItem& DrawList::BeginQuads(Material* m, Object* texture, int queue, int layerValue, int order, float distance) {
  DrawItem it;
  it.material = m;
  it.texture = texture;
  it.queue = queue;
  it.layerValue = layerValue;
  it.order = order;
  it.distance = distance;
  it.firstIndex = static_cast<std::uint32_t>(indices.size());
  it.seq = static_cast<int>(items.size());
  items.push_back(it);
  return items.back();
}

// Extends the last item, so a BeginQuads must come first with no AddMesh or AddCustom in between.
// With 8 vertices already in the list, base is 8 and the two triangles are 8, 9, 10 and 8, 10, 11.
void DrawList::AddQuad(const Vertex (&v)[4]) {
  auto base = static_cast<std::uint32_t>(vertices.size());
  vertices.insert(vertices.end(), v, v + 4);
  for (std::uint32_t k : {0u, 1u, 2u, 0u, 2u, 3u}) indices.push_back(base + k);
  items.back().indexCount += 6;
}

void DrawList::AddMesh(Mesh* mesh, Material* m, const Matrix4x4& model, int queue, int layerValue, int order,
                       float distance) {
  DrawItem it;
  it.mesh = mesh;
  it.material = m;
  it.model = model;
  it.queue = queue;
  it.layerValue = layerValue;
  it.order = order;
  it.distance = distance;
  it.seq = static_cast<int>(items.size());
  items.push_back(it);
}

void DrawList::AddCustom(CustomDraw* custom, int queue, int layerValue, int order, float distance) {
  DrawItem it;
  it.custom = custom;
  it.queue = queue;
  it.layerValue = layerValue;
  it.order = order;
  it.distance = distance;
  it.seq = static_cast<int>(items.size());
  items.push_back(it);
}

void RenderSystem::RenderCamera(Camera& cam) {
  RenderDevice::Ensure();
  SystemState& s = State();
  glFrontFace(GL_CW);  // the engine's front faces wind clockwise as seen by the camera
  RenderTexture* target = cam.targetTexture ? cam.targetTexture.get() : nullptr;
  std::vector<RenderImageHook*> hooks = cam.ImageHooksInternal();
  const bool hooked = !hooks.empty() || static_cast<bool>(cam.onRenderImage);
  const Rect pr = cam.pixelRect();
  if (pr.width <= 0 || pr.height <= 0) return;
  std::shared_ptr<RenderTexture> image;
  RenderTexture* drawInto = target;
  int vx = static_cast<int>(pr.x), vy = static_cast<int>(pr.y);
  if (hooked) {
    // The image is only as large as the camera's viewport, so drawing starts at 0, 0 rather than
    // at the viewport's place on the target.
    image = RenderTexture::GetTemporary(static_cast<int>(pr.width), static_cast<int>(pr.height), 24);
    drawInto = image.get();
    vx = vy = 0;
  }
  Graphics::SetRenderTarget(drawInto);
  // SetRenderTarget returns without binding when its target cannot be created; stopping here keeps
  // the clear and the draws off whatever was bound before.
  if (!hooked && !target && !Graphics::ScreenTarget()->IsCreated()) return;
  glViewport(vx, vy, static_cast<int>(pr.width), static_cast<int>(pr.height));
  // glClear ignores the viewport but obeys the scissor box, so this keeps one camera from clearing
  // the part of the target outside its own rectangle.
  glEnable(GL_SCISSOR_TEST);
  glScissor(vx, vy, static_cast<int>(pr.width), static_cast<int>(pr.height));
  GLbitfield clear = 0;
  if (cam.clearFlags == CameraClearFlags::SolidColor || cam.clearFlags == CameraClearFlags::Skybox) {
    const Color& c = cam.backgroundColor;
    glClearColor(c.r, c.g, c.b, c.a);
    clear = GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT;
  } else if (cam.clearFlags == CameraClearFlags::Depth) {
    clear = GL_DEPTH_BUFFER_BIT;
  }
  if (clear) {
    glDepthMask(GL_TRUE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glClear(clear);
  }

  // Cull by layer and collect.
  const auto collectStart = std::chrono::steady_clock::now();
  s.list.Clear();
  Transform* ct = cam.transform();
  const Vector3 camPos = ct->position(), camFwd = ct->forward();
  for (Renderer* r : Renderer::RegistryInternal()) {
    if (r->IsDestroyed() || !r->gameObject() || !r->isActiveAndEnabled()) continue;
    int layer = r->gameObject()->layer;
    // The range test keeps the shift within 32 bits. A cullingMask of 33 has bits 0 and 5 set, so
    // layers 0 and 5 pass.
    if (layer < 0 || layer > 31 || !(cam.cullingMask & (1 << layer))) continue;
    // Depth along the view direction, not straight-line distance: from a camera at the origin
    // facing +z, a renderer at (3, 0, 4) is at 4, not 5.
    float distance = Vector3::Dot(r->transform()->position() - camPos, camFwd);
    r->Collect(s.list, cam, distance);
    r->isVisible = true;
  }
  // This map is walked in place, unlike the copies RenderFrame makes, so a collector must not
  // remove itself while it runs.
  for (auto& [id, fn] : s.collectors) fn(s.list, cam);
  s.current.items += static_cast<int>(s.list.items.size());
  s.current.submitMs +=
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - collectStart).count();
  DrawList_(cam, cam.projectionMatrix() * cam.worldToCameraMatrix());
  DebugLines::DrawForCamera(cam);
  glDisable(GL_SCISSOR_TEST);
  ++s.current.cameras;

  if (hooked) {
    // Chain the hooks; the last one writes the camera's real target.
    std::shared_ptr<RenderTexture> src = image;
    size_t total = hooks.size() + (cam.onRenderImage ? 1 : 0);
    // With two hooks and onRenderImage, the image goes to one temporary, then another, then the
    // real target. Each source is released only after its reader has run, so GetTemporary cannot
    // hand it out as the output of the same step.
    for (size_t i = 0; i < total; ++i) {
      bool last = i + 1 == total;
      std::shared_ptr<RenderTexture> dst =
          last ? nullptr : RenderTexture::GetTemporary(src->width(), src->height(), 0);
      RenderTexture* out = last ? target : dst.get();
      if (i < hooks.size()) hooks[i]->OnRenderImage(src.get(), out);
      else cam.onRenderImage(src.get(), out);
      RenderTexture::ReleaseTemporary(src);
      src = dst;
    }
  }
}

void RenderSystem::RenderFrame() {
  RenderDevice::Ensure();
  SystemState& s = State();
  {
    auto before = s.beforeRender;  // a hook may remove itself
    for (auto& [id, fn] : before) fn();
  }
  s.current = {};
  Graphics::ResetDrawCalls();
  // A frame with no camera shows black, not the previous frame.
  Graphics::SetRenderTarget(nullptr);
  glDisable(GL_SCISSOR_TEST);
  glClearColor(0, 0, 0, 1);
  glDepthMask(GL_TRUE);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  for (Camera* c : Camera::allCameras()) RenderCamera(*c);
  if (!s.overlays.empty()) {
    Graphics::SetRenderTarget(nullptr);
    auto overlays = s.overlays;
    for (auto& [id, fn] : overlays) fn();
  }
  RenderTexture::set_active(nullptr);
  DebugLines::EndFrame();
  s.current.drawCalls = Graphics::drawCalls();
  // Stored before the listeners run, so lastFrame called from one already describes this frame.
  s.last = s.current;
  RenderTexture::AgeTemporaryPool();
  TextureCache::Sweep();
  auto listeners = s.listeners;  // a listener may remove itself
  for (auto& [id, fn] : listeners) fn();
}

FrameStats RenderSystem::lastFrame() { return State().last; }

int RenderSystem::AddFrameListener(std::function<void()> fn) {
  SystemState& s = State();
  int id = s.nextListener++;
  s.listeners[id] = std::move(fn);
  return id;
}

void RenderSystem::RemoveFrameListener(int id) { State().listeners.erase(id); }

int RenderSystem::AddBeforeRenderListener(std::function<void()> fn) {
  SystemState& s = State();
  int id = s.nextListener++;
  s.beforeRender[id] = std::move(fn);
  return id;
}

int RenderSystem::AddOverlayPass(std::function<void()> fn, int order) {
  SystemState& s = State();
  int id = s.nextListener++;
  s.overlays[{order, id}] = std::move(fn);
  return id;
}

int RenderSystem::AddCameraCollector(std::function<void(DrawList&, const Camera&)> fn) {
  SystemState& s = State();
  int id = s.nextListener++;
  s.collectors[id] = std::move(fn);
  return id;
}

// Covers before-render hooks, overlays and collectors, but not frame listeners. Overlays are
// searched by id because their key starts with the order, which the caller does not pass.
void RenderSystem::RemoveRenderHook(int id) {
  SystemState& s = State();
  s.beforeRender.erase(id);
  std::erase_if(s.overlays, [id](const auto& kv) { return kv.first.second == id; });
  s.collectors.erase(id);
}

// A std::exception ends the frame's drawing where it was thrown and is logged. If it comes before
// last is assigned, lastFrame keeps the previous frame's numbers.
void RenderSystem::EndOfFrame() {
  try {
    RenderFrame();
  } catch (const std::exception& e) {
    Debug::LogError(std::string("render: ") + e.what());
  }
}

void RenderSystem::Shutdown() {}

void RenderSystem::ReleaseGpu() {
  SystemState& s = State();
  // The three names are made together, so vao stands for all of them. With no device ready they
  // are only forgotten; zeroing them makes the next DrawList_ create new ones.
  if (s.vao && RenderDevice::Ready()) {
    glDeleteVertexArrays(1, &s.vao);
    glDeleteBuffers(1, &s.vbo);
    glDeleteBuffers(1, &s.ibo);
  }
  s.vao = s.vbo = s.ibo = 0;
  DebugLines::ReleaseGpu();
}

std::shared_ptr<Texture2D> ScreenCapture::CaptureScreenshotAsTexture() { return ReadTarget(nullptr); }

bool ScreenCapture::CaptureScreenshot(const std::string& path, std::string* error) {
  auto tex = CaptureScreenshotAsTexture();
  std::vector<std::uint8_t> png = tex->EncodeToPNG();
  std::string why;
  if (!SafeWriteFile(path, std::string_view(reinterpret_cast<const char*>(png.data()), png.size()), &why)) {
    if (error) *error = why;
    Debug::LogError("ScreenCapture: " + why);
    return false;
  }
  return true;
}

}  // namespace engine::render
