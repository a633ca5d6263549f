// Screen points and rectangles: hit tests and conversions between screen
// pixels and a rectangle's own space. A null camera means a screen-overlay
// canvas, whose world space is screen pixels.
#pragma once
#include "engine/core/math.h"

namespace engine::render {
class Camera;
}

namespace engine::ui {

class RectTransform;

class RectTransformUtility {
 public:
  // The point of the rectangle's plane under `screenPoint`, in its own space.
  // False when the ray misses the plane (parallel to it).
  static bool ScreenPointToLocalPointInRectangle(const RectTransform* rect, Vector2 screenPoint,
                                                 const render::Camera* cam, Vector2& localPoint);
  static bool ScreenPointToWorldPointInRectangle(const RectTransform* rect, Vector2 screenPoint,
                                                 const render::Camera* cam, Vector3& worldPoint);
  // Whether the screen point lies inside the rectangle; `padding` (left,
  // bottom, right, top) shrinks it (negative values grow it).
  static bool RectangleContainsScreenPoint(const RectTransform* rect, Vector2 screenPoint,
                                           const render::Camera* cam, Vector4 padding = {});
  static Vector2 WorldToScreenPoint(const render::Camera* cam, Vector3 worldPoint);
  // Rounds a point of `element` to whole screen pixels of the canvas.
  static Vector2 PixelAdjustPoint(Vector2 point, const RectTransform* element);
};

}  // namespace engine::ui
