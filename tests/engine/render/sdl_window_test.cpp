// The desktop window under a private Xvfb: it shows the same pixels as the
// headless frame (checked on a screenshot of the X screen, what a person sees),
// and its input reaches the engine.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "engine/core/application.h"
#include "engine/core/input.h"
#include "engine/core/transform.h"
#include "engine/display/sdl_window.h"
#include "engine/render/render_system.h"
#include "engine/render/renderers.h"
#include "engine/render/support/render_fixture.h"
#include "engine/render/support/xvfb.h"

using namespace engine;
using namespace engine::render;
using rendertest::Pixel;

namespace {

class WindowTest : public rendertest::RenderTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(xvfb.Start()) << "Xvfb did not start (scripts/setup.sh installs it)";
    RenderTest::SetUp();
    std::string error;
    window = DesktopWindow::Open("test", 64, 64, &error);
    ASSERT_TRUE(window) << error;
    // The X server's own first events (expose, the pointer entering) come
    // before the test's.
    for (int i = 0; i < 10; ++i) {
      Frame();
      SDL_Delay(10);
    }
  }
  void TearDown() override {
    window.reset();
    RenderTest::TearDown();
    xvfb.Stop();
  }
  // One frame with the window's events taken first, as the windowed player runs.
  void Frame() {
    window->PumpEvents();
    player->Step(1.0f / 60);
  }
  rendertest::Xvfb xvfb;
  std::unique_ptr<DesktopWindow> window;
};


TEST_F(WindowTest, TheWindowShowsTheHeadlessFrame) {
  MakeCamera(4, {0.1f, 0.1f, 0.1f, 1});
  auto tex = Pattern({"rrgg", "rrgg", "bbyy", "bbyy"});
  auto s = Sprite::Create(tex, {0, 0, 4, 4}, {0.5f, 0.5f}, 2);
  const Vector3 spots[] = {{-2, 2, 0}, {2, -2, 0}};
  for (Vector3 p : spots) {
    auto* go = GameObject::Create("Sprite");
    go->transform()->set_position(p);
    go->AddComponent<SpriteRenderer>()->sprite = s;
  }
  Frame();
  Frame();  // a frame after the window's first expose
  auto frame = ScreenCapture::CaptureScreenshotAsTexture();
  // What the X server shows in the window, taken by an outside tool.
  auto shotPath = std::filesystem::temp_directory_path() / ("vdx_window_" + std::to_string(::getpid()) + ".png");
  int x = 0, y = 0;
  SDL_GetWindowPosition(window->handle(), &x, &y);
  std::string cmd = "import -display " + xvfb.display() + " -window root -crop 64x64+" + std::to_string(x) + "+" +
                    std::to_string(y) + " +repage " + shotPath.string() + " 2>/dev/null";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  std::ifstream in(shotPath, std::ios::binary);
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::filesystem::remove(shotPath);
  Texture2D shown;
  ASSERT_TRUE(shown.LoadImage(bytes));
  ASSERT_EQ(shown.width(), 64);
  ASSERT_EQ(shown.height(), 64);
  int dx = 0, dy = 0;
  EXPECT_LE(rendertest::MaxDifference(shown, *frame, &dx, &dy), rendertest::kGoldenTolerance)
      << "at (" << dx << ", " << dy << ")";
  EXPECT_EQ(Pixel(shown, 12, 44), (std::array<int, 4>{0, 0, 255, 255}));
  EXPECT_EQ(Pixel(shown, 20, 52), (std::array<int, 4>{0, 255, 0, 255}));
}

void Push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1); }

SDL_Event Button(Uint32 type, int x, int y) {
  SDL_Event e{};
  e.type = type;
  e.button.button = SDL_BUTTON_LEFT;
  e.button.x = x;
  e.button.y = y;
  e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
  return e;
}

TEST_F(WindowTest, MouseReachesTheEngineAsMouseAndAsOneTouch) {
  Push(Button(SDL_MOUSEBUTTONDOWN, 10, 4));  // window y runs down: screen y = 64 - 1 - 4
  Frame();
  EXPECT_TRUE(Input::GetMouseButtonDown(0));
  EXPECT_EQ(Input::mousePosition().x, 10);
  EXPECT_EQ(Input::mousePosition().y, 59);
  ASSERT_EQ(Input::touchCount(), 1);
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
  SDL_Event move{};
  move.type = SDL_MOUSEMOTION;
  move.motion.x = 20;
  move.motion.y = 14;
  Push(move);
  Frame();
  ASSERT_EQ(Input::touchCount(), 1);
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Moved);
  EXPECT_EQ(Input::GetTouch(0).deltaPosition, (Vector2{10, -10}));
  EXPECT_TRUE(Input::GetMouseButton(0));
  Frame();
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Stationary);
  Push(Button(SDL_MOUSEBUTTONUP, 20, 14));
  Frame();
  EXPECT_TRUE(Input::GetMouseButtonUp(0));
  ASSERT_EQ(Input::touchCount(), 1);
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
  Frame();
  EXPECT_EQ(Input::touchCount(), 0);
  // A click within one frame still begins and then ends the touch.
  Push(Button(SDL_MOUSEBUTTONDOWN, 5, 5));
  Push(Button(SDL_MOUSEBUTTONUP, 5, 5));
  Frame();
  ASSERT_EQ(Input::touchCount(), 1);
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
  Frame();
  ASSERT_EQ(Input::touchCount(), 1);
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
}

TEST_F(WindowTest, WheelKeysAndResize) {
  SDL_Event wheel{};
  wheel.type = SDL_MOUSEWHEEL;
  wheel.wheel.y = -2;
  Push(wheel);
  SDL_Event key{};
  key.type = SDL_KEYDOWN;
  key.key.keysym.sym = SDLK_ESCAPE;
  key.key.state = SDL_PRESSED;
  Push(key);
  Frame();
  EXPECT_EQ(Input::mouseScrollDelta().y, -2);
  EXPECT_TRUE(Input::GetKeyDown(KeyCode::Escape));
  key.type = SDL_KEYUP;
  Push(key);
  Frame();
  EXPECT_TRUE(Input::GetKeyUp(KeyCode::Escape));
  // The window manager's resize becomes the screen size (bounded wait for X).
  SDL_SetWindowSize(window->handle(), 80, 48);
  for (int i = 0; i < 100 && Screen::width() != 80; ++i) {
    Frame();
    SDL_Delay(10);
  }
  EXPECT_EQ(Screen::width(), 80);
  EXPECT_EQ(Screen::height(), 48);
  EXPECT_EQ(ScreenCapture::CaptureScreenshotAsTexture()->width(), 80);
}

}  // namespace
