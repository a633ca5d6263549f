/*
 * Turns the screen's size or DPI into a scale factor and writes it, with the reference pixels per
 * unit, to the canvas on the same object. ComputeScaleFactor and UnitsPerInch only calculate;
 * Handle checks that the canvas qualifies and applies the result, and OnDisable puts fixed values
 * back.
 */
#include "engine/ui/canvas_scaler.h"

#include <algorithm>
#include <cmath>

#include "engine/core/application.h"
#include "engine/core/component_registry.h"
#include "engine/ui/canvas.h"

namespace engine::ui {

float CanvasScaler::UnitsPerInch() const {
  switch (physicalUnit) {
    case Unit::Centimeters: return 2.54f;
    case Unit::Millimeters: return 25.4f;
    case Unit::Inches: return 1;
    case Unit::Points: return 72;
    case Unit::Picas: return 6;
  }
  return 1;
}

// For a 1600x600 screen and an 800x600 reference the ratios are 2 and 1: Expand gives 1, Shrink
// gives 2, and a blend of 0.5 gives 2^0.5, about 1.41.
float CanvasScaler::ComputeScaleFactor(Vector2 screen, float dpi) const {
  switch (uiScaleMode) {
    case ScaleMode::ConstantPixelSize:
      return scaleFactor;
    case ScaleMode::ScaleWithScreenSize: {
      // Guards the divisions and the logarithms below, which need positive ratios.
      if (referenceResolution.x <= 0 || referenceResolution.y <= 0 || screen.x <= 0 || screen.y <= 0) return 1;
      const float rw = screen.x / referenceResolution.x, rh = screen.y / referenceResolution.y;
      switch (screenMatchMode) {
        case ScreenMatchMode::Expand: return std::min(rw, rh);
        case ScreenMatchMode::Shrink: return std::max(rw, rh);
        case ScreenMatchMode::MatchWidthOrHeight: {
          // Blending in log space keeps the factor symmetric: half-way between
          // twice as wide and twice as tall is 1, not 1.25.
          float m = std::clamp(matchWidthOrHeight, 0.0f, 1.0f);
          float logAvg = std::log2(rw) + (std::log2(rh) - std::log2(rw)) * m;
          return std::pow(2.0f, logAvg);
        }
      }
      return 1;
    }
    case ScaleMode::ConstantPhysicalSize: {
      // One canvas unit is one physical unit: pixels per unit = dpi / units per inch.
      float d = dpi > 0 ? dpi : fallbackScreenDPI;
      // At 96 DPI with points this is 96 / 72, about 1.33 pixels per unit.
      return d / UnitsPerInch();
    }
  }
  return 1;
}

void CanvasScaler::Handle() {
  Canvas* c = GetComponent<Canvas>();
  // Nested canvases are left alone; only a root canvas takes a factor from here.
  if (!c || !c->isRootCanvas() || !IsActive()) return;
  // A world-space canvas is not sized from the screen, so its scale factor stays untouched.
  if (c->renderMode == RenderMode::WorldSpace) {
    c->referencePixelsPerUnit = referencePixelsPerUnit;
    return;
  }
  Rect px = c->pixelRect();
  // With physical sizes, 100 reference pixels per unit, points and a sprite DPI of 96 give 100 *
  // 72 / 96 = 75.
  float f = ComputeScaleFactor({px.width, px.height}, Screen::dpi());
  // Physical sizes: sprites authored at defaultSpriteDPI keep their size.
  c->referencePixelsPerUnit = uiScaleMode == ScaleMode::ConstantPhysicalSize
                                  ? referencePixelsPerUnit * UnitsPerInch() / std::max(1.0f, defaultSpriteDPI)
                                  : referencePixelsPerUnit;
  // A zero or negative factor is dropped and the canvas keeps its previous one.
  if (f > 0) c->set_scaleFactor(f);
}

// Resets to 1 and 100, not to whatever the canvas held before the scaler was enabled.
void CanvasScaler::OnDisable() {
  if (Canvas* c = GetComponent<Canvas>()) {
    c->set_scaleFactor(1);
    c->referencePixelsPerUnit = 100;
  }
}

ENGINE_REGISTER_COMPONENT(CanvasScaler, r.Field("uiScaleMode", &CanvasScaler::uiScaleMode)
                                            .Field("scaleFactor", &CanvasScaler::scaleFactor)
                                            .Field("referencePixelsPerUnit", &CanvasScaler::referencePixelsPerUnit)
                                            .Field("referenceResolution", &CanvasScaler::referenceResolution)
                                            .Field("screenMatchMode", &CanvasScaler::screenMatchMode)
                                            .Field("matchWidthOrHeight", &CanvasScaler::matchWidthOrHeight)
                                            .Field("physicalUnit", &CanvasScaler::physicalUnit)
                                            .Field("fallbackScreenDPI", &CanvasScaler::fallbackScreenDPI)
                                            .Field("defaultSpriteDPI", &CanvasScaler::defaultSpriteDPI))

}  // namespace engine::ui
