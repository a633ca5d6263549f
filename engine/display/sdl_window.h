// The desktop window: SDL2 with an OpenGL ES 3.0 context that the renderer
// adopts, so the window shows exactly the frames a headless run renders (the
// screen target, copied to the window after each frame). Window input reaches
// the engine's Input: the mouse as the mouse and as one touch, the wheel, keys
// (Escape is the back key); a resize becomes the screen size.
#pragma once
#include <memory>
#include <string>

#include "engine/core/math.h"

struct SDL_Window;

namespace engine {

class Player;
class Texture2D;

class DesktopWindow {
 public:
  // Opens a window of the screen's size; null and `error` when no display or GL
  // ES 3.0 context can be had.
  static std::unique_ptr<DesktopWindow> Open(const std::string& title, int width, int height, std::string* error);
  ~DesktopWindow();
  DesktopWindow(const DesktopWindow&) = delete;
  DesktopWindow& operator=(const DesktopWindow&) = delete;

  // Takes the window's pending events into Input and Screen for the next frame.
  // False once the window was closed.
  bool PumpEvents();
  // Copies the rendered screen target into the window and shows it.
  void Present();
  // What the window's framebuffer holds now (before the next Present).
  std::shared_ptr<Texture2D> ReadBack();
  int drawableWidth() const;
  int drawableHeight() const;
  SDL_Window* handle() const { return window_; }

  // Runs the player in real time until it quits, the window closes or `frames`
  // frames ran (0: no limit). Returns the player's exit code.
  int Run(Player& player, int frames, int targetFps);

 private:
  DesktopWindow() = default;
  SDL_Window* window_ = nullptr;
  void* context_ = nullptr;
  int listener_ = 0;
  // The pointer as one touch: held between press and release.
  bool touchHeld_ = false;
  bool touchBegan_ = false;
  bool touchEnded_ = false;
  bool touchMoved_ = false;
  Vector2 touchPos_{};
  Vector2 lastTouchPos_{};
  bool closed_ = false;
};

}  // namespace engine
