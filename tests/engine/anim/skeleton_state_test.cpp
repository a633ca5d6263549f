// The skeletal animation state at fixed steps: queued entries start after
// their delay, complete fires once per loop, events carry their values, mixes
// blend, and callbacks may change the state while it reports.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/anim/skeleton/animation_state.h"
#include "support/skeleton_example.h"
#include "tests/support/log_capture.h"

using namespace engine::anim;

namespace {

// Every callback of the state, as "kind:animation[:detail]".
struct Recorder {
  std::vector<std::string> calls;
  explicit Recorder(SkeletonAnimationState& s) {
    s.onStart.Add([this](TrackEntry& e) { calls.push_back("start:" + e.animationName()); });
    s.onEnd.Add([this](TrackEntry& e) { calls.push_back("end:" + e.animationName()); });
    s.onComplete.Add([this](TrackEntry& e) { calls.push_back("complete:" + e.animationName()); });
    s.onEvent.Add([this](TrackEntry& e, const SkeletonEvent& ev) {
      calls.push_back("event:" + e.animationName() + ":" + ev.name);
    });
  }
  std::vector<std::string> Take() { return std::exchange(calls, {}); }
};

class SkeletonStateTest : public ::testing::Test {
 protected:
  std::shared_ptr<SkeletonData> data = skeltest::ExampleSkeleton();
  SkeletonAnimationState state{data};
  Recorder rec{state};
  // Quarter-second steps: exact in binary, so boundaries land on keys.
  void Step(int n = 1) {
    for (int i = 0; i < n; ++i) state.Update(0.25f);
  }
};

TEST_F(SkeletonStateTest, QueuedEntryStartsAfterItsDelayAndLoopsCompleteOncePerLoop) {
  auto idle = state.SetAnimation(0, "idle", true);
  auto wave = state.AddAnimation(0, "wave", true, 1.5f);  // 1.5 s after idle started
  ASSERT_TRUE(idle && wave);
  int waveCompletes = 0;
  wave->onComplete.Add([&](TrackEntry&) { ++waveCompletes; });
  Step();
  EXPECT_EQ(rec.Take(), (std::vector<std::string>{"start:idle"}));
  Step(3);  // idle reaches 1.0: one loop
  EXPECT_EQ(rec.Take(), (std::vector<std::string>{"complete:idle"}));
  Step();  // 1.25: still idle
  EXPECT_EQ(state.GetCurrent(0), idle);
  EXPECT_TRUE(rec.Take().empty());
  Step();  // 1.5: wave takes over
  EXPECT_EQ(state.GetCurrent(0), wave);
  EXPECT_EQ(rec.Take(), (std::vector<std::string>{"end:idle", "start:wave"}));
  EXPECT_FLOAT_EQ(wave->trackTime(), 0);
  // The mix idle -> wave (0.25 s) runs from the switch.
  EXPECT_EQ(wave->mixingFrom(), idle);
  Step(2);  // wave at 0.5: its event
  EXPECT_EQ(wave->mixingFrom(), nullptr);
  EXPECT_EQ(rec.Take(), (std::vector<std::string>{"event:wave:hit"}));
  Step(10);  // wave at 3.0: two more loops ended, and one at 1.0
  EXPECT_EQ(waveCompletes, 3);
  EXPECT_EQ(wave->completedLoops(), 3);
  EXPECT_EQ(rec.Take(), (std::vector<std::string>{"complete:wave", "event:wave:hit", "complete:wave",
                                                  "event:wave:hit", "complete:wave"}));
}

TEST_F(SkeletonStateTest, QueuedWithoutDelayFollowsTheEndOfTheCurrentLoopLessTheMix) {
  state.SetAnimation(0, "idle", true);
  Step();
  // idle (1 s, looping) is at 0.25: wave starts at 1.0 - mix 0.25 = 0.75.
  auto wave = state.AddAnimation(0, "wave", false, 0);
  EXPECT_FLOAT_EQ(wave->delay, 0.75f);
  Step(2);
  EXPECT_EQ(state.GetCurrent(0), wave);
  rec.Take();
  // A non-looping entry completes once and then holds its last pose.
  Step(8);
  EXPECT_EQ(rec.Take(), (std::vector<std::string>{"event:wave:hit", "complete:wave"}));
  EXPECT_FLOAT_EQ(wave->animationTime(), 1);
  // Queued after a non-looping entry that has ended: at once.
  auto idle = state.AddAnimation(0, "idle", false, 0);
  EXPECT_FLOAT_EQ(idle->delay, wave->trackTime());
  Step();
  EXPECT_EQ(state.GetCurrent(0), idle);
  // On an empty track a queued entry waits for its delay.
  auto late = state.AddAnimation(3, "wave", false, 0.5f);
  Step();
  EXPECT_EQ(late->completedLoops(), 0);
  auto calls = rec.Take();
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "start:wave"), 0);
  Step();
  EXPECT_EQ(rec.Take().back(), "start:wave");
}

TEST_F(SkeletonStateTest, EventsCarryTheirValuesAndUnheardOnesAreDropped) {
  auto wave = state.SetAnimation(0, "wave", false);
  std::vector<SkeletonEvent> got;
  wave->onEvent.Add([&](TrackEntry&, const SkeletonEvent& e) { got.push_back(e); });
  Step(2);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].name, "hit");
  EXPECT_EQ(got[0].intValue, 7);            // the key's own value
  EXPECT_FLOAT_EQ(got[0].floatValue, 0.5);  // the declared default
  EXPECT_EQ(got[0].stringValue, "boom");
  EXPECT_FLOAT_EQ(got[0].time, 0.5);
  // With no listener at all the event is simply not delivered.
  SkeletonAnimationState quiet(data);
  quiet.SetAnimation(0, "wave", true);
  for (int i = 0; i < 8; ++i) quiet.Update(0.25f);
  EXPECT_EQ(quiet.GetCurrent(0)->completedLoops(), 2);
}

TEST_F(SkeletonStateTest, MixBlendsTheOutgoingPoseAndTracksLayer) {
  Skeleton s(data);
  data->SetMix("wave", "idle", 0.5f);
  state.SetAnimation(0, "wave", false);
  Step(4);  // wave at its end: upper at 90 - 90 = 0
  state.Apply(s);
  EXPECT_FLOAT_EQ(s.bones()[1].rotation, 0);
  state.SetAnimation(0, "idle", true);  // idle keys no rotation: the setup 90
  Step();                               // a quarter-second into a half-second mix
  state.Apply(s);
  EXPECT_NEAR(s.bones()[1].rotation, 45, 1e-4f);
  Step();
  state.Apply(s);
  EXPECT_NEAR(s.bones()[1].rotation, 90, 1e-4f);
  // A higher track poses over track 0.
  state.SetAnimation(1, "wave", false);
  Step(2);
  state.Apply(s);
  EXPECT_NEAR(s.bones()[1].rotation, 45, 1e-4f);
}

TEST_F(SkeletonStateTest, CallbacksMayChangeTheStateWhileItReports) {
  auto wave = state.SetAnimation(0, "wave", false);
  wave->onComplete.Add([&](TrackEntry&) { state.SetAnimation(0, "idle", true); });
  Step(4);
  ASSERT_NE(state.GetCurrent(0), nullptr);
  EXPECT_EQ(state.GetCurrent(0)->animationName(), "idle");
  EXPECT_EQ(rec.Take(), (std::vector<std::string>{"start:wave", "event:wave:hit", "complete:wave", "end:wave"}));
  Step();
  EXPECT_EQ(rec.Take(), (std::vector<std::string>{"start:idle"}));
  state.ClearTracks();
  EXPECT_EQ(rec.Take(), (std::vector<std::string>{"end:idle"}));
  EXPECT_EQ(state.GetCurrent(0), nullptr);
}

TEST_F(SkeletonStateTest, UnknownAnimationIsRefusedWithAWarning) {
  vdxtest::LogCapture log;
  EXPECT_EQ(state.SetAnimation(0, "dance", true), nullptr);
  EXPECT_EQ(state.AddAnimation(0, "dance", true, 0), nullptr);
  EXPECT_TRUE(log.Contains("skeleton 'hero' has no animation 'dance'"));
  Step();
  EXPECT_TRUE(rec.Take().empty());
}

TEST_F(SkeletonStateTest, AHugeStepReportsABoundedNumberOfLoops) {
  state.SetAnimation(0, "wave", true);
  int completes = 0;
  state.onComplete.Add([&](TrackEntry&) { ++completes; });
  state.Update(100000.0f);
  EXPECT_EQ(completes, 1000);
  EXPECT_EQ(state.GetCurrent(0)->completedLoops(), 100000);
}

}  // namespace
