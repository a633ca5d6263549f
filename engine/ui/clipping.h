// Rectangular clipping: clippers (RectMask2D) cut the graphics below them to
// their rectangle; a clippable graphic takes the intersection of every
// clipper above it, or is culled when it lies wholly outside.
#pragma once
#include <vector>

#include "engine/core/math.h"

namespace engine::ui {

class IClipper {
 public:
  virtual ~IClipper() = default;
  virtual void PerformClipping() = 0;
};

class IClippable {
 public:
  virtual ~IClippable() = default;
  virtual void RecalculateClipping() = 0;
  virtual void Cull(Rect clipRect, bool validRect) = 0;
  virtual void SetClipRect(Rect clipRect, bool validRect) = 0;
};

class ClipperRegistry {
 public:
  static void Register(IClipper* c);
  static void Unregister(IClipper* c);
  // Every clipper's PerformClipping (the rebuild scheduler calls it).
  static void Cull();
};

}  // namespace engine::ui
