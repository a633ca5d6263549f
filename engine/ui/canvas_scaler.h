// Sets a root canvas's scale factor from the screen:
//   ConstantPixelSize     scaleFactor as set (1: one canvas unit per pixel)
//   ScaleWithScreenSize   the canvas keeps referenceResolution units; with
//                         MatchWidthOrHeight the factor blends the width and
//                         height ratios logarithmically by matchWidthOrHeight
//                         (0 width, 1 height); Expand takes the smaller ratio
//                         (all of the reference fits), Shrink the larger
//   ConstantPhysicalSize  sizes in physical units at the screen's DPI
// Runs before the canvases are sized, every frame, so a window resize shows
// at once.
#pragma once
#include "engine/core/enum_names.h"
#include "engine/ui/ui_behaviour.h"

namespace engine::ui {

class CanvasScaler : public UIBehaviour {
 public:
  enum class ScaleMode : int { ConstantPixelSize = 0, ScaleWithScreenSize = 1, ConstantPhysicalSize = 2 };
  friend constexpr auto EnumNames(ScaleMode) {
    using enum ScaleMode;
    return MakeEnumNames<ScaleMode>({{"ConstantPixelSize", ConstantPixelSize},
                                     {"ScaleWithScreenSize", ScaleWithScreenSize},
                                     {"ConstantPhysicalSize", ConstantPhysicalSize}});
  }
  enum class ScreenMatchMode : int { MatchWidthOrHeight = 0, Expand = 1, Shrink = 2 };
  friend constexpr auto EnumNames(ScreenMatchMode) {
    using enum ScreenMatchMode;
    return MakeEnumNames<ScreenMatchMode>(
        {{"MatchWidthOrHeight", MatchWidthOrHeight}, {"Expand", Expand}, {"Shrink", Shrink}});
  }
  enum class Unit : int { Centimeters = 0, Millimeters = 1, Inches = 2, Points = 3, Picas = 4 };
  friend constexpr auto EnumNames(Unit) {
    using enum Unit;
    return MakeEnumNames<Unit>({{"Centimeters", Centimeters}, {"Millimeters", Millimeters}, {"Inches", Inches},
                                {"Points", Points}, {"Picas", Picas}});
  }

  VDX_OBJECT_TYPE(CanvasScaler, UIBehaviour)
  unsigned FrameHooks() const override { return 0; }

  ScaleMode uiScaleMode = ScaleMode::ConstantPixelSize;
  float scaleFactor = 1;
  float referencePixelsPerUnit = 100;
  Vector2 referenceResolution{800, 600};
  ScreenMatchMode screenMatchMode = ScreenMatchMode::MatchWidthOrHeight;
  float matchWidthOrHeight = 0;
  Unit physicalUnit = Unit::Points;
  float fallbackScreenDPI = 96;
  float defaultSpriteDPI = 96;
  // World-space canvases: pixels per unit for dynamically made textures (text).
  float dynamicPixelsPerUnit = 1;

  // The factor for a screen of this size (and DPI, for physical sizes).
  float ComputeScaleFactor(Vector2 screenSize, float dpi) const;
  float UnitsPerInch() const;
  // Applies the factor to the canvas on the object.
  void Handle();
  void OnEnable() override { Handle(); }
  void OnDisable() override;
};

}  // namespace engine::ui
