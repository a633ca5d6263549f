// The Android path on a real JVM: every manager operation makes the static Java
// call of the host layer's contract (method, argument order and types) and
// converts its answer; answers from Java threads reach the scripts through
// "SDKMessenger"; Java failures reach them as Lua errors; log capture reports
// through the Java crash reporter.
#include <gtest/gtest.h>

#include "android/java_class.h"
#include "android/support/test_jvm.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "host/crash_reporter.h"
#include "host/scriptor_manager.h"
#include "manager_table.h"
#include "platform_fixture.h"
#include "tests/support/player_fixture.h"
#include "platform/native_manager_android.h"
#include "platform/platform_trace.h"
#include "platform/sdk_bridge.h"
#include "resources/res_manager.h"

namespace platform_test {
namespace {

// Runs the Android managers against Java test doubles that record each call as text and return
// answers set beforehand. A test clears the record, sets answers under the Java method's name,
// acts through Lua or C++, and compares the recorded text. The recorder is shared by all tests in
// the process, so the fixture clears it before the player starts and again afterwards. Answers
// given on a Java thread need frames to be stepped before the script sees them.
android::JavaClass& Calls() {
  // Constructed at the first call and not at program start; in SetUp that comes after
  // TestJavaVM().
  static android::JavaClass calls("com.orbis.glint.Calls");
  return calls;
}
std::string AllCalls() { return Calls().CallStatic<std::string>("all"); }

class AndroidManagers : public PlatformTest {
 protected:
  void SetUp() override {
    // Comes first because everything after it, the clearing of the record included, calls into
    // Java.
    vdx_test::TestJavaVM();
    PlatformTest::SetUp();
    Calls().CallStatic("clear");
    StartOn(engine::RuntimePlatform::Android);
    Calls().CallStatic("clear");  // the start-up's own calls (crash tags)
  }
};

TEST_F(AndroidManagers, EveryOperationMakesItsJavaCall) {
  for (const ManagerRow& row : ManagerRows()) {
    SCOPED_TRACE(std::string(row.manager) + " " + row.call);
    // Each row is compared with the whole record, so calls from the row before must be gone.
    Calls().CallStatic("clear");
    std::string java = row.java;
    // Answers are stored under the bare method name, so the expected call is cut at its
    // parenthesis: "X.get(1)" is set as "X.get". A row without a Java call or without an answer
    // sets nothing.
    if (!java.empty() && *row.answer) Calls().CallStatic("set", java.substr(0, java.find('(')), std::string(row.answer));
    EXPECT_EQ(CallText(row.manager, row.call), row.android);
    EXPECT_EQ(AllCalls(), java);  // exactly this one call, or none
  }
}

TEST_F(AndroidManagers, ManagersAreTheAndroidClasses) {
  Env().DoString(R"(
    local b = VDX.SDKBridge.Instance
    assert(b == VDX.SDKBridge.GetInstance())
    for _, f in ipairs({'nativeManager', 'payManager', 'adManager', 'analyticManager', 'noticeManager',
                        'shareManager', 'thridAccountManager'}) do
      assert(b[f] ~= nil, f)
    end
  )");
  // The script can only tell that the managers exist; the cast checks the concrete class behind
  // nativeManager.
  EXPECT_NE(dynamic_cast<VDX::NativeManager_Android*>(VDX::SDKBridge::Instance()->nativeManager.get()), nullptr);
}

TEST_F(AndroidManagers, JavaFailuresAreLuaErrorsWithTheJavaMessage) {
  // The value "!throw" makes the double throw instead of answering. The script searches for the
  // message as plain text, so the dot in the method name is not a pattern.
  Calls().CallStatic("set", std::string("AdsBridge.showForm"), std::string("!throw"));
  Env().DoString(R"(
    local ok, err = pcall(function() VDX.SDKBridge.Instance.adManager:ShowForm() end)
    assert(not ok)
    assert(string.find(tostring(err), 'double refused AdsBridge.showForm', 1, true), tostring(err))
  )");
  // A Java null String reads as empty text.
  Calls().CallStatic("set", std::string("NativeManager.getAppName"), std::string("!null"));
  EXPECT_EQ(CallText("nativeManager", "m:GetAppName()"), "");
}

TEST_F(AndroidManagers, AnswerFromAJavaThreadReachesTheScriptAtTheNextFrame) {
  Env().DoString(R"(
    rewards = {}
    function onRewardAd(scene, granted) rewards[#rewards + 1] = scene .. ':' .. tostring(granted) end
    VDX.SDKBridge.CreateSDKMessenger()
  )");
  // "!answer" makes the double reply later from its own thread, and the entry ending in "#message"
  // is the script call it sends. The global onRewardAd has to exist by the time that call is run.
  Calls().CallStatic("set", std::string("AdsBridge.showRewardVideoWithAdScene"), std::string("!answer"));
  Calls().CallStatic("set", std::string("AdsBridge.showRewardVideoWithAdScene#message"),
                     std::string("onRewardAd('shop', true)"));
  Env().DoString("VDX.SDKBridge.Instance.adManager:showRewardVideoWithAdScene('shop')");
  EXPECT_EQ(Env().Eval<int>("#rewards"), 0);  // not from the Java thread itself
  // The reply comes from another thread, so the number of frames it takes is not fixed and the
  // test steps until it shows up.
  ASSERT_TRUE(vdxtest::StepUntil(*player_, [&] { return Env().Eval<int>("#rewards") > 0; }));
  EXPECT_EQ(Env().Eval<std::string>("rewards[1]"), "shop:true");
}

TEST_F(AndroidManagers, SecondMessengerAfterASoftRestartMakesNoSecondObject) {
  Env().DoString("VDX.SDKBridge.CreateSDKMessenger()");
  VDX::ScriptorManager::RestartGame();
  // Lets the soft restart run its course before the messenger is asked for again.
  Step(3);
  Env().DoString("VDX.SDKBridge.CreateSDKMessenger()");
  int messengers = 0;
  // The comparison counts as 0 or 1, so the sum is the number of objects with that name.
  for (auto* go : engine::GameObject::AllObjects()) messengers += go->name() == "SDKMessenger";
  EXPECT_EQ(messengers, 1);
}

TEST_F(AndroidManagers, StartUpTagsCrashReportsOnce) {
  Calls().CallStatic("clear");
  Calls().CallStatic("set", std::string("NativeManager.getTouristID"), std::string("tourist-42"));
  VDX::CrashReporter::Instance()->InitCrashReport();
  // Read at run time because the expected text contains it; 0 is used when there is no resource
  // manager.
  const int version = VDX::ResManager::HasInstance() ? VDX::ResManager::Instance()->Versions() : 0;
  // The exact match fixes the order of the calls and that each is made once. The record puts calls
  // on separate lines and arguments between bars.
  EXPECT_EQ(AllCalls(), "NativeManager.getTouristID()\nNativeManager.setCrashUserId(tourist-42)\n"
                        "NativeManager.setCrashBool(DEBUG|true)\nNativeManager.setCrashString(RES_VERSION|" +
                            std::to_string(version) + ")");
}

TEST_F(AndroidManagers, LogCaptureReportsErrorsThroughJava) {
  struct Case {
    engine::LogType type;
    const char* text;
    const char* report;  // "" : none
  };
  // Errors and exceptions are reported with a prefix and the stack. A warning is reported only for
  // the tween error text, without the stack, and the same opening words in a plain log are
  // ignored. The entries for errors stop at "Stack: ", and the comparison below adds the stack and
  // closing parenthesis.
  const Case cases[] = {
      {engine::LogType::Error, "bad card", "NativeManager.reportCrash(Orbis Err: bad card\nStack: "},
      {engine::LogType::Exception, "lua: oops", "NativeManager.reportCrash(Orbis Err: lua: oops\nStack: "},
      {engine::LogType::Warning, "An error inside a tween", "NativeManager.reportCrash(An error inside a tween)"},
      {engine::LogType::Warning, "slow frame", ""},
      {engine::LogType::Log, "An error inside (just a log)", ""},
      {engine::LogType::Assert, "assert", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Calls().CallStatic("clear");
    VDX::CrashReporter::Instance()->HandleMessage(c.text, "at f (a.lua:1)", c.type);
    const std::string all = AllCalls();
    if (!*c.report) {
      EXPECT_EQ(all, "");
    } else if (c.type == engine::LogType::Warning) {
      EXPECT_EQ(all, c.report);
    } else {
      EXPECT_EQ(all, std::string(c.report) + "at f (a.lua:1))");
    }
  }
  // Through the engine log itself: the subscription made at start-up.
  Calls().CallStatic("clear");
  engine::Debug::LogError("from the log");
  // Only the start is searched for, since the stack the engine log supplies is not fixed by this
  // test.
  EXPECT_NE(AllCalls().find("NativeManager.reportCrash(Orbis Err: from the log\nStack: "), std::string::npos)
      << AllCalls();
}

TEST_F(AndroidManagers, TraceShowsEachBoundCall) {
  // enabled() hands out a reference to the switch itself, so it is turned off again after the two
  // calls to keep later ones untraced.
  VDX::PlatformTrace::enabled() = true;
  Env().DoString("VDX.SDKBridge.Instance.analyticManager:OnEvent('g_win', '{}')");
  Env().DoString("local v = VDX.SDKBridge.Instance.nativeManager:IsNetAvailable()");
  VDX::PlatformTrace::enabled() = false;
  // A call without a result is traced as nil, and text arguments appear in double quotes.
  EXPECT_TRUE(LoggedContaining("platform: AnalyticManager.OnEvent(\"g_win\", \"{}\") -> nil"));
  EXPECT_TRUE(LoggedContaining("platform: NativeManager.IsNetAvailable() -> false"));
}

}  // namespace
}  // namespace platform_test
