/*
 * Shows the engine's frames in an SDL window and turns that window's events into engine input.
 * Open creates the window and its OpenGL ES context, hands the context to the renderer and
 * registers Present as a frame listener. Run is the real-time loop: each pass calls PumpEvents,
 * which feeds Input and Screen, then steps the player, then sleeps until the next frame is due.
 * The touch flags persist between PumpEvents calls, because one press is reported as a touch over
 * several frames.
 */
#include "engine/display/sdl_window.h"

#include <SDL2/SDL.h>

#include <chrono>
#include <thread>
#include <vector>

#include "engine/core/application.h"
#include "engine/core/input.h"
#include "engine/core/player.h"
#include "engine/render/gl.h"
#include "engine/render/render_device.h"
#include "engine/render/render_system.h"
#include "engine/render/render_texture.h"

namespace engine {
using render::Graphics;
using render::RenderDevice;
using render::RenderSystem;
using render::RenderTexture;
namespace {

// Digits and letters are cast straight through, which relies on KeyCode giving them the same
// values as SDL, where they are the ASCII codes (SDLK_a is 97). PumpEvents drops a key that maps
// to None.
KeyCode MapKey(SDL_Keycode k) {
  if (k == SDLK_ESCAPE) return KeyCode::Escape;
  if (k == SDLK_BACKSPACE) return KeyCode::Backspace;
  if (k == SDLK_TAB) return KeyCode::Tab;
  if (k == SDLK_RETURN) return KeyCode::Return;
  if (k == SDLK_SPACE) return KeyCode::Space;
  if (k == SDLK_DELETE) return KeyCode::Delete;
  if (k == SDLK_UP) return KeyCode::UpArrow;
  if (k == SDLK_DOWN) return KeyCode::DownArrow;
  if (k == SDLK_LEFT) return KeyCode::LeftArrow;
  if (k == SDLK_RIGHT) return KeyCode::RightArrow;
  if (k == SDLK_F1) return KeyCode::F1;
  if (k == SDLK_MENU) return KeyCode::Menu;
  if ((k >= SDLK_0 && k <= SDLK_9) || (k >= SDLK_a && k <= SDLK_z)) return static_cast<KeyCode>(k);
  return KeyCode::None;
}

// SDL numbers the middle button 2 and the right one 3, while the engine has right as 1 and middle
// as 2, so the number cannot just be shifted. PumpEvents skips extra buttons, which give -1.
int MapButton(Uint8 b) {
  switch (b) {
    case SDL_BUTTON_LEFT: return 0;
    case SDL_BUTTON_RIGHT: return 1;
    case SDL_BUTTON_MIDDLE: return 2;
    default: return -1;
  }
}

}  // namespace

std::unique_ptr<DesktopWindow> DesktopWindow::Open(const std::string& title, int width, int height,
                                                   std::string* error) {
  // The hints steer which GL driver SDL loads, so they are set before video starts.
  SDL_SetHint(SDL_HINT_VIDEO_X11_FORCE_EGL, "1");
  SDL_SetHint(SDL_HINT_OPENGL_ES_DRIVER, "1");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    if (error) *error = std::string("cannot open a window: ") + SDL_GetError();
    return nullptr;
  }
  // SDL applies these attributes to windows and contexts created afterwards, so they must precede
  // SDL_CreateWindow.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  // The constructor is private, so std::make_unique could not call it.
  std::unique_ptr<DesktopWindow> w(new DesktopWindow());
  w->window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                                SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_SHOWN);
  if (!w->window_) {
    if (error) *error = std::string("cannot open a window: ") + SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    return nullptr;
  }
  w->context_ = SDL_GL_CreateContext(w->window_);
  if (!w->context_ || SDL_GL_MakeCurrent(w->window_, w->context_) != 0) {
    if (error) *error = std::string("no OpenGL ES 3.0 context for the window: ") + SDL_GetError();
    SDL_DestroyWindow(w->window_);
    w->window_ = nullptr;
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    return nullptr;
  }
  SDL_GL_SetSwapInterval(0);  // the frame loop paces itself
  // Needs the context made current above; the screen size then comes from the real drawable, which
  // may differ from the requested size.
  RenderDevice::AdoptCurrentContext();
  Screen::SimulateSize(w->drawableWidth(), w->drawableHeight());
  // The listener keeps a raw pointer. It survives the return because moving the unique_ptr leaves
  // the object where it is, and the destructor removes the listener.
  DesktopWindow* self = w.get();
  w->listener_ = RenderSystem::AddFrameListener([self] { self->Present(); });
  return w;
}

// The order matters: the listener goes first so that no frame calls Present on a dying window, and
// the renderer frees its GL objects while their context still exists.
DesktopWindow::~DesktopWindow() {
  if (listener_) RenderSystem::RemoveFrameListener(listener_);
  if (context_) {
    RenderSystem::ReleaseGpu();
    SDL_GL_DeleteContext(context_);
  }
  if (window_) SDL_DestroyWindow(window_);
  SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

int DesktopWindow::drawableWidth() const {
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(window_, &w, &h);
  return w;
}

int DesktopWindow::drawableHeight() const {
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(window_, &w, &h);
  return h;
}

// Drains the whole SDL queue first, then reports at most one touch built from the flags the events
// left behind.
bool DesktopWindow::PumpEvents() {
  // Used for the flip below: with a height of 1280, window row 0 becomes 1279 and row 1279 becomes
  // 0.
  const int h = drawableHeight();
  // Window y runs down; the engine's screen y runs up from the bottom.
  auto toScreen = [&](int x, int y) { return Vector2{static_cast<float>(x), static_cast<float>(h - 1 - y)}; };
  touchMoved_ = false;
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    switch (e.type) {
      // The flag is never cleared, so later calls return false too; events still queued are
      // handled before this one returns.
      case SDL_QUIT: closed_ = true; break;
      case SDL_MOUSEMOTION:
        touchPos_ = toScreen(e.motion.x, e.motion.y);
        Input::SimulateMousePosition(touchPos_);
        touchMoved_ = true;
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP: {
        bool down = e.type == SDL_MOUSEBUTTONDOWN;
        // The button event carries its own position, so a press lands correctly even without a
        // motion event before it.
        touchPos_ = toScreen(e.button.x, e.button.y);
        Input::SimulateMousePosition(touchPos_);
        int b = MapButton(e.button.button);
        if (b >= 0) Input::SimulateMouseButton(b, down);
        // Just the left button drives the touch. A release only marks the end; touchHeld_ stays
        // set until the Ended phase has been sent below.
        if (b == 0) {
          if (down && !touchHeld_) {
            touchHeld_ = touchBegan_ = true;
            lastTouchPos_ = touchPos_;
          } else if (!down && touchHeld_) {
            touchEnded_ = true;
          }
        }
        break;
      }
      case SDL_MOUSEWHEEL:
        Input::SimulateScroll({static_cast<float>(e.wheel.x), static_cast<float>(e.wheel.y)});
        break;
      case SDL_KEYDOWN:
      case SDL_KEYUP: {
        // Key repeats are dropped, so holding a key gives a single key-down.
        if (e.key.repeat) break;
        KeyCode k = MapKey(e.key.keysym.sym);
        if (k == KeyCode::None) break;
        if (e.type == SDL_KEYDOWN) Input::SimulateKeyDown(k);
        else Input::SimulateKeyUp(k);
        break;
      }
      case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || e.window.event == SDL_WINDOWEVENT_RESIZED)
          Screen::SimulateSize(drawableWidth(), drawableHeight());
        break;
      default: break;
    }
  }
  if (touchHeld_) {
    Touch t;
    t.fingerId = 0;
    t.position = touchPos_;
    t.deltaPosition = touchPos_ - lastTouchPos_;
    // Began is tested before Ended, so a quick click still yields both phases, over two calls.
    if (touchBegan_) {
      t.phase = TouchPhase::Began;  // a release in the same frame ends it in the next
    } else if (touchEnded_) {
      t.phase = TouchPhase::Ended;
      touchHeld_ = touchEnded_ = false;
    } else {
      // A pointer that moved and came back to its last reported position counts as Stationary.
      t.phase = touchMoved_ && !(touchPos_ == lastTouchPos_) ? TouchPhase::Moved : TouchPhase::Stationary;
    }
    Input::SimulateTouches({t});
    lastTouchPos_ = touchPos_;
    touchBegan_ = false;
  }
  return !closed_;
}

// Framebuffer 0 is the window. The blit stretches the screen target when the sizes differ, for
// instance just after a resize, and nearest filtering leaves equal sizes unblended.
void DesktopWindow::Present() {
  RenderTexture* screen = Graphics::ScreenTarget();
  const int dw = drawableWidth(), dh = drawableHeight();
  glBindFramebuffer(GL_READ_FRAMEBUFFER, screen->framebuffer());
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  glBlitFramebuffer(0, 0, screen->width(), screen->height(), 0, 0, dw, dh, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  SDL_GL_SwapWindow(window_);
}

std::shared_ptr<Texture2D> DesktopWindow::ReadBack() {
  const int w = drawableWidth(), h = drawableHeight();
  auto tex = std::make_shared<Texture2D>(w, h);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  std::vector<std::uint8_t> buf(static_cast<std::size_t>(w) * h * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadBuffer(GL_BACK);
  glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, buf.data());
  auto& px = tex->mutableRawData();
  // GL returns the bottom row first, so rows are written in reverse: with h = 4, row 0 goes to row
  // 3. The texture's raw data must hold w * h * 4 bytes.
  for (int y = 0; y < h; ++y)
    std::copy_n(buf.data() + static_cast<std::size_t>(y) * w * 4, static_cast<std::size_t>(w) * 4,
                px.data() + static_cast<std::size_t>(h - 1 - y) * w * 4);
  tex->Apply();
  return tex;
}

int DesktopWindow::Run(Player& player, int frames, int targetFps) {
  using Clock = std::chrono::steady_clock;
  // A target of zero or less falls back to 60 frames per second.
  const auto step = std::chrono::duration<double>(1.0 / (targetFps > 0 ? targetFps : 60));
  Clock::time_point last = Clock::now(), next = last;
  int done = 0;
  while (!player.quitRequested() && !player.stopRequested() && (frames <= 0 || done < frames)) {
    if (!PumpEvents()) break;
    Clock::time_point now = Clock::now();
    // The first frame has no predecessor to measure from, so it gets the nominal step.
    float dt = done == 0 ? static_cast<float>(step.count()) : std::chrono::duration<float>(now - last).count();
    last = now;
    player.Step(dt);
    ++done;
    // The deadline advances from the previous deadline, not from the present, so small delays do
    // not add up. At 50 fps, a first frame ending at 30 ms misses its 20 ms deadline and skips the
    // sleep; if the second ends at 35 ms, it sleeps until 40.
    next += std::chrono::duration_cast<Clock::duration>(step);
    now = Clock::now();
    if (next > now) std::this_thread::sleep_until(next);
    else if (now - next > std::chrono::milliseconds(250)) next = now;  // after a stall, do not race
  }
  return player.stopRequested() ? player.Run(0, false) : player.exitCode();  // Run answers the stop code at once
}

}  // namespace engine
