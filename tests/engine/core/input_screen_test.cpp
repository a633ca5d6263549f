/*
 * Feeds scripted keys, mouse, touches and screen changes to the player and checks what game code
 * reads back. Simulated input waits for the next Step, so the tests simulate, step and then read.
 * Down and up states, scroll and touches last one frame, while a held key and the pointer position
 * persist. Screen settings differ: SetResolution shows after a Step, the Simulate calls on Screen
 * at once.
 */
#include <gmock/gmock.h>

#include "engine/core/application.h"
#include "engine/core/input.h"
#include "support/engine_fixture.h"

using namespace engine;

namespace {

class InputScreenTest : public enginetest::EngineTest {};

TEST_F(InputScreenTest, KeysAndButtonsAreDownForOneFrame) {
  EXPECT_EQ(static_cast<int>(KeyCode::Escape), 27) << "the back key";
  Input::SimulateKeyDown(KeyCode::Escape);
  EXPECT_FALSE(Input::GetKeyDown(KeyCode::Escape)) << "scripted input takes effect at the next frame";
  player->Step(0.01f);
  EXPECT_TRUE(Input::GetKeyDown(KeyCode::Escape));
  EXPECT_TRUE(Input::GetKey(KeyCode::Escape));
  EXPECT_TRUE(Input::anyKeyDown());
  player->Step(0.01f);
  EXPECT_FALSE(Input::GetKeyDown(KeyCode::Escape));
  EXPECT_TRUE(Input::GetKey(KeyCode::Escape)) << "held until released";
  Input::SimulateKeyUp(KeyCode::Escape);
  player->Step(0.01f);
  EXPECT_TRUE(Input::GetKeyUp(KeyCode::Escape));
  EXPECT_FALSE(Input::GetKey(KeyCode::Escape));

  // A press and release between two frames still shows as down and up.
  Input::SimulateKeyDown(KeyCode::Space);
  Input::SimulateKeyUp(KeyCode::Space);
  // Pressed without a release, so the button reads as down and as held in the next frame.
  Input::SimulateMouseButton(0, true);
  Input::SimulateMousePosition({10, 20});
  Input::SimulateScroll({0, 1});
  // Scrolls made before the same frame add up: 1 + 2 gives the 3 expected below.
  Input::SimulateScroll({0, 2});
  player->Step(0.01f);
  EXPECT_TRUE(Input::GetKeyDown(KeyCode::Space));
  EXPECT_TRUE(Input::GetKeyUp(KeyCode::Space));
  EXPECT_TRUE(Input::GetMouseButtonDown(0));
  EXPECT_TRUE(Input::GetMouseButton(0));
  EXPECT_FALSE(Input::GetMouseButton(7));
  EXPECT_EQ(Input::mousePosition(), Vector3(10, 20, 0));
  EXPECT_EQ(Input::mouseScrollDelta(), Vector2(0, 3));
  player->Step(0.01f);
  EXPECT_EQ(Input::mouseScrollDelta(), Vector2(0, 0));
  EXPECT_EQ(Input::mousePosition(), Vector3(10, 20, 0)) << "the pointer stays where it was";
}

TEST_F(InputScreenTest, Touches) {
  Touch a;
  a.fingerId = 1;
  a.position = {5, 6};
  Touch b = a;
  b.fingerId = 2;
  Input::SimulateTouches({a, b});
  player->Step(0.01f);
  ASSERT_EQ(Input::touchCount(), 2);
  EXPECT_EQ(Input::GetTouch(1).fingerId, 2);
  // The real touches have ids 1 and 2, so 0 can only come from an empty touch.
  EXPECT_EQ(Input::GetTouch(9).fingerId, 0) << "out of range reads an empty touch";
  // No new touches were simulated, so the list is empty again after this frame.
  player->Step(0.01f);
  EXPECT_EQ(Input::touchCount(), 0);
  // With multi-touch off, only one of the two simulated touches gets through.
  Input::set_multiTouchEnabled(false);
  Input::SimulateTouches({a, b});
  player->Step(0.01f);
  EXPECT_EQ(Input::touchCount(), 1);
}

class DesktopScreen : public enginetest::EngineTest {
 protected:
  // ScreenSettings expects exactly these numbers back, so change both together.
  void Configure(PlayerOptions& o) override {
    o.screenWidth = 1080;
    o.screenHeight = 1920;
    o.refreshRate = 120;
  }
};

TEST_F(DesktopScreen, ScreenSettings) {
  EXPECT_EQ(Screen::width(), 1080);
  EXPECT_EQ(Screen::height(), 1920);
  EXPECT_EQ(Screen::currentResolution().refreshRate, 120);
  EXPECT_EQ(Screen::safeArea(), (Rect{0, 0, 1080, 1920})) << "the whole screen unless set";
  Screen::SimulateSafeArea({0, 50, 1080, 1800});
  EXPECT_EQ(Screen::safeArea(), (Rect{0, 50, 1080, 1800}));

  Screen::SetResolution(640, 1136, false);
  EXPECT_EQ(Screen::width(), 1080) << "a window resize shows from the next frame";
  player->Step(0.01f);
  EXPECT_EQ(Screen::width(), 640);
  EXPECT_EQ(Screen::height(), 1136);
  EXPECT_FALSE(Screen::fullScreen());

  // Read back without a Step, unlike the resize through SetResolution above.
  Screen::SimulateSize(700, 1300);
  EXPECT_EQ(Screen::height(), 1300);
  Screen::SimulateRefreshRate(60);
  EXPECT_EQ(Screen::currentResolution().refreshRate, 60);

  EXPECT_EQ(QualitySettings::vSyncCount(), 0);
  QualitySettings::set_vSyncCount(2);
  EXPECT_EQ(QualitySettings::vSyncCount(), 2);
}

}  // namespace
