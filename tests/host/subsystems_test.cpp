// The subsystem list on its own: slot order whatever the join order, empty steps
// skipped, shutdown in reverse, and the reset back to what the host links.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/subsystems.h"

namespace {

using VDX::Subsystem;
using VDX::Subsystems;
using VDX::SubsystemSlot;

// Each test works on the one list that Subsystems::Get() returns. It is reset before a test, to
// drop whatever was joined earlier, and again after it, because the joined steps capture the
// fixture's address and must not outlive it.
class SubsystemsTest : public ::testing::Test {
 protected:
  void SetUp() override { list().Reset(); }
  void TearDown() override { list().Reset(); }
  static Subsystems& list() { return Subsystems::Get(); }

  // A subsystem whose every step records "<name>.<step>".
  Subsystem Recording(const std::string& name) {
    auto rec = [this, name](const char* step) { return [this, name, step] { order.push_back(name + "." + step); }; };
    // The values are positional, so their order must follow the members of Subsystem: swapping two
    // would make a step record under the wrong name.
    return Subsystem{rec("start"), rec("requested"), rec("release"), rec("stop"), rec("rebuild"), rec("shutdown"), {}};
  }
  std::vector<std::string> order;
};

TEST_F(SubsystemsTest, StepsRunInSlotOrderWhateverTheJoinOrder) {
  // This join order differs from the slot order expected below, so a list that ran its steps in
  // the order of joining would fail.
  list().Join(SubsystemSlot::WebRequests, Recording("web"));
  list().Join(SubsystemSlot::LogCapture, Recording("log"));
  list().Join(SubsystemSlot::NativeServices, Recording("sdk"));
  list().Join(SubsystemSlot::HotUpdate, Recording("hot"));
  list().Join(SubsystemSlot::ResourceRegistry, Recording("res"));
  struct Case {
    void (Subsystems::*run)();
    std::vector<std::string> expected;
  };
  // Each row pairs one pass over the list with the full record it must leave; Shutdown is the row
  // that runs backwards, from web to sdk.
  const Case cases[] = {
      {&Subsystems::Start, {"sdk.start", "hot.start", "res.start", "log.start", "web.start"}},
      {&Subsystems::RestartRequested, {"sdk.requested", "hot.requested", "res.requested", "log.requested", "web.requested"}},
      {&Subsystems::RestartRelease, {"sdk.release", "hot.release", "res.release", "log.release", "web.release"}},
      {&Subsystems::RestartStopScriptWork, {"sdk.stop", "hot.stop", "res.stop", "log.stop", "web.stop"}},
      {&Subsystems::RestartRebuild, {"sdk.rebuild", "hot.rebuild", "res.rebuild", "log.rebuild", "web.rebuild"}},
      {&Subsystems::Shutdown, {"web.shutdown", "log.shutdown", "res.shutdown", "hot.shutdown", "sdk.shutdown"}},
  };
  for (const Case& c : cases) {
    order.clear();
    (list().*c.run)();
    EXPECT_EQ(order, c.expected);
  }
}

TEST_F(SubsystemsTest, EmptySlotsAndStepsAreSkipped) {
  // Joining an empty entry also displaces the registry steps that Reset puts in this slot, so the
  // real ones do not run here.
  list().Join(SubsystemSlot::ResourceRegistry, Subsystem{});  // no steps at all
  Subsystem log;
  log.restartRequested = [this] { order.push_back("log.requested"); };
  list().Join(SubsystemSlot::LogCapture, log);
  list().Start();
  list().RestartRelease();
  list().Shutdown();
  EXPECT_TRUE(order.empty());
  list().RestartRequested();
  EXPECT_EQ(order, std::vector<std::string>{"log.requested"});
}

TEST_F(SubsystemsTest, JoiningAgainReplacesTheSlot) {
  list().Join(SubsystemSlot::HotUpdate, Recording("first"));
  list().Join(SubsystemSlot::HotUpdate, Recording("second"));
  // Emptying the slot through At keeps the registry's own start step out of the Start below.
  list().At(SubsystemSlot::ResourceRegistry) = {};
  list().Start();
  EXPECT_EQ(order, std::vector<std::string>{"second.start"});
}

TEST_F(SubsystemsTest, ResetKeepsOnlyTheResourceRegistry) {
  list().Join(SubsystemSlot::NativeServices, Recording("sdk"));
  list().Reset();
  // The slot values double as indexes from 0 to kCount - 1, which is what makes the cast below
  // valid.
  for (std::size_t i = 0; i < Subsystems::kCount; ++i) {
    auto slot = static_cast<SubsystemSlot>(i);
    const Subsystem& s = list().At(slot);
    bool registry = slot == SubsystemSlot::ResourceRegistry;
    EXPECT_EQ(static_cast<bool>(s.start), registry) << VDX::SubsystemName(slot);
    EXPECT_EQ(static_cast<bool>(s.restartRelease), registry) << VDX::SubsystemName(slot);
    EXPECT_EQ(static_cast<bool>(s.restartRebuild), registry) << VDX::SubsystemName(slot);
    EXPECT_FALSE(s.restartRequested);
    EXPECT_FALSE(s.restartStopScriptWork);
    EXPECT_FALSE(s.shutdown);
  }
}

TEST_F(SubsystemsTest, AStepMayRejoinItsOwnSlot) {
  Subsystem hot;
  // Join overwrites the slot while the step stored there is still executing, so Start has to keep
  // the running callable alive until it returns.
  hot.start = [this] {
    order.push_back("hot.start");
    list().Join(SubsystemSlot::HotUpdate, Recording("later"));  // replaces the running step
  };
  list().Join(SubsystemSlot::HotUpdate, hot);
  list().At(SubsystemSlot::ResourceRegistry) = {};
  list().Start();
  list().Start();
  // The first Start finishes the old step without running the replacement in the same pass; the
  // second Start finds the replacement.
  EXPECT_EQ(order, (std::vector<std::string>{"hot.start", "later.start"}));
}

}  // namespace
