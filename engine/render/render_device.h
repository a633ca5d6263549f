// The GL ES 3.0 device: one per process. Headless by default (EGL on Mesa's
// surfaceless platform: no display, no GPU); a window adopts the context it made
// current instead. Everything that owns GL objects runs on the thread that made
// the context current (the main thread).
#pragma once
#include <string>

namespace engine::render {

struct RenderDeviceInfo {
  std::string vendor, renderer, version;
  int maxTextureSize = 0;
};

class RenderDevice {
 public:
  // Makes a context current: the adopted one when a window set it, otherwise a
  // new headless context. Throws std::runtime_error when none can be made.
  static void Ensure();
  static bool Ready();
  // The window calls this with its context current before the first draw.
  static void AdoptCurrentContext();
  static const RenderDeviceInfo& Info();
  // Changes whenever a context is made or adopted: GL names kept from an older
  // generation mean nothing in the current context.
  static int generation();
  // Drops the headless context (process exit; tests that check a fresh start).
  static void Shutdown();
};

}  // namespace engine::render
