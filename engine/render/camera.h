// Cameras: orthographic or perspective views of the scene, drawn in depth order.
// A camera sees the objects whose layer is in its culling mask, clears its
// viewport as its clear flags say, and draws into its target texture or the
// screen. Image hooks (components on the camera's object that implement
// RenderImageHook, or the onRenderImage callback) get the finished image as a
// source texture and write the one shown.
#pragma once
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/enum_names.h"
#include "engine/core/math.h"
#include "engine/render/matrix.h"

namespace engine::render {

class RenderTexture;

enum class CameraClearFlags : int { Skybox = 1, SolidColor = 2, Color = 2, Depth = 3, Nothing = 4 };
constexpr auto EnumNames(CameraClearFlags) {
  using enum CameraClearFlags;
  return MakeEnumNames<CameraClearFlags>(
      {{"Skybox", Skybox}, {"SolidColor", SolidColor}, {"Color", Color}, {"Depth", Depth}, {"Nothing", Nothing}});
}

struct Ray {
  Vector3 origin{};
  Vector3 direction{0, 0, 1};
  Vector3 GetPoint(float distance) const { return origin + direction * distance; }
};

class RenderImageHook {
 public:
  virtual ~RenderImageHook() = default;
  // Writes `destination` (null: the screen) from `source`.
  virtual void OnRenderImage(RenderTexture* source, RenderTexture* destination) = 0;
};

class Camera : public Component {
 public:
  Camera();
  ~Camera() override;
  VDX_OBJECT_TYPE(Camera, Component)
  unsigned FrameHooks() const override { return 0; }

  bool orthographic = true;
  float orthographicSize = 5.0f;  // half the view's height in world units
  float fieldOfView = 60.0f;      // vertical, degrees
  float nearClipPlane = 0.3f;
  float farClipPlane = 1000.0f;
  float depth = 0.0f;
  CameraClearFlags clearFlags = CameraClearFlags::SolidColor;
  Color backgroundColor{0.19f, 0.30f, 0.47f, 1.0f};
  int cullingMask = -1;           // every layer
  Rect rect{0, 0, 1, 1};          // viewport, normalised to the target
  std::shared_ptr<RenderTexture> targetTexture;
  std::function<void(RenderTexture* source, RenderTexture* destination)> onRenderImage;

  // The enabled camera tagged "MainCamera" (the first by depth), or null.
  static Camera* main();
  static std::vector<Camera*> allCameras();  // enabled ones, by depth
  static int allCamerasCount() { return static_cast<int>(allCameras().size()); }

  Rect pixelRect() const;
  int pixelWidth() const { return static_cast<int>(pixelRect().width); }
  int pixelHeight() const { return static_cast<int>(pixelRect().height); }
  float aspect() const;
  Matrix4x4 worldToCameraMatrix() const;  // GL convention: looks down -z
  Matrix4x4 projectionMatrix() const;

  // Screen points are in pixels of the target, (0, 0) at the bottom left; z is the
  // distance in world units in front of the camera.
  Vector3 ScreenToWorldPoint(Vector3 screen) const;
  Vector3 WorldToScreenPoint(Vector3 world) const;
  Vector3 ViewportToWorldPoint(Vector3 viewport) const;
  Vector3 WorldToViewportPoint(Vector3 world) const;
  Ray ScreenPointToRay(Vector3 screen) const;

  // Renders this camera now (the frame renders every enabled camera by itself).
  void Render();

  // ---- internal ----
  static std::vector<Camera*>& RegistryInternal();
  std::vector<RenderImageHook*> ImageHooksInternal() const;

 protected:
  void OnDestroyNow() override;

 private:
  int targetWidth() const;
  int targetHeight() const;
};

}  // namespace engine::render
