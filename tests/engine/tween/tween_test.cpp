// Tweens driven by the real frame loop.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/player.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/tween/tween.h"
#include "engine/tween/tween_system.h"

using namespace engine;

namespace {

// Slack for the float error that builds up over many frames; checks that go through loops or seeks
// mostly use 1e-3 instead.
constexpr float kTol = 1e-4f;

void ExpectNear(Vector3 a, Vector3 b, float tol = kTol) {
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
  EXPECT_NEAR(a.z, b.z, tol);
}

// Gives each test its own player, one target object with its transform, and the log as pairs of
// type and text. Tweens advance only when a test calls Advance or steps the player, so time is
// fully under the test's control.
class TweenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Debug::SetStderrEnabled(false);  // expected errors stay out of the output
    player_ = std::make_unique<Player>();
    go_ = GameObject::Create("target");
    tr_ = go_->transform();
    token_ = Debug::AddLogHandler([this](const std::string& m, const std::string&, LogType t) {
      logs_.push_back({t, m});
    });
  }
  // The filters and the time scale are static state that would leak into the next test if left as
  // a test set them. The log handler captures this, so it has to go before the fixture does.
  void TearDown() override {
    engine::Debug::SetStderrEnabled(true);
    Debug::RemoveLogHandler(token_);
    Twirl::ClearLogFilters();
    Time::set_timeScale(1);
    player_.reset();
  }
  // Runs frames of `dt` for `seconds` in total.
  void Advance(float seconds, float dt = 0.05f) {
    // Rounds to the nearest whole frame, because a float quotient that lands just below a whole
    // number would lose a frame if it were truncated.
    int n = static_cast<int>(std::lround(seconds / dt));
    for (int i = 0; i < n; ++i) player_->Step(dt);
  }
  bool Logged(LogType type, const std::string& part) const {
    for (const auto& [t, m] : logs_)
      if (t == type && m.find(part) != std::string::npos) return true;
    return false;
  }

  std::unique_ptr<Player> player_;
  GameObject* go_ = nullptr;
  Transform* tr_ = nullptr;
  std::vector<std::pair<LogType, std::string>> logs_;
  int token_ = 0;
};

TEST(Easing, EndpointsAndKnownValues) {
  // Walks the enum by number, so it covers just the eases whose values lie from Linear to
  // InOutBounce. Every one of them has to start at 0 and end at 1, or tweens would miss their end
  // values.
  for (int e = static_cast<int>(Ease::Linear); e <= static_cast<int>(Ease::InOutBounce); ++e) {
    SCOPED_TRACE(e);
    EXPECT_NEAR(Evaluate(static_cast<Ease>(e), 0.0f), 0.0f, 1e-5f);
    EXPECT_NEAR(Evaluate(static_cast<Ease>(e), 1.0f), 1.0f, 1e-5f);
  }
  struct Case { Ease ease; float t; float v; };
  // The values follow from the curves. InOutSine at 0.25 is (1 - cos(45°)) / 2 = 0.1464466,
  // OutQuad at 0.5 is 1 - 0.5² = 0.75, and OutBounce at 0.5 is in its second arc, 0.75 + 0.015625.
  for (const Case& c : {Case{Ease::Linear, 0.3f, 0.3f}, Case{Ease::InOutSine, 0.5f, 0.5f},
                        Case{Ease::InOutSine, 0.25f, 0.1464466f}, Case{Ease::InSine, 0.5f, 0.2928932f},
                        Case{Ease::OutSine, 0.5f, 0.7071068f}, Case{Ease::OutQuad, 0.5f, 0.75f},
                        Case{Ease::InCubic, 0.5f, 0.125f}, Case{Ease::OutBounce, 0.5f, 0.765625f}}) {
    EXPECT_NEAR(Evaluate(c.ease, c.t), c.v, 1e-5f) << static_cast<int>(c.ease);
  }
  EXPECT_LT(Evaluate(Ease::InBack, 0.2f), 0.0f);   // backs off first
  EXPECT_GT(Evaluate(Ease::OutBack, 0.8f), 1.0f);  // overshoots
}

TEST_F(TweenTest, MoveReachesTargetAndCompletesOnce) {
  tr_->set_position({0, 0, 0});
  int completed = 0;
  auto t = DOMove(tr_, {10, 0, -4}, 1.0f);
  t->SetEase(Ease::Linear)->OnComplete([&] { ++completed; });
  Advance(0.5f);
  ExpectNear(tr_->position(), {5, 0, -2});
  EXPECT_TRUE(t->IsPlaying());
  // Runs to 1.1 s, past the end of the 1 s tween, so the position must be held at the target and
  // not overshoot.
  Advance(0.6f);
  ExpectNear(tr_->position(), {10, 0, -4});
  EXPECT_EQ(completed, 1);
  EXPECT_FALSE(t->IsActive());  // killed on completion
  // More frames after the end would reveal a second completion call.
  Advance(0.5f);
  EXPECT_EQ(completed, 1);
  EXPECT_EQ(Twirl::TotalActiveTweens(), 0);
}

TEST_F(TweenTest, LocalMoveScaleAndValueTweens) {
  auto* child = GameObject::Create("child")->transform();
  child->SetParent(tr_, false);
  // Moving the parent far away tells local from world space: the child's local move must not be
  // affected by the 100.
  tr_->set_position({100, 0, 0});
  DOLocalMove(child, {0, 2, 0}, 0.5f)->SetEase(Ease::InOutSine);
  DOScale(tr_, 3.0f, 0.5f)->SetEase(Ease::Linear);
  float value = 1;
  Twirl::To([&] { return value; }, [&](float v) { value = v; }, 5.0f, 0.5f)->SetEase(Ease::Linear);
  Advance(0.25f);
  // Halfway in time, InOutSine is at 0.5 as well, so y is 1 of 2. The linear scale is halfway from
  // 1 to 3, and the value halfway from 1 to 5.
  ExpectNear(child->localPosition(), {0, 1, 0});
  ExpectNear(tr_->localScale(), {2, 2, 2});
  EXPECT_NEAR(value, 3.0f, kTol);
  Advance(0.3f);
  ExpectNear(child->position(), {100, 2 * 3.0f, 0});  // parent scaled by 3
  EXPECT_NEAR(value, 5.0f, kTol);

  // Relative end values and From().
  tr_->set_localScale({1, 1, 1});
  // A relative end value is added to the start: the child sits at (0, 2, 0), so it ends at (1, 2,
  // 0).
  DOLocalMove(child, {1, 0, 0}, 0.2f)->SetRelative()->SetEase(Ease::Linear);
  auto v = Twirl::To([&] { return value; }, [&](float x) { value = x; }, 0.0f, 0.2f);
  // Replaces the start, which would otherwise be the current 5. The end stays the 0 given to To.
  v->From(10.0f);
  Advance(0.25f);
  ExpectNear(child->localPosition(), {1, 2, 0});
  EXPECT_NEAR(value, 0.0f, kTol);
}

TEST_F(TweenTest, LoopsRestartYoyoIncrementalAndForever) {
  struct Case { LoopType type; float at; float expect; };
  // Each loop takes 1 s and covers 10. At 1.75 s a yoyo is three quarters of the way back, at 2.5,
  // and at 1.5 s an incremental loop has added 5 to the 10 of the first. At 3.5 s all three loops
  // are over and the value rests at 10.
  for (const Case& c : {Case{LoopType::Restart, 1.5f, 5.0f}, Case{LoopType::Yoyo, 1.5f, 5.0f},
                        Case{LoopType::Yoyo, 1.75f, 2.5f}, Case{LoopType::Incremental, 1.5f, 15.0f},
                        Case{LoopType::Restart, 3.5f, 10.0f}}) {
    SCOPED_TRACE(static_cast<int>(c.type));
    SCOPED_TRACE(c.at);
    float v = 0;
    int steps = 0, done = 0;
    auto t = Twirl::To([&] { return v; }, [&](float x) { v = x; }, 10.0f, 1.0f);
    t->SetEase(Ease::Linear)->SetLoops(3, c.type)->OnStepComplete([&] { ++steps; })->OnComplete([&] { ++done; });
    Advance(c.at);
    EXPECT_NEAR(v, c.expect, 1e-3f);
    // The step callback also runs for the last loop, so after 3.5 s there are three steps and one
    // completion.
    EXPECT_EQ(steps, std::min(3, static_cast<int>(c.at)));
    EXPECT_EQ(done, c.at >= 3 ? 1 : 0);
    // The callbacks refer to v, steps and done of this round, and most cases stop midway, so the
    // tween must be gone before these variables are.
    Twirl::KillAll();
  }
  float v = 0;
  auto forever = Twirl::To([&] { return v; }, [&](float x) { v = x; }, 1.0f, 0.5f)->SetLoops(-1);
  // 20.2 s over loops of 0.5 s is 40.4 loops. The extra 0.2 s keeps the expected 40 away from a
  // loop boundary, where rounding could tip the count.
  Advance(20.2f, 0.1f);
  EXPECT_TRUE(forever->IsActive());
  EXPECT_EQ(forever->CompletedLoops(), 40);
}

// An endless tween of a tiny duration passes more loops than an int counts:
// its count wraps by an even number of loops (a yoyo keeps its direction) or,
// incremental, stops growing; the value stays what the tween can take.
TEST_F(TweenTest, EndlessTweenOfATinyDurationKeepsASoundLoopCount) {
  for (LoopType type : {LoopType::Restart, LoopType::Yoyo, LoopType::Incremental}) {
    SCOPED_TRACE(static_cast<int>(type));
    float v = 0;
    auto t = Twirl::To([&] { return v; }, [&](float x) { v = x; }, 10.0f, 1e-6f);
    t->SetEase(Ease::Linear)->SetLoops(-1, type);
    // 5000 s divided by 1e-6 s is 5e9, well beyond the 2147483647 that an int can hold.
    t->Goto(5000.0f);  // 5e9 loops at once
    EXPECT_GE(t->CompletedLoops(), 0);
    EXPECT_TRUE(std::isfinite(v));
    EXPECT_GE(v, 0.0f);
    // An incremental tween moves its end value on with each loop, so only the other two types stay
    // within 0 to 10.
    if (type != LoopType::Incremental) EXPECT_LE(v, 10.0f);
    // Makes sure the tween is running for the frames below, whatever state the jump left it in.
    t->Play();
    Advance(0.3f);  // 50,000 loops a frame
    EXPECT_TRUE(t->IsActive());
    EXPECT_GE(t->CompletedLoops(), 0);
    // Staying below the maximum leaves room for the loop that Complete adds without overflowing.
    EXPECT_LT(t->CompletedLoops(), std::numeric_limits<int>::max());
    EXPECT_TRUE(std::isfinite(v));
    t->Complete();  // one loop further
    EXPECT_GE(t->CompletedLoops(), 0);
    Twirl::KillAll();
  }
}

TEST_F(TweenTest, SequenceAppendsJoinsAndCallsBackInOrder) {
  // Pop from 0 to 1.2 in 0.2 s, settle to 1.0 in 0.1 s, while hopping up 1 and back.
  tr_->set_localScale({0, 0, 0});
  tr_->set_position({0, 0, 0});
  std::vector<std::string> events;
  auto pop = Twirl::Sequence();
  // Append puts a step at the end, and Join starts one together with the step appended last. The
  // second scale and the hop therefore both run from 0.2 s to 0.3 s.
  pop->Append(DOScale(tr_, 1.2f, 0.2f)->SetEase(Ease::Linear))
      ->Append(DOScale(tr_, 1.0f, 0.1f)->SetEase(Ease::Linear))
      ->Join(DOMoveY(tr_, 1.0f, 0.1f)->SetEase(Ease::Linear)->OnComplete([&] { events.push_back("hop"); }))
      ->AppendCallback([&] { events.push_back("callback"); })
      ->OnComplete([&] { events.push_back("done"); });
  // The joined move runs beside the second scale and the callback takes no time, so the length is
  // 0.2 + 0.1.
  EXPECT_FLOAT_EQ(pop->Duration(), 0.3f);
  Advance(0.1f, 0.025f);
  ExpectNear(tr_->localScale(), {0.6f, 0.6f, 0.6f});
  Advance(0.1f, 0.025f);
  ExpectNear(tr_->localScale(), {1.2f, 1.2f, 1.2f});
  EXPECT_NEAR(tr_->position().y, 0.0f, kTol);  // the joined move starts with the second step
  Advance(0.05f, 0.025f);
  // Halfway from 1.2 to 1.0. The second scale must take its start value when its turn comes: when
  // it was created, the scale was still 0.
  ExpectNear(tr_->localScale(), {1.1f, 1.1f, 1.1f});
  EXPECT_NEAR(tr_->position().y, 0.5f, kTol);
  EXPECT_TRUE(events.empty());
  Advance(0.1f, 0.025f);
  ExpectNear(tr_->localScale(), {1, 1, 1});
  EXPECT_NEAR(tr_->position().y, 1.0f, kTol);
  // All three fall due at 0.3 s. The nested tween completes first, then the callback placed after
  // it runs, and the sequence's own completion comes last.
  EXPECT_EQ(events, (std::vector<std::string>{"hop", "callback", "done"}));
  EXPECT_FALSE(pop->IsActive());

  // A frame longer than the whole sequence still runs every step in order.
  tr_->set_localScale({0, 0, 0});
  auto fast = Twirl::Sequence();
  fast->Append(DOScale(tr_, 2.0f, 0.1f))->Append(DOScale(tr_, 0.5f, 0.1f));
  // One frame of 0.3 s passes both steps of 0.1 s. The end is 0.5 only if the second step is
  // applied after the first.
  player_->Step(0.3f);
  ExpectNear(tr_->localScale(), {0.5f, 0.5f, 0.5f});
}

TEST_F(TweenTest, LoopingSequenceReplaysItsStepsFromTheirStart) {
  float v = 0;
  int callbacks = 0;
  auto s = Twirl::Sequence();
  s->Append(Twirl::To([&] { return v; }, [&](float x) { v = x; }, 4.0f, 0.4f)->SetEase(Ease::Linear))
      ->AppendCallback([&] { ++callbacks; })
      ->SetLoops(2, LoopType::Restart);
  // The first loop takes 0.4 s, which leaves 0.2 s of the second: half of 0 to 4. Had the step
  // read its start anew, it would have begun at 4 and stayed there.
  Advance(0.6f);
  EXPECT_NEAR(v, 2.0f, 1e-3f);  // second loop, halfway
  Advance(0.3f);
  EXPECT_NEAR(v, 4.0f, 1e-3f);
  EXPECT_EQ(callbacks, 2);
  EXPECT_FALSE(s->IsActive());
}

TEST_F(TweenTest, YoyoSequenceRunsBackwardAndInsertPlacesByTime) {
  float a = 0, b = 0;
  auto s = Twirl::Sequence();
  // Insert places b at an absolute time, so it overlaps a and doesn't lengthen the sequence: 0.2 +
  // 0.2 is the same 0.4 s.
  s->Append(Twirl::To([&] { return a; }, [&](float x) { a = x; }, 4.0f, 0.4f)->SetEase(Ease::Linear))
      ->Insert(0.2f, Twirl::To([&] { return b; }, [&](float x) { b = x; }, 1.0f, 0.2f)->SetEase(Ease::Linear))
      ->SetLoops(2, LoopType::Yoyo);
  Advance(0.3f);
  // At 0.3 s a has done three quarters of its way, and b half of its own.
  EXPECT_NEAR(a, 3.0f, 1e-3f);
  EXPECT_NEAR(b, 0.5f, 1e-3f);  // started at 0.2
  Advance(0.3f);                // 0.6: second loop, going back, at 0.2
  EXPECT_NEAR(a, 2.0f, 1e-3f);
  EXPECT_NEAR(b, 0.0f, 1e-3f);
  Advance(0.3f);
  EXPECT_NEAR(a, 0.0f, 1e-3f);
  EXPECT_FALSE(s->IsActive());
}

TEST_F(TweenTest, PausePlayGotoRestartAndComplete) {
  float v = 0;
  int completes = 0;
  auto t = Twirl::To([&] { return v; }, [&](float x) { v = x; }, 10.0f, 1.0f);
  // Without auto-kill the tween outlives its completion, which the Restart further down depends
  // on.
  t->SetEase(Ease::Linear)->SetAutoKill(false)->OnComplete([&] { ++completes; });
  Advance(0.2f);
  t->Pause();
  Advance(0.5f);
  EXPECT_NEAR(v, 2.0f, 1e-3f);
  // A paused tween is still active but no longer counts as playing.
  EXPECT_EQ(Twirl::TotalPlayingTweens(), 0);
  t->Play();
  // The half second spent paused is not made up: 0.2 s before and 0.2 s after give 4.
  Advance(0.2f);
  EXPECT_NEAR(v, 4.0f, 1e-3f);
  t->Goto(0.75f);  // jumps and stays paused
  // The jump writes the value at once; no frame is run between the two lines.
  EXPECT_NEAR(v, 7.5f, 1e-3f);
  EXPECT_FALSE(t->IsPlaying());
  t->Complete();
  EXPECT_NEAR(v, 10.0f, 1e-3f);
  EXPECT_EQ(completes, 1);
  EXPECT_TRUE(t->IsActive());  // kept: auto-kill is off
  t->Restart();
  EXPECT_NEAR(v, 0.0f, 1e-3f);
  Advance(1.1f);
  EXPECT_NEAR(v, 10.0f, 1e-3f);
  // A restarted tween calls its completion again, so the count goes from 1 to 2.
  EXPECT_EQ(completes, 2);

  // Nested tweens answer to their sequence only.
  auto inner = DOMoveX(tr_, 3, 0.2f);
  auto seq = Twirl::Sequence();
  seq->Append(inner);
  // Has no effect, as the tween now belongs to seq; the sequence still carries x to 3.
  inner->Kill();
  EXPECT_TRUE(inner->IsActive());
  Advance(0.3f);
  EXPECT_NEAR(tr_->position().x, 3.0f, kTol);
}

TEST_F(TweenTest, PathTweenFollowsWaypointsAtConstantSpeed) {
  tr_->set_position({0, 0, 0});
  // The path starts at the current position, so its legs are (0, 0, 0) to (1, 0, 0) to (1, 1, 0).
  // That is 2 units in 2 s, or 1 unit a second, and after 1.5 s the target is halfway up the
  // second leg.
  auto p = DOPath(tr_, {{1, 0, 0}, {1, 1, 0}}, 2.0f, PathType::Linear, PathMode::Full3D);
  p->SetEase(Ease::Linear);
  Advance(0.5f);
  ExpectNear(tr_->position(), {0.5f, 0, 0});
  EXPECT_NEAR(p->PathLength(), 2.0f, kTol);
  Advance(1.0f);
  ExpectNear(tr_->position(), {1, 0.5f, 0});
  Advance(0.6f);
  ExpectNear(tr_->position(), {1, 1, 0});

  // A curved path passes through its waypoints and ends on the last.
  tr_->set_position({0, 0, 0});
  auto c = DOPath(tr_, {{1, 1, 0}, {2, 0, 0}}, 1.0f, PathType::CatmullRom, PathMode::Full3D, 10);
  // An ease can also be a function from 0..1 to progress; this one is linear.
  c->SetEase([](float t) { return t; })->SetLoops(2, LoopType::Yoyo);
  Advance(1.0f);
  ExpectNear(tr_->position(), {2, 0, 0});
  // The yoyo's second loop ends where the path began, which is the target's position at the start
  // and not one of the waypoints.
  Advance(1.1f);
  ExpectNear(tr_->position(), {0, 0, 0});
}

TEST_F(TweenTest, KillOneKillAllAndCompleteOnKill) {
  int completes = 0, kills = 0;
  auto a = DOMoveX(tr_, 10, 1)->SetEase(Ease::Linear)->OnComplete([&] { ++completes; })->OnKill([&] { ++kills; });
  auto* other = GameObject::Create("other")->transform();
  auto b = DOScale(other, 2.0f, 1)->OnComplete([&] { ++completes; });
  Advance(0.5f);
  a->Kill();
  float x = tr_->position().x;
  Advance(0.3f);
  // An exact comparison is fitting, because no tween writes the position any more.
  EXPECT_FLOAT_EQ(tr_->position().x, x);  // stopped where it was
  EXPECT_EQ(kills, 1);
  EXPECT_EQ(completes, 0);

  // Kill with completion jumps to the end.
  auto c = DOMoveX(tr_, 7, 1)->OnComplete([&] { ++completes; });
  // The count is 1 because a is already dead and b has another target. The jump to 7 and the
  // completion call happen inside this call.
  EXPECT_EQ(DOKill(tr_, true), 1);
  EXPECT_NEAR(tr_->position().x, 7.0f, kTol);
  EXPECT_EQ(completes, 1);

  auto d = DOMoveX(tr_, 1, 1)->OnComplete([&] { ++completes; });
  EXPECT_EQ(Twirl::KillAll(), 2);  // b and d, without completing
  Advance(2.0f);
  EXPECT_EQ(completes, 1);
  EXPECT_EQ(Twirl::TotalActiveTweens(), 0);
  EXPECT_FALSE(b->IsActive());
}

TEST_F(TweenTest, UnscaledTimeRunsWhileTimeScaleIsZero) {
  float scaled = 0, unscaled = 0;
  Twirl::To([&] { return scaled; }, [&](float x) { scaled = x; }, 1.0f, 1.0f)->SetEase(Ease::Linear);
  // SetUpdate(true) makes the tween follow unscaled time, so the scale of 0 stops only the first
  // tween.
  Twirl::To([&] { return unscaled; }, [&](float x) { unscaled = x; }, 1.0f, 1.0f)->SetEase(Ease::Linear)->SetUpdate(true);
  Time::set_timeScale(0);
  Advance(0.5f);
  EXPECT_FLOAT_EQ(scaled, 0.0f);
  EXPECT_NEAR(unscaled, 0.5f, kTol);
  Time::set_timeScale(2);
  // A quarter second at scale 2 gives the scaled tween 0.5 s. The unscaled one gets 0.25 s on top
  // of its earlier 0.5 s.
  Advance(0.25f);
  EXPECT_NEAR(scaled, 0.5f, kTol);
  EXPECT_NEAR(unscaled, 0.75f, kTol);
}

TEST_F(TweenTest, DelaysAndTweensStartedFromCallbacks) {
  float v = 0;
  bool secondStarted = false;
  Twirl::To([&] { return v; }, [&](float x) { v = x; }, 1.0f, 0.2f)
      ->SetDelay(0.3f)
      ->SetEase(Ease::Linear)
      ->OnComplete([&] {
        // As a button's idle pulse does: the next tween from the completion.
        DOScale(tr_, 2.0f, 0.1f)->OnStart([&] { secondStarted = true; });
      });
  // Exactly the delay has passed, so the value must not have moved yet.
  Advance(0.3f);
  EXPECT_NEAR(v, 0.0f, kTol);
  Advance(0.25f);
  EXPECT_NEAR(v, 1.0f, kTol);
  // The scale tween was created from a completion callback, while the tweens were being updated,
  // so the update has to cope with additions. It needs 0.1 s of these 0.2 s.
  Advance(0.2f);
  EXPECT_TRUE(secondStarted);
  ExpectNear(tr_->localScale(), {2, 2, 2});

  int called = 0;
  Twirl::DelayedCall(0.5f, [&] { ++called; });
  // Stops one frame short of 0.5 s, and the next Advance ends one frame past it, so the call is
  // caught in between without depending on rounding.
  Advance(0.45f);
  EXPECT_EQ(called, 0);
  Advance(0.1f);
  EXPECT_EQ(called, 1);
}

TEST_F(TweenTest, CallbackErrorsAreCaughtAndReportedAsWarnings) {
  bool laterRan = false;
  DOMoveX(tr_, 1, 0.1f)->OnComplete([] { throw std::runtime_error("boom in callback"); });
  // Ends 0.1 s after the throwing tween, so it completes only if the exception didn't stop the
  // update.
  DOMoveY(tr_, 1, 0.2f)->OnComplete([&] { laterRan = true; });
  Advance(0.3f);
  bool found = false;
  for (const auto& [t, m] : logs_) {
    auto at = m.find("An error inside");
    // Searching from at requires the exception's text to come after the prefix in the same
    // message.
    if (t == LogType::Warning && at != std::string::npos && m.find("boom in callback", at) != std::string::npos)
      found = true;
  }
  EXPECT_TRUE(found);
  EXPECT_TRUE(laterRan);  // the frame and the other tweens went on
  EXPECT_NEAR(tr_->position().x, 1.0f, kTol);
}

TEST_F(TweenTest, FilterDecidesWhichLibraryMessagesAreWritten) {
  std::vector<std::string> consulted;
  // The crash reporter's rule: only errors inside callbacks get through.
  Twirl::AddLogFilter([&](LogType, const std::string& m) {
    consulted.push_back(m);
    return m.find("An error inside") != std::string::npos;
  });
  auto* doomed = GameObject::Create("doomed")->transform();
  auto t = DOMoveX(doomed, 5, 1);
  Advance(0.1f);
  // The target goes away while its tween is running, and the next frames must notice this before
  // writing to it.
  Object::DestroyImmediate(doomed->gameObject());
  Advance(0.1f);
  EXPECT_FALSE(t->IsActive());  // killed with its target, no crash
  DOMoveX(tr_, 1, 0.05f)->OnComplete([] { throw std::runtime_error("kaboom"); });
  Advance(0.1f);
  // The filter was asked twice: about the destroyed target, which it refused, and about the thrown
  // error, which it let through.
  ASSERT_EQ(consulted.size(), 2u);
  EXPECT_FALSE(Logged(LogType::Warning, "destroyed"));
  EXPECT_TRUE(Logged(LogType::Warning, "kaboom"));

  // A filter that refuses everything silences the library entirely.
  int token = Twirl::AddLogFilter([](LogType, const std::string&) { return false; });
  // Starts from an empty log so that the check below sees only what is logged from here on.
  logs_.clear();
  DOMoveX(tr_, 2, 0.05f)->OnComplete([] { throw std::runtime_error("quiet"); });
  Advance(0.1f);
  EXPECT_FALSE(Logged(LogType::Warning, "quiet"));
  // Only the refusing filter is removed. The first one still applies, so the direct message needs
  // "An error inside" in its text to be written.
  Twirl::RemoveLogFilter(token);
  Twirl::Log(LogType::Warning, "An error inside: direct");
  EXPECT_TRUE(Logged(LogType::Warning, "direct"));
}

TEST_F(TweenTest, PlayerShutdownDropsRunningTweens) {
  int completes = 0;
  DOMoveX(tr_, 1, 5)->OnComplete([&] { ++completes; });
  Advance(0.1f);
  // Destroys the player while the 5 s tween is still running. Dropping the tween must not count as
  // completing it, and tr_ must not be used after this point.
  player_.reset();
  EXPECT_EQ(completes, 0);
  player_ = std::make_unique<Player>();
  // The tween totals are static, so this shows that nothing was carried over from the old player
  // into the new one.
  EXPECT_EQ(Twirl::TotalActiveTweens(), 0);
}

}  // namespace
