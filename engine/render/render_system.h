// The frame's drawing: every enabled camera by depth; per camera, cull by
// layer, collect draw items from the renderers, sort (opaque front to back, then
// transparent by sorting layer, order, queue and distance back to front), batch
// items that share a material and texture, draw, and run the image hooks.
// Headless and windowed runs draw the same way into the screen target; a window
// only shows that target afterwards.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/assets.h"
#include "engine/core/player.h"
#include "engine/render/matrix.h"
#include "engine/render/vertex.h"

namespace engine::render {

class Material;
class Mesh;
class Camera;

// An item that draws itself when the sorted list reaches it (a UI canvas seen
// by a camera: its batches, masks and clipping are its own).
class CustomDraw {
 public:
  virtual ~CustomDraw() = default;
  virtual void Draw(const Matrix4x4& viewProj) = 0;
};

struct DrawItem {
  Material* material = nullptr;
  Object* texture = nullptr;  // drawn as _MainTex (sprites); null keeps the material's
  int queue = 0;
  int layerValue = 0;
  int order = 0;
  float distance = 0;
  std::uint32_t firstIndex = 0, indexCount = 0;  // quads: into the list's index array
  Mesh* mesh = nullptr;                          // meshes: drawn from their own buffers
  CustomDraw* custom = nullptr;                  // draws itself
  Matrix4x4 model;
  int seq = 0;
};

class DrawList {
 public:
  std::vector<Vertex> vertices;
  std::vector<std::uint32_t> indices;
  std::vector<DrawItem> items;
  void Clear() { vertices.clear(); indices.clear(); items.clear(); }
  // Starts an item of quads; add its quads with AddQuad (4 vertices, corner order
  // bottom-left, bottom-right, top-right, top-left).
  DrawItem& BeginQuads(Material* m, Object* texture, int queue, int layerValue, int order, float distance);
  void AddQuad(const Vertex (&v)[4]);
  void AddMesh(Mesh* mesh, Material* m, const Matrix4x4& model, int queue, int layerValue, int order, float distance);
  void AddCustom(CustomDraw* custom, int queue, int layerValue, int order, float distance);
};

struct FrameStats {
  int cameras = 0;
  int items = 0;
  int batches = 0;
  int drawCalls = 0;
  // CPU time of collecting, sorting and batching the items (the GL calls and
  // the driver's work excluded), milliseconds.
  double submitMs = 0;
};

class RenderSystem : public EngineSystem {
 public:
  void EndOfFrame() override;
  void Shutdown() override;

  // Renders every enabled camera into its target (the screen when none), then
  // calls the frame listeners.
  static void RenderFrame();
  static void RenderCamera(Camera& camera);
  static FrameStats lastFrame();
  // Called after each rendered frame (the window shows it, screenshots save it).
  static int AddFrameListener(std::function<void()> fn);
  static void RemoveFrameListener(int id);
  // Called at the start of each frame's drawing (the UI rebuilds its meshes),
  // and after the cameras, with the screen bound (screen-overlay UI; the
  // immediate-mode GUI after it, by a higher `order`; equal orders run in the
  // order they were added).
  static int AddBeforeRenderListener(std::function<void()> fn);
  static int AddOverlayPass(std::function<void()> fn, int order = 0);
  // Adds items to each camera's list after its renderers did (UI canvases
  // that the camera sees).
  static int AddCameraCollector(std::function<void(DrawList&, const Camera&)> fn);
  static void RemoveRenderHook(int id);
  // Releases the renderer's GL objects (device going away).
  static void ReleaseGpu();
};

// Screen capture: the last rendered frame of the screen target.
class ScreenCapture {
 public:
  static std::shared_ptr<Texture2D> CaptureScreenshotAsTexture();
  // Writes the screen as PNG; false (and `error`) when the file cannot be written.
  static bool CaptureScreenshot(const std::string& path, std::string* error = nullptr);
};

}  // namespace engine::render
