/*
 * Keeps the list of cameras and converts between world, viewport and screen coordinates. Cameras
 * enter the list on construction and leave it when destroyed; allCameras filters and sorts it, and
 * main picks from that result. The screen conversions go through pixelRect to viewport coordinates
 * and from there to camera space by position and rotation, while the two matrices describe the
 * view and projection. Sizes come from the target texture if there is one, otherwise from the
 * screen.
 */
#include "engine/render/camera.h"

#include <algorithm>
#include <cmath>

#include "engine/core/application.h"
#include "engine/core/component_registry.h"
#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/render/render_system.h"
#include "engine/render/render_texture.h"

namespace engine::render {

// Scene files name cameras by type; the fields they may set.
ENGINE_REGISTER_COMPONENT(Camera, r.Field("orthographic", &Camera::orthographic)
                                      .Field("orthographicSize", &Camera::orthographicSize)
                                      .Field("fieldOfView", &Camera::fieldOfView)
                                      .Field("nearClipPlane", &Camera::nearClipPlane)
                                      .Field("farClipPlane", &Camera::farClipPlane)
                                      .Field("depth", &Camera::depth)
                                      .Field("backgroundColor", &Camera::backgroundColor)
                                      .Field("cullingMask", &Camera::cullingMask)
                                      .Field("rect", &Camera::rect))

std::vector<Camera*>& Camera::RegistryInternal() {
  static std::vector<Camera*> all;
  return all;
}

Camera::Camera() { RegistryInternal().push_back(this); }

Camera::~Camera() {
  auto& all = RegistryInternal();
  all.erase(std::remove(all.begin(), all.end(), this), all.end());
}

// Leaves the list at once, even if the object's memory is freed later; the destructor's own
// removal then finds nothing.
void Camera::OnDestroyNow() {
  auto& all = RegistryInternal();
  all.erase(std::remove(all.begin(), all.end(), this), all.end());
  Component::OnDestroyNow();
}

std::vector<Camera*> Camera::allCameras() {
  std::vector<Camera*> out;
  for (Camera* c : RegistryInternal())
    if (!c->IsDestroyed() && c->gameObject() && c->isActiveAndEnabled()) out.push_back(c);
  // Stable, so cameras of equal depth keep their creation order, which also decides between two
  // main cameras.
  std::stable_sort(out.begin(), out.end(), [](Camera* a, Camera* b) { return a->depth < b->depth; });
  return out;
}

Camera* Camera::main() {
  for (Camera* c : allCameras())
    if (c->gameObject()->tag == "MainCamera") return c;
  return nullptr;
}

int Camera::targetWidth() const { return targetTexture ? targetTexture->width() : Screen::width(); }
int Camera::targetHeight() const { return targetTexture ? targetTexture->height() : Screen::height(); }

Rect Camera::pixelRect() const {
  float w = static_cast<float>(targetWidth()), h = static_cast<float>(targetHeight());
  float x0 = std::clamp(rect.x, 0.0f, 1.0f), y0 = std::clamp(rect.y, 0.0f, 1.0f);
  // The edges are clamped, not the width: on an 800 pixel target, x 0.5 with width 1 runs from 0.5
  // to 1 and gives 400 pixels starting at 400.
  float x1 = std::clamp(rect.x + rect.width, 0.0f, 1.0f), y1 = std::clamp(rect.y + rect.height, 0.0f, 1.0f);
  return {std::round(x0 * w), std::round(y0 * h), std::round((x1 - x0) * w), std::round((y1 - y0) * h)};
}

float Camera::aspect() const {
  Rect r = pixelRect();
  return r.height > 0 ? r.width / r.height : 1.0f;
}

Matrix4x4 Camera::worldToCameraMatrix() const {
  Transform* t = transform();
  // The scale is left out so that a scaled object does not resize its view. The z flip below turns
  // the engine's +z forward into GL's -z.
  Matrix4x4 world = Matrix4x4::TRS(t->position(), t->rotation(), Vector3{1, 1, 1});
  return Matrix4x4::Scale({1, 1, -1}) * world.inverse();
}

Matrix4x4 Camera::projectionMatrix() const {
  float a = aspect();
  if (orthographic) {
    float h = orthographicSize, w = h * a;
    return Matrix4x4::Ortho(-w, w, -h, h, nearClipPlane, farClipPlane);
  }
  return Matrix4x4::Perspective(fieldOfView, a, nearClipPlane, farClipPlane);
}

Vector3 Camera::ViewportToWorldPoint(Vector3 vp) const {
  // Camera space (engine convention, +z forward) at the asked distance.
  float nx = vp.x * 2 - 1, ny = vp.y * 2 - 1, d = vp.z;
  // In perspective the half height grows with distance: at 90 degrees and d = 2 it is 2 * tan(45)
  // = 2. In orthographic views it does not depend on d.
  float halfH = orthographic ? orthographicSize : d * std::tan(fieldOfView * kDeg2Rad / 2);
  Vector3 local{nx * halfH * aspect(), ny * halfH, d};
  Transform* t = transform();
  return t->position() + t->rotation() * local;
}

Vector3 Camera::WorldToViewportPoint(Vector3 world) const {
  Transform* t = transform();
  Vector3 local = t->rotation().Inverse() * (world - t->position());
  float halfH = orthographic ? orthographicSize : local.z * std::tan(fieldOfView * kDeg2Rad / 2);
  // A point at the camera's own depth gives 0 in perspective; a tiny value avoids dividing by
  // zero.
  if (halfH == 0) halfH = 1e-6f;
  return {(local.x / (halfH * aspect()) + 1) / 2, (local.y / halfH + 1) / 2, local.z};
}

Vector3 Camera::ScreenToWorldPoint(Vector3 s) const {
  Rect r = pixelRect();
  return ViewportToWorldPoint({(s.x - r.x) / std::max(1.0f, r.width), (s.y - r.y) / std::max(1.0f, r.height), s.z});
}

Vector3 Camera::WorldToScreenPoint(Vector3 world) const {
  Rect r = pixelRect();
  Vector3 v = WorldToViewportPoint(world);
  return {r.x + v.x * r.width, r.y + v.y * r.height, v.z};
}

Ray Camera::ScreenPointToRay(Vector3 s) const {
  Vector3 a = ScreenToWorldPoint({s.x, s.y, nearClipPlane});
  if (orthographic) return {a, transform()->forward()};
  // A second point one unit deeper on the same pixel gives the direction. s.z is ignored, and the
  // ray starts on the near plane, not at the camera.
  Vector3 b = ScreenToWorldPoint({s.x, s.y, nearClipPlane + 1});
  return {a, (b - a).normalized()};
}

// RenderImageHook is not a Component, so each enabled component is asked by cast. The pointers
// stay owned by the object and come in component order.
std::vector<RenderImageHook*> Camera::ImageHooksInternal() const {
  std::vector<RenderImageHook*> out;
  for (auto& c : gameObject()->components())
    if (!c->IsDestroyed() && c->enabled())
      if (auto* h = dynamic_cast<RenderImageHook*>(c.get())) out.push_back(h);
  return out;
}

void Camera::Render() { RenderSystem::RenderCamera(*this); }

}  // namespace engine::render
