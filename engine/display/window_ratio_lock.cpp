/*
 * Keeps a desktop window at a fixed width-to-height ratio by correcting its size after each
 * change. LateUpdate compares the screen with the last size Enforce settled on; when they differ,
 * Enforce picks the side that leads, LockedSize computes the other, and Screen gets the result.
 */
#include "engine/display/window_ratio_lock.h"

#include <algorithm>
#include <cmath>

#include "engine/core/component_registry.h"
#include "engine/core/time.h"

namespace engine {

bool DesktopResolution::IsDesktop(RuntimePlatform p) {
  switch (p) {
    case RuntimePlatform::OSXEditor:
    case RuntimePlatform::OSXPlayer:
    case RuntimePlatform::WindowsPlayer:
    case RuntimePlatform::WindowsEditor:
    case RuntimePlatform::LinuxPlayer:
    case RuntimePlatform::LinuxEditor:
      return true;
    default:
      return false;
  }
}

bool DesktopResolution::Apply(int width, int height) {
  if (!IsDesktop() || width <= 0 || height <= 0) return false;
  Screen::SetResolution(width, height, false);
  return true;
}

// A non-positive side leaves the old ratio in place. With apply false, the new ratio waits for the
// next Enforce, which LateUpdate calls only when the size differs from the remembered one.
void WindowRatioLock::SetRatio(float width, float height, bool apply) {
  if (width <= 0 || height <= 0) return;
  ratioWidth = width;
  ratioHeight = height;
  if (apply) Enforce();
}

// The leading side is raised to its minimum and the other derived from it; if that one falls
// short, it is raised and the leading side recomputed. A ratio of zero or less passes the size
// through.
void WindowRatioLock::LockedSize(int width, int height, bool widthChanged, int* outWidth, int* outHeight) const {
  const float r = ratio();
  if (r <= 0) {
    *outWidth = width;
    *outHeight = height;
    return;
  }
  int w = std::max(width, 1);
  int h = std::max(height, 1);
  if (widthChanged) {
    w = std::max(w, minWidthPixels);
    h = static_cast<int>(std::lround(static_cast<float>(w) / r));
    // At 2:1 with a minimum height of 320, a width of 400 gives height 200, so the result becomes
    // 640 x 320. The width can only grow here, so its minimum still holds.
    if (h < minHeightPixels) {
      h = minHeightPixels;
      w = static_cast<int>(std::lround(static_cast<float>(h) * r));
    }
  } else {
    h = std::max(h, minHeightPixels);
    w = static_cast<int>(std::lround(static_cast<float>(h) * r));
    if (w < minWidthPixels) {
      w = minWidthPixels;
      h = static_cast<int>(std::lround(static_cast<float>(w) / r));
    }
  }
  *outWidth = w;
  *outHeight = h;
}

void WindowRatioLock::Enforce() {
  if (!DesktopResolution::IsDesktop()) return;
  if (Screen::fullScreen() && allowFullscreen) return;
  const int width = Screen::width();
  const int height = Screen::height();
  // The side that moved away from the last size is the one the user dragged.
  bool widthChanged = lastWidth_ == 0 || width != lastWidth_;
  // When both sides moved, the larger change leads and a tie goes to the width: from 360 x 640 to
  // 400 x 660 at 9:16 gives 400 x 711.
  if (lastWidth_ != 0 && width != lastWidth_ && height != lastHeight_) {
    widthChanged = std::abs(width - lastWidth_) >= std::abs(height - lastHeight_);
  } else if (lastWidth_ != 0 && width == lastWidth_) {
    widthChanged = false;
  }
  int w = 0, h = 0;
  LockedSize(width, height, widthChanged, &w, &h);
  if (w != width || h != height) {
    Screen::SetResolution(w, h, false);
    appliedFrame_ = Time::frameCount();
  }
  // Stores the requested size, not the one read, so its arrival does not look like another resize.
  lastWidth_ = w;
  lastHeight_ = h;
}

// Zero means no earlier size, which makes the width lead in the first Enforce.
void WindowRatioLock::Start() {
  lastWidth_ = 0;
  lastHeight_ = 0;
  Enforce();
}

void WindowRatioLock::LateUpdate() {
  // A new window size shows from the next frame; until then the old one reads back.
  if (Time::frameCount() == appliedFrame_) return;
  if (Screen::width() != lastWidth_ || Screen::height() != lastHeight_) Enforce();
}

ENGINE_REGISTER_COMPONENT(WindowRatioLock,
                          r.Field("ratioWidth", &WindowRatioLock::ratioWidth)
                              .Field("ratioHeight", &WindowRatioLock::ratioHeight)
                              .Field("minWidthPixels", &WindowRatioLock::minWidthPixels)
                              .Field("minHeightPixels", &WindowRatioLock::minHeightPixels)
                              .Field("allowFullscreen", &WindowRatioLock::allowFullscreen))

}  // namespace engine
