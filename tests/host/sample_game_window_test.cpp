// The sample game in the desktop window under a private X server (Xvfb): what
// the X server shows in the window (taken by an outside tool, what a person
// sees) equals the frame a headless run of the player renders for the same
// frame of the same deal, within the golden tolerance.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/assets/assets.h"
#include "engine/display/sdl_window.h"
#include "engine/render/render_device.h"
#include "engine/render/render_system.h"
#include "engine/render/support/render_fixture.h"
#include "engine/render/support/xvfb.h"
#include "host/support/sample_game.h"
#include "tests/support/child_process.h"

namespace host_test {
namespace {

namespace fs = std::filesystem;

constexpr int kWidth = 720, kHeight = 1280;
constexpr int kFrames = 45;  // a few of the game's own moves in

std::shared_ptr<engine::Texture2D> ReadPng(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto tex = std::make_shared<engine::Texture2D>();
  if (bytes.empty() || !tex->LoadImage(bytes)) return nullptr;
  return tex;
}

// The largest difference of the colour channels, and where. Alpha is left
// out: the window shows colour only, while the frame keeps the alpha that
// blending left in it (below a card's antialiased edge, for one).
int MaxDifference(const engine::Texture2D& a, const engine::Texture2D& b, int* atX, int* atY) {
  if (a.width() != b.width() || a.height() != b.height()) return 256;
  int worst = 0;
  const auto& pa = a.rawData();
  const auto& pb = b.rawData();
  for (size_t i = 0; i < pa.size(); ++i) {
    if (i % 4 == 3) continue;
    const int d = std::abs(static_cast<int>(pa[i]) - static_cast<int>(pb[i]));
    if (d > worst) {
      worst = d;
      *atX = static_cast<int>((i / 4) % a.width());
      *atY = static_cast<int>((i / 4) / a.width());
    }
  }
  return worst;
}

class SampleGameWindow : public SampleGameTest {};

TEST_F(SampleGameWindow, TheWindowShowsTheHeadlessFrame) {
  rendertest::Xvfb xvfb;
  ASSERT_TRUE(xvfb.Start(kWidth + 80, kHeight + 80)) << "Xvfb did not start (scripts/setup.sh installs it)";

  // The headless run: the player program, no display, the same frame.
  const fs::path headless = root_ / "headless.png";
  auto run = testsupport::RunProgram({PLAYER_EXE, VDX_GAME_DIR, "--frames", std::to_string(kFrames), "--persistent",
                                      (root_ / "HeadlessPersistent").string(), "--screenshot", headless.string()});
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  auto expected = ReadPng(headless);
  ASSERT_TRUE(expected);

  // The windowed run: the same game and frames, in the window.
  StartSampleGame();
  std::string error;
  auto window = engine::DesktopWindow::Open("Glint", kWidth, kHeight, &error);
  ASSERT_TRUE(window) << error;
  engine::render::RenderDevice::Ensure();
  player_->GetSystem<engine::render::RenderSystem>();
  player_->Start();
  for (int i = 0; i < kFrames; ++i) {
    window->PumpEvents();
    player_->Step(1.0f / 60);
  }
  ASSERT_TRUE(LoggedContaining("[game] dealt Klondike #G1001"));
  ASSERT_TRUE(LoggedContaining("[game] move 1: ")) << "the frame shows the game under way";

  int x = 0, y = 0;
  SDL_GetWindowPosition(window->handle(), &x, &y);
  const fs::path shot = root_ / "window.png";
  std::string cmd = "import -display " + xvfb.display() + " -window root -crop " + std::to_string(kWidth) + "x" +
                    std::to_string(kHeight) + "+" + std::to_string(x) + "+" + std::to_string(y) + " +repage '" +
                    shot.string() + "' 2>/dev/null";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  auto shown = ReadPng(shot);
  ASSERT_TRUE(shown);
  ASSERT_EQ(shown->width(), kWidth);
  ASSERT_EQ(shown->height(), kHeight);
  int dx = 0, dy = 0;
  EXPECT_LE(MaxDifference(*shown, *expected, &dx, &dy), rendertest::kGoldenTolerance) << "at (" << dx << ", " << dy << ")";
  // And the frame is the table, not an empty screen: the felt at the bottom.
  const auto felt = shown->GetPixel(10, 10);
  EXPECT_GT(felt.g, felt.r);
  window.reset();
  player_.reset();
}

}  // namespace
}  // namespace host_test
