// Desktop window helpers: the windowed resolution of a desktop player and a
// component that keeps the window at a fixed width-to-height ratio while it is resized.
// Phones (Android, iPhone) have no window to size: both leave them alone.
#pragma once
#include "engine/core/application.h"
#include "engine/core/component.h"

namespace engine {

class DesktopResolution {
 public:
  // True for the platforms that run in a resizable window (Windows, macOS, Linux
  // players and editors).
  static bool IsDesktop(RuntimePlatform p);
  static bool IsDesktop() { return IsDesktop(Application::platform()); }
  // Sets the window to width x height, windowed, on a desktop platform; returns
  // whether it did.
  static bool Apply(int width, int height);
};

// Keeps the window's width : height at ratioWidth : ratioHeight.
// After a resize the side the user changed is kept and the other follows; sizes
// below the minimum are raised. Does nothing on phones or in full screen.
class WindowRatioLock : public Component {
 public:
  VDX_OBJECT_TYPE(WindowRatioLock, Component)
  unsigned FrameHooks() const override { return kLateUpdate; }

  float ratioWidth = 9;
  float ratioHeight = 16;
  int minWidthPixels = 180;
  int minHeightPixels = 320;
  bool allowFullscreen = true;

  void SetRatio(float width, float height, bool apply = true);
  float ratio() const { return ratioHeight > 0 ? ratioWidth / ratioHeight : 0.0f; }
  // The locked size for a window of width x height, given which side changed.
  void LockedSize(int width, int height, bool widthChanged, int* outWidth, int* outHeight) const;
  // Applies the ratio to the current window now.
  void Enforce();

  void Start() override;
  void LateUpdate() override;

 private:
  int lastWidth_ = 0;
  int lastHeight_ = 0;
  int appliedFrame_ = -1;
};

}  // namespace engine
