/*
 * Checks how scaled, unscaled and fixed time advance when a player is stepped with known frame
 * lengths. A FixedCounter counts the fixed steps and notes what Time reports inside them, and the
 * tests compare that with the values read after the frames.
 */
#include "engine/core/time.h"

#include <gmock/gmock.h>

#include "support/engine_fixture.h"
#include "support/recorder.h"

using namespace engine;

namespace {

class TimeTest : public enginetest::EngineTest {};

class FixedCounter : public Component {
 public:
  int fixed = 0;
  float fixedDelta = 0;
  bool sawFixedFlag = false;
  void FixedUpdate() override {
    ++fixed;
    fixedDelta = Time::deltaTime();
    sawFixedFlag = Time::inFixedTimeStep();
  }
};

TEST_F(TimeTest, ScaleZeroAndTwo) {
  struct Case {
    float scale;
    float delta;   // scaled frame time of a 0.1 s frame
    int fixed;     // fixed steps of 0.02 s in five such frames
  };
  for (const Case& k : {Case{1, 0.1f, 25}, Case{0, 0, 0}, Case{2, 0.2f, 50}}) {
    // A fresh player lets the clocks and the frame count start from zero in each case.
    player.reset();
    StartPlayer();
    Time::set_fixedDeltaTime(0.02f);
    auto* counter = GameObject::Create("F")->AddComponent<FixedCounter>();
    Time::set_timeScale(k.scale);
    Frames(5, 0.1f);
    EXPECT_FLOAT_EQ(Time::deltaTime(), k.delta) << "scale " << k.scale;
    EXPECT_FLOAT_EQ(Time::unscaledDeltaTime(), 0.1f);
    EXPECT_NEAR(Time::time(), 5 * k.delta, 1e-5) << "scale " << k.scale;
    EXPECT_NEAR(Time::unscaledTime(), 0.5f, 1e-5);
    EXPECT_EQ(counter->fixed, k.fixed) << "scale " << k.scale;
    EXPECT_EQ(Time::frameCount(), 5);
    // At scale 0 no fixed step runs, so the counter still holds its initial values.
    if (k.fixed) {
      EXPECT_FLOAT_EQ(counter->fixedDelta, 0.02f) << "deltaTime reads the fixed step inside FixedUpdate";
      EXPECT_TRUE(counter->sawFixedFlag);
    }
  }
  Time::set_timeScale(-3);
  EXPECT_EQ(Time::timeScale(), 0.0f) << "negative scales are refused";
}

TEST_F(TimeTest, LongFramesAreCapped) {
  Time::set_maximumDeltaTime(0.25f);
  player->Step(2.0f);
  EXPECT_FLOAT_EQ(Time::deltaTime(), 0.25f);
  EXPECT_FLOAT_EQ(Time::unscaledDeltaTime(), 2.0f);
  // The capped 0.25 s holds 12 whole steps of 0.02 s, and 12 * 0.02 = 0.24.
  EXPECT_NEAR(Time::fixedTime(), 0.24f, 1e-4) << "fixed steps catch up only to the capped time";
}

}  // namespace
