// The desktop window size and the window-ratio lock, on the simulated screen.
#include <gtest/gtest.h>

#include "engine/core/application.h"
#include "engine/core/game_object.h"
#include "engine/core/player.h"
#include "engine/display/window_ratio_lock.h"

using namespace engine;

namespace {

TEST(DesktopResolution, OnlyDesktopPlatformsHaveAWindow) {
  struct Case { RuntimePlatform p; bool desktop; };
  for (const Case& c : {Case{RuntimePlatform::WindowsPlayer, true}, Case{RuntimePlatform::OSXPlayer, true},
                        Case{RuntimePlatform::LinuxPlayer, true}, Case{RuntimePlatform::WindowsEditor, true},
                        Case{RuntimePlatform::Android, false}, Case{RuntimePlatform::IPhonePlayer, false}}) {
    EXPECT_EQ(DesktopResolution::IsDesktop(c.p), c.desktop) << static_cast<int>(c.p);
  }
}

class DisplayTest : public ::testing::Test {
 protected:
  // A test may call this again to change platform; the new player then replaces the old one. The
  // starting size of 720x1280 is also what the Android check expects to find unchanged.
  void Start(RuntimePlatform p) {
    PlayerOptions o;
    o.platform = p;
    o.screenWidth = 720;
    o.screenHeight = 1280;
    player_ = std::make_unique<Player>(o);
  }
  std::unique_ptr<Player> player_;
};

TEST_F(DisplayTest, ApplySetsTheWindowOnDesktopOnly) {
  Start(RuntimePlatform::WindowsPlayer);
  EXPECT_TRUE(DesktopResolution::Apply(640, 1136));
  // The requested size is read back after a frame has been stepped.
  player_->Step(1.0f / 60);
  EXPECT_EQ(Screen::width(), 640);
  EXPECT_EQ(Screen::height(), 1136);
  EXPECT_FALSE(Screen::fullScreen());

  Start(RuntimePlatform::Android);
  // On a phone Apply reports false and leaves the screen size as it was.
  EXPECT_FALSE(DesktopResolution::Apply(640, 1136));
  player_->Step(1.0f / 60);
  EXPECT_EQ(Screen::width(), 720);
  EXPECT_EQ(Screen::height(), 1280);
}

TEST_F(DisplayTest, LockKeepsNineBySixteenAfterResizes) {
  Start(RuntimePlatform::OSXPlayer);
  Screen::SetResolution(720, 1280, false);  // windowed, as the entry component makes it
  player_->Step(1.0f / 60);
  auto* lock = GameObject::Create("MainLogic")->AddComponent<WindowRatioLock>();
  Screen::SimulateSize(800, 800);
  player_->Step(1.0f / 60);  // Start: enforces at once
  player_->Step(1.0f / 60);
  // Width leads here: 800 * 16 / 9 is 1422.2, which becomes 1422.
  EXPECT_EQ(Screen::width(), 800);
  EXPECT_EQ(Screen::height(), 1422);

  // The user drags the height: the width follows.
  Screen::SimulateSize(800, 960);
  player_->Step(1.0f / 60);
  player_->Step(1.0f / 60);
  // From 800x1422 to 800x960 only the height changed, so it leads: 960 * 9 / 16 = 540.
  EXPECT_EQ(Screen::width(), 540);
  EXPECT_EQ(Screen::height(), 960);

  // Below the minimum the window is raised to it.
  Screen::SimulateSize(100, 960);
  player_->Step(1.0f / 60);
  player_->Step(1.0f / 60);
  // Width 100 would give a height of about 178. The result is 180x320 instead, which is again
  // exactly 9:16.
  EXPECT_EQ(Screen::width(), 180);
  EXPECT_EQ(Screen::height(), 320);

  int w = 0, h = 0;
  // Asked directly, without a frame. With `true` the width leads and the height of 0 passed in
  // plays no part: 900 * 16 / 9 = 1600.
  lock->LockedSize(900, 0, true, &w, &h);
  EXPECT_EQ(w, 900);
  EXPECT_EQ(h, 1600);
}

TEST_F(DisplayTest, LockLeavesPhonesAlone) {
  Start(RuntimePlatform::Android);
  GameObject::Create("MainLogic")->AddComponent<WindowRatioLock>();
  Screen::SimulateSize(1080, 2400);
  // Several frames, so that the lock gets past its Start and would have had time to change the
  // size.
  for (int i = 0; i < 3; ++i) player_->Step(1.0f / 60);
  EXPECT_EQ(Screen::width(), 1080);
  EXPECT_EQ(Screen::height(), 2400);
}

}  // namespace
