/*
 * Starts a player on a chosen platform with the platform layer joined, and runs manager calls in
 * Lua as text. The Lua opener, the subsystems and the reset of process-wide device state come
 * before StartPlayer; the safe area is set after it, and one frame is stepped.
 */
#include "platform_fixture.h"

#include "host/crash_reporter.h"
#include "lua/state.h"
#include "platform/device_state.h"
#include "platform/lua_bindings.h"
#include "platform/platform_trace.h"
#include "platform/sdk_bridge.h"

namespace platform_test {

void PlatformTest::StartOn(engine::RuntimePlatform platform) {
  lua::State::AddOpener("platform", &VDX::RegisterPlatformLua);
  VDX::RegisterPlatformSubsystems();
  VDX::DeviceState::deviceName() = "test-device";
  VDX::DeviceState::clipboard().clear();
  VDX::PlatformTrace::enabled() = false;
  engine::PlayerOptions options;
  options.platform = platform;
  options.screenWidth = 1080;
  options.screenHeight = 2400;
  StartPlayer(options);
  engine::Screen::SimulateSafeArea({0, 100, 1080, 2200});
  Step();
}

void PlatformTest::TearDown() {
  // The reporter is the process's: handlers of this test must not outlive it.
  VDX::CrashReporter::Instance()->Uninstall();
  HostTest::TearDown();
}

// The inner parentheses cut the call to exactly one value, so a call that returns nothing reads
// "nil"; a bare tostring() would raise an error.
std::string PlatformTest::CallText(const std::string& manager, const std::string& call) {
  return Env().Eval<std::string>("(function() local m = VDX.SDKBridge.Instance." + manager +
                                 " return tostring((" + call + ")) end)()");
}

}  // namespace platform_test
