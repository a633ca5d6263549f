// A player with a small screen and the headless GL device, the log captured, and
// golden-image comparison: a rendered picture is checked against a PNG in
// tests/engine/render/golden/ channel by channel within a tolerance. With
// VDX_UPDATE_GOLDEN=1 a missing or differing golden is (re)written instead, for
// a person to look at before committing.
#pragma once
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/player.h"
#include "engine/assets/assets.h"
#include "engine/render/camera.h"
#include "tests/support/temp_dir.h"

namespace rendertest {

// Per-channel tolerance of every golden comparison (0..255). llvmpipe renders
// the same bits run after run; the slack absorbs rounding differences between
// Mesa versions.
inline constexpr int kGoldenTolerance = 3;

struct LoggedLine {
  std::string text;
  engine::LogType type;
};

class RenderTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  virtual int ScreenWidth() const { return 64; }
  virtual int ScreenHeight() const { return 64; }

  // An orthographic camera at z = -10 showing `halfHeight` units above and below.
  engine::render::Camera* MakeCamera(float halfHeight = 4, engine::Color background = {0, 0, 0, 1},
                             const std::string& name = "Main Camera");
  // A texture from rows of colours given top row first, one char per pixel:
  // r g b w k (black) y c m and . (transparent).
  static std::shared_ptr<engine::Texture2D> Pattern(const std::vector<std::string>& rows);
  // Steps one frame and renders it; returns the screen.
  std::shared_ptr<engine::Texture2D> RenderScreen();
  int Errors() const;
  bool Logged(const std::string& part) const;

  vdxtest::TempDir gameDir_{"render-game"};  // the player's game directory
  std::unique_ptr<engine::Player> player;
  std::vector<LoggedLine> logs;

 private:
  int logToken_ = 0;
};

// Compares with golden/<name>.png; the failure message says where and by how much.
::testing::AssertionResult MatchesGolden(const engine::Texture2D& image, const std::string& name,
                                         int tolerance = kGoldenTolerance);
// Maximum per-channel difference of two same-size images (-1 when sizes differ).
int MaxDifference(const engine::Texture2D& a, const engine::Texture2D& b, int* atX = nullptr, int* atY = nullptr);
// The pixel as 0..255 channels (y from the bottom).
std::array<int, 4> Pixel(const engine::Texture2D& t, int x, int y);

}  // namespace rendertest
