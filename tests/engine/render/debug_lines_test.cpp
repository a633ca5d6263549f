// Debug lines: drawn over the scene by every camera while switched on, for one
// frame or for their duration.
#include <gtest/gtest.h>

#include "engine/render/debug_lines.h"
#include "engine/render/support/render_fixture.h"

using namespace engine;
using namespace engine::render;
using rendertest::Pixel;

namespace {

class DebugLinesTest : public rendertest::RenderTest {
 protected:
  void TearDown() override {
    DebugLines::SetEnabled(false);
    RenderTest::TearDown();
  }
};

TEST_F(DebugLinesTest, OneFrameLinesAndTimedLines) {
  MakeCamera(4);  // 64 x 64 pixels over y -4..4: 8 pixels a unit
  DebugLines::SetEnabled(true);
  DebugLines::Add({-4, 0.06f, 0}, {4, 0.06f, 0}, {1, 0, 0, 1});       // row 32, one frame
  DebugLines::Add({1.06f, -4, 0}, {1.06f, 4, 0}, {0, 1, 0, 1}, 0.5f);  // column 40, half a second
  auto shot = RenderScreen();
  EXPECT_EQ(Pixel(*shot, 10, 32), (std::array<int, 4>{255, 0, 0, 255}));
  EXPECT_EQ(Pixel(*shot, 40, 10), (std::array<int, 4>{0, 255, 0, 255}));
  EXPECT_EQ(Pixel(*shot, 10, 20), (std::array<int, 4>{0, 0, 0, 255}));
  shot = RenderScreen();
  EXPECT_EQ(Pixel(*shot, 10, 32), (std::array<int, 4>{0, 0, 0, 255})) << "a one-frame line stays";
  EXPECT_EQ(Pixel(*shot, 40, 10), (std::array<int, 4>{0, 255, 0, 255}));
  for (int i = 0; i < 40; ++i) player->Step(1.0f / 60);
  shot = RenderScreen();
  EXPECT_EQ(Pixel(*shot, 40, 10), (std::array<int, 4>{0, 0, 0, 255})) << "a timed line outlives its time";
  EXPECT_EQ(DebugLines::count(), 0);
}

TEST_F(DebugLinesTest, SwitchedOffDrawsAndKeepsNothing) {
  MakeCamera(4);
  DebugLines::Add({-4, 0.06f, 0}, {4, 0.06f, 0}, {1, 0, 0, 1}, 10);
  EXPECT_EQ(DebugLines::count(), 0);
  auto shot = RenderScreen();
  EXPECT_EQ(Pixel(*shot, 10, 32), (std::array<int, 4>{0, 0, 0, 255}));
}

}  // namespace
