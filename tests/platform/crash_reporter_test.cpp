// Log capture's handler list through the engine log and from scripts.
#include <gtest/gtest.h>

#include <map>
#include <stdexcept>

#include "engine/core/log.h"
#include "engine/tween/tween.h"
#include "host/build_config.h"
#include "host/crash_reporter.h"
#include "host/scriptor_manager.h"
#include "platform_fixture.h"

namespace platform_test {
namespace {

// Each test runs on a started Linux player, because RegistLogEvent throws until the reporter has
// been set up. The handlers capture a test's locals by reference, which is sound only because the
// base fixture uninstalls the process-wide reporter in TearDown.
class CrashReporterTest : public PlatformTest {
 protected:
  void SetUp() override {
    PlatformTest::SetUp();
    StartOn(engine::RuntimePlatform::LinuxPlayer);
  }
  VDX::CrashReporter& reporter() { return *VDX::CrashReporter::Instance(); }
};

TEST_F(CrashReporterTest, HandlersRunInOrderWithDuplicatesAndEveryType) {
  std::vector<std::string> seen;
  auto a = reporter().RegistLogEvent([&](const std::string& t, const std::string&, engine::LogType type) {
    seen.push_back("a:" + t + ":" + std::to_string(static_cast<int>(type)));
  });
  auto b = reporter().RegistLogEvent([&](const std::string& t, const std::string&, engine::LogType) {
    seen.push_back("b:" + t);
  });
  // Passing the returned pointer back in adds the same handler a second time, so the list is now
  // a, b, a.
  reporter().RegistLogEvent(a);
  engine::Debug::LogWarning("w");
  EXPECT_EQ(seen, (std::vector<std::string>{"a:w:2", "b:w", "a:w:2"}));
  seen.clear();
  // One call removes one entry, the earliest match: a, b, a becomes b, a. That is why b comes
  // first for the next line.
  EXPECT_TRUE(reporter().UnRegistLogEvent(a));
  engine::Debug::Log("l");
  EXPECT_EQ(seen, (std::vector<std::string>{"b:l", "a:l:3"}));
  // This takes the remaining a. The call after it finds no match and reports false, while b stays
  // registered until teardown.
  EXPECT_TRUE(reporter().UnRegistLogEvent(a));
  EXPECT_FALSE(reporter().UnRegistLogEvent(a));
}

TEST_F(CrashReporterTest, AThrowingHandlerStopsThatMessageOnly) {
  std::vector<std::string> seen;
  reporter().RegistLogEvent([&](const std::string& t, const std::string&, engine::LogType) {
    seen.push_back("first:" + t);
    if (t == "bad") throw std::runtime_error("handler failed");
  });
  reporter().RegistLogEvent([&](const std::string& t, const std::string&, engine::LogType) {
    seen.push_back("second:" + t);
  });
  // The message goes straight to HandleMessage, so the exception is seen leaving the dispatch
  // itself. "second" is skipped for "bad", but the list is unchanged and both handlers get "good".
  EXPECT_THROW(reporter().HandleMessage("bad", "", engine::LogType::Log), std::runtime_error);
  reporter().HandleMessage("good", "", engine::LogType::Log);
  EXPECT_EQ(seen, (std::vector<std::string>{"first:bad", "first:good", "second:good"}));
}

// Dispatch walks a copy of the list taken when the message arrives. For "one" the copy holds the
// self-removing handler and the counter; the handler added meanwhile waits. For "two" the list is
// counter, late, so late becomes 1 and cleared 2.
TEST_F(CrashReporterTest, HandlersMayChangeTheListWhileAMessageIsDispatched) {
  int late = 0, cleared = 0;
  // Declared before the lambda and captured by reference, since the pointer only exists once
  // RegistLogEvent has returned; the handler reads it later, at dispatch.
  VDX::LogActionPtr self;
  self = reporter().RegistLogEvent([&](const std::string&, const std::string&, engine::LogType) {
    reporter().UnRegistLogEvent(self);
    reporter().RegistLogEvent([&](const std::string&, const std::string&, engine::LogType) { ++late; });
  });
  reporter().RegistLogEvent([&](const std::string&, const std::string&, engine::LogType) { ++cleared; });
  reporter().HandleMessage("one", "", engine::LogType::Log);  // both of the snapshot run
  EXPECT_EQ(late, 0);
  EXPECT_EQ(cleared, 1);
  reporter().HandleMessage("two", "", engine::LogType::Log);
  EXPECT_EQ(late, 1);
  EXPECT_EQ(cleared, 2);
}

TEST_F(CrashReporterTest, ScriptHandlersAndSoftRestart) {
  // A script gets its own function back as the handle and removes it by passing that function.
  // With h registered twice, 'm' adds two entries to `got`; after one removal 'n' adds a third.
  // One h is still registered when the script ends.
  Env().DoString(R"(
    got = {}
    local function h(text, stack, kind) got[#got + 1] = text .. '/' .. kind end
    local cr = VDX.CrashReporter.Instance
    assert(cr:RegistLogEvent(h) == h)
    cr:RegistLogEvent(h)
    cr:HandleMessage('m', 's', 2)
    assert(#got == 2 and got[1] == 'm/2', tostring(got[1]))
    assert(cr:UnRegistLogEvent(h) == true)
    cr:HandleMessage('n', 's', 0)
    assert(#got == 3 and got[3] == 'n/0')
    assert(VDX.CrashReporter.FilterTwirlLog(2, 'An error inside OnComplete') == true)
    assert(VDX.CrashReporter.FilterTwirlLog(0, 'tween target gone') == false)
  )");
  int before = 0;
  reporter().RegistLogEvent([&](const std::string&, const std::string&, engine::LogType) { ++before; });
  // The restart gets three frames to take effect before the next log line. It must drop the
  // handler added here and the h left by the script, hence a count of zero.
  VDX::ScriptorManager::RestartGame();
  Step(3);
  engine::Debug::Log("after the restart");
  EXPECT_EQ(before, 0);
  EXPECT_EQ(reporter().HandlerCount(), 0u);
}

// StartOn has already set the reporter up, so these are repeated calls. If each one subscribed to
// the engine log again, a single line would reach the handler more than once. The handler is
// registered after them, so the count depends on the subscriptions alone.
TEST_F(CrashReporterTest, InitAgainSubscribesOnce) {
  reporter().InitCrashReport();
  reporter().InitCrashReport();
  int calls = 0;
  reporter().RegistLogEvent([&](const std::string&, const std::string&, engine::LogType) { ++calls; });
  engine::Debug::Log("once");
  EXPECT_EQ(calls, 1);
}

TEST_F(CrashReporterTest, EveryLineCarriesItsStackInADebugBuildErrorsAlways) {
  for (bool debug : {true, false}) {
    SCOPED_TRACE(debug ? "debug build" : "release build");
    // The flag is changed first and InitCrashReport called after it, so that the set-up runs with
    // the new build kind in place.
    VDX::BuildConfig::Instance()->BuildFrom(debug ? R"({"debug": true})" : R"({"debug": false})");
    reporter().InitCrashReport();
    std::map<engine::LogType, std::string> stacks;
    reporter().RegistLogEvent(
        [&](const std::string&, const std::string& stack, engine::LogType type) { stacks[type] = stack; });
    engine::Debug::Log("line");
    engine::Debug::LogWarning("warning");
    engine::Debug::LogError("error");
    // Comparing with `debug` checks both directions: a stack must be present in the debug pass and
    // absent in the release pass. Errors are checked without the flag because they carry one in
    // both.
    EXPECT_EQ(!stacks[engine::LogType::Log].empty(), debug);
    EXPECT_EQ(!stacks[engine::LogType::Warning].empty(), debug);
    EXPECT_FALSE(stacks[engine::LogType::Error].empty());
  }
}

TEST(CrashReporterBeforeInit, RegisteringFailsWithoutAList) {
  // The instance is shared by the whole process and may still be set up from an earlier test, so
  // it is taken down first. Registering then throws instead of silently losing the handler.
  VDX::CrashReporter::Instance()->Uninstall();
  EXPECT_THROW(VDX::CrashReporter::Instance()->RegistLogEvent(
                   [](const std::string&, const std::string&, engine::LogType) {}),
               std::logic_error);
}

}  // namespace
}  // namespace platform_test
