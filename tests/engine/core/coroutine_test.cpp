/*
 * Runs coroutine tasks through a real player, frame by frame, and checks where in a frame each
 * kind of wait resumes, what ends a task early, and what becomes of an exception thrown in one.
 * Tasks report through Mark, which writes to the shared Journal, or through flags and counters
 * owned by the test body. Those locals are handed over as raw pointers, so they must outlive the
 * tasks that use them. SetUp empties the Journal, and the exact list comparisons depend on that.
 */
#include "engine/core/coroutine.h"

#include <gmock/gmock.h>

#include "engine/core/time.h"
#include "support/engine_fixture.h"
#include "support/recorder.h"

using namespace engine;
using enginetest::AddRecorder;
using enginetest::Journal;
using ::testing::ElementsAre;

namespace {

// Has no callbacks of its own, so Journal entries come from the tasks or from a Recorder.
class Host : public Component {};

// The frame number is read at the moment of the call, so an entry such as next@1 proves both the
// order and the frame in which a task resumed.
void Mark(const std::string& what) { Journal().push_back(what + "@" + std::to_string(Time::frameCount())); }

// Sets a flag when the task's frame is destroyed (stopped or finished).
struct FrameGuard {
  // Written from the destructor, so the target must still exist when the task's frame goes.
  bool* gone;
  ~FrameGuard() { *gone = true; }
};

Task Child() {
  Mark("child.begin");
  co_await NextFrame{};
  Mark("child.end");
}

// The flag is passed by pointer so that the test can change it between frames while the task is
// suspended.
Task Sequence(bool* ready) {
  Mark("begin");
  co_await NextFrame{};
  Mark("next");
  co_await WaitForSeconds{0.25f};
  Mark("seconds");
  co_await WaitForEndOfFrame{};
  Mark("endOfFrame");
  co_await WaitUntil{[ready] { return *ready; }};
  Mark("until");
  // Awaiting a task starts it at once: child.begin@6 follows until@6 in the same frame.
  co_await Child();
  Mark("afterChild");
}

class CoroutineTest : public enginetest::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    Journal().clear();
  }
};

TEST_F(CoroutineTest, WaitsResumeAtTheirPointOfTheFrame) {
  GameObject* go = GameObject::Create("H");
  auto* host = go->AddComponent<Host>();
  AddRecorder(go, "R");
  // Adding the Recorder has already written its Awake and OnEnable entries; they are dropped here.
  Journal().clear();
  bool ready = false;
  Coroutine c = host->StartCoroutine(Sequence(&ready));
  EXPECT_THAT(Journal(), ElementsAre("begin@0")) << "runs at once up to its first wait";
  EXPECT_TRUE(c.IsRunning());
  Journal().clear();

  // Runs one frame of 0.1 s and returns its entries. FixedUpdate entries are left out because
  // their count depends on the fixed step length, which this test does not set.
  auto frame = [&] {
    Journal().clear();
    player->Step(0.1f);
    std::vector<std::string> j;
    for (auto& e : Journal())
      if (e != "R.FixedUpdate") j.push_back(e);
    return j;
  };
  EXPECT_THAT(frame(), ElementsAre("R.Start", "R.Update", "next@1", "R.LateUpdate")) << "after Update";
  // 0.25 s of scaled time from 0.1 s: due at 0.35 s, so in frame 4.
  EXPECT_THAT(frame(), ElementsAre("R.Update", "R.LateUpdate"));
  EXPECT_THAT(frame(), ElementsAre("R.Update", "R.LateUpdate"));
  // The end-of-frame wait begins in the middle of frame 4, so it is met in that same frame, after
  // LateUpdate.
  EXPECT_THAT(frame(), ElementsAre("R.Update", "seconds@4", "R.LateUpdate", "endOfFrame@4"));
  EXPECT_THAT(frame(), ElementsAre("R.Update", "R.LateUpdate"));
  // Frame 5 still saw false. The predicate is asked again each frame, so frame 6 is the first to
  // see the change.
  ready = true;
  EXPECT_THAT(frame(), ElementsAre("R.Update", "until@6", "child.begin@6", "R.LateUpdate"));
  // The child ends; its parent goes on in the same pass.
  EXPECT_THAT(frame(), ElementsAre("R.Update", "child.end@7", "afterChild@7", "R.LateUpdate"));
  EXPECT_FALSE(c.IsRunning());
}

// The operation is taken by value: the copy lives in the task's frame and keeps the operation
// alive across the wait.
Task WaitOp(AsyncOperationPtr op, std::vector<float>* progress) {
  co_await WaitUntilDone{op};
  progress->push_back(op->progress());
  Mark("done");
}

// Samples before each wait, so the first value is taken inside StartCoroutine and none is taken
// once the operation is done.
Task Watch(AsyncOperationPtr op, std::vector<float>* progress) {
  while (!op->isDone()) {
    progress->push_back(op->progress());
    co_await NextFrame{};
  }
}

TEST_F(CoroutineTest, AsyncOperationWaitsWithProgress) {
  auto* host = GameObject::Create("H")->AddComponent<Host>();
  auto op = std::make_shared<AsyncOperation>();
  std::vector<float> seen, atEnd;
  bool completed = false;
  op->AddCompletedHandler([&](AsyncOperation&) { completed = true; });
  host->StartCoroutine(WaitOp(op, &atEnd));
  host->StartCoroutine(Watch(op, &seen));
  player->Step(0.1f);
  op->SetProgress(0.5f);
  player->Step(0.1f);
  EXPECT_TRUE(atEnd.empty());
  op->Complete();
  EXPECT_TRUE(completed);
  player->Step(0.1f);
  // One 0 comes from the start, one from frame 1, and 0.5 from frame 2. Frame 3 finds the
  // operation done and leaves the loop.
  EXPECT_THAT(seen, ElementsAre(0.0f, 0.0f, 0.5f));
  // Complete raises the progress to 1 although 0.5 was the last value set.
  EXPECT_THAT(atEnd, ElementsAre(1.0f));
  bool late = false;
  op->AddCompletedHandler([&](AsyncOperation&) { late = true; });
  EXPECT_TRUE(late) << "a handler added after completion runs at once";
}

// Returning by value makes an extra counted reference, which the use_count check in the test would
// reveal if it were leaked.
AsyncOperationPtr Same(const AsyncOperationPtr& op) { return op; }

// Waits built in the co_await expression itself, from a call's result and from
// a copy. (Lambdas written there capture pointers only: GCC 12 destroys a
// closure in a co_await expression twice.)
Task Temporaries(AsyncOperationPtr op) {
  co_await WaitUntilDone{Same(op)};
  co_await WaitUntilDone{op};
  // The op parameter keeps the object alive while the lambdas hold only this pointer.
  AsyncOperation* raw = op.get();
  co_await WaitUntil{[raw] { return raw->isDone(); }};
  co_await WaitWhile{[raw] { return !raw->isDone(); }};
  Mark("temporaries");
}

TEST_F(CoroutineTest, WaitsBuiltInTheAwaitExpressionKeepCountsRight) {
  auto* host = GameObject::Create("H")->AddComponent<Host>();
  auto op = std::make_shared<AsyncOperation>();
  Coroutine c = host->StartCoroutine(Temporaries(op));
  Frames(2);
  op->Complete();
  Frames(4);  // each wait, even one that is already met, takes a frame
  EXPECT_FALSE(c.IsRunning());
  // Frames 1 and 2 pass with the operation unfinished; the four waits then end in frames 3, 4, 5
  // and 6.
  EXPECT_THAT(Journal(), ElementsAre("temporaries@6"));
  // The task's own parameter is a copy too, so a count of 1 also needs the finished task's frame
  // to be gone.
  EXPECT_EQ(op.use_count(), 1) << "every copy made for the waits is released exactly once";
}

Task Forever(bool* gone, int* ticks) {
  FrameGuard g{gone};
  for (;;) {
    ++*ticks;
    co_await NextFrame{};
  }
}

Task StopsItself(Component* self, bool* gone) {
  FrameGuard g{gone};
  co_await NextFrame{};
  // A coroutine may be destroyed only while suspended, so the running task has to reach its next
  // wait before its frame can go.
  self->StopAllCoroutines();
  co_await NextFrame{};  // never resumed
  ADD_FAILURE() << "resumed after stopping itself";
}

TEST_F(CoroutineTest, StopOneAllAndOnDestroyOrDeactivate) {
  GameObject* go = GameObject::Create("H");
  auto* host = go->AddComponent<Host>();
  bool goneA = false, goneB = false, goneSelf = false;
  int ticksA = 0, ticksB = 0;
  Coroutine a = host->StartCoroutine(Forever(&goneA, &ticksA));
  Coroutine b = host->StartCoroutine(Forever(&goneB, &ticksB));
  auto* other = go->AddComponent<Host>();
  bool goneOther = false;
  int ticksOther = 0;
  Coroutine o = other->StartCoroutine(Forever(&goneOther, &ticksOther));
  other->StartCoroutine(StopsItself(other, &goneSelf));
  Frames(2);
  // One tick when started and one in each of the two frames.
  EXPECT_EQ(ticksA, 3);
  host->StopCoroutine(a);
  EXPECT_TRUE(goneA) << "stopping destroys the task's frame at once";
  EXPECT_FALSE(a.IsRunning());
  EXPECT_TRUE(b.IsRunning());
  EXPECT_TRUE(goneSelf) << "a task may stop itself";
  EXPECT_TRUE(goneOther) << "and the others of its component";
  EXPECT_FALSE(o.IsRunning());
  host->StopAllCoroutines();
  EXPECT_TRUE(goneB);

  // Destroying the component ends its tasks.
  bool goneC = false;
  int ticksC = 0;
  Coroutine c = host->StartCoroutine(Forever(&goneC, &ticksC));
  Object::Destroy(host);
  EXPECT_TRUE(c.IsRunning()) << "until the end of the frame";
  Frames(1);
  EXPECT_TRUE(goneC);
  EXPECT_FALSE(c.IsRunning());

  // Deactivating the object ends them too; starting one on an inactive object fails.
  auto* host2 = go->AddComponent<Host>();
  bool goneD = false;
  int ticksD = 0;
  Coroutine d = host2->StartCoroutine(Forever(&goneD, &ticksD));
  go->SetActive(false);
  // No Step lies between, so deactivation itself ends the task.
  EXPECT_TRUE(goneD);
  // goneD is already true here, so only IsRunning and the log tell that this start was refused.
  Coroutine e = host2->StartCoroutine(Forever(&goneD, &ticksD));
  EXPECT_FALSE(e.IsRunning());
  EXPECT_TRUE(Logged("is inactive"));
}

Task Parent(bool* childGone, bool* parentGone) {
  FrameGuard g{parentGone};
  static int ticks = 0;
  // Forever has no end, so the parent stays suspended here until it is stopped.
  co_await Forever(childGone, &ticks);
}

TEST_F(CoroutineTest, StoppingAParentStopsItsChild) {
  auto* host = GameObject::Create("H")->AddComponent<Host>();
  bool childGone = false, parentGone = false;
  Coroutine p = host->StartCoroutine(Parent(&childGone, &parentGone));
  Frames(2);
  host->StopCoroutine(p);
  EXPECT_TRUE(parentGone);
  EXPECT_TRUE(childGone);
}

// Throws only after a wait, so the exception arises while the player resumes the task and not
// inside StartCoroutine.
Task Throws() {
  co_await NextFrame{};
  throw std::runtime_error("task failed");
}

Task Realtime() {
  co_await WaitForSecondsRealtime{0.2f};
  Mark("realtime");
}

TEST_F(CoroutineTest, ExceptionsAreLoggedAndRealtimeWaitsIgnoreScale) {
  auto* host = GameObject::Create("H")->AddComponent<Host>();
  Coroutine t = host->StartCoroutine(Throws());
  host->StartCoroutine(Realtime());
  // Scaled time now stands still, yet the 0.2 s real-time wait ends after two frames of 0.1 s.
  Time::set_timeScale(0);
  Frames(1, 0.1f);
  EXPECT_FALSE(t.IsRunning());
  EXPECT_TRUE(Logged("task failed"));
  EXPECT_GE(Count(LogType::Exception), 1);
  Frames(1, 0.1f);
  EXPECT_THAT(Journal(), ElementsAre("realtime@2"));
}

Task WaitsForFixed() {
  co_await WaitForFixedUpdate{};
  Mark(Time::inFixedTimeStep() ? "fixed" : "not-fixed");
}

TEST_F(CoroutineTest, FixedUpdateWait) {
  Time::set_fixedDeltaTime(0.05f);
  auto* host = GameObject::Create("H")->AddComponent<Host>();
  host->StartCoroutine(WaitsForFixed());
  // 0.01 s is less than one fixed step of 0.05 s, so nothing resumes. The next frame brings the
  // total to 0.06 s and runs the step, hence fixed@2.
  player->Step(0.01f);
  EXPECT_TRUE(Journal().empty());
  player->Step(0.05f);
  EXPECT_THAT(Journal(), ElementsAre("fixed@2"));
}

}  // namespace
