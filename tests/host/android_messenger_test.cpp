// The Android route end to end: a Java thread of a real JVM sends answers to
// "SDKMessenger"; the main thread runs them as Lua chunks at the next frame.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "android/java_class.h"
#include "android/messenger.h"
#include "android/support/test_jvm.h"
#include "host/support/host_fixture.h"

namespace host_test {
namespace {

class AndroidMessenger : public HostTest {};

TEST_F(AndroidMessenger, JavaThreadAnswersRunOnTheMainThread) {
  vdx_test::TestJavaVM();
  WriteResource("Application.lua.txt", R"(
    Application = {}
    function Application:update(dt) end
    function Application:lateUpdate(dt) end
    function onPurchase(sku, i) record(sku .. ':' .. i .. ':' .. tostring(isMainThread())) end
    VDX.SDKBridge.CreateSDKMessenger())");
  StartPlayer();
  Step();
  android::JavaClass pay{"com.orbis.glint.GooglePayBridge"};
  pay.CallStatic("purchase", std::string("gold_100"), 3);
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (Recorder::events.size() < 3 && std::chrono::steady_clock::now() < deadline) {
    Step();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_EQ(Recorder::Joined(), "gold_100:0:true,gold_100:1:true,gold_100:2:true");

  // Once the messenger is gone with its player, answers are dropped, not sent
  // to a player that no longer exists.
  player_.reset();
  pay.CallStatic("purchase", std::string("late"), 1);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(Recorder::events.size(), 3u);
}

}  // namespace
}  // namespace host_test
