// The defaults of the editor, desktop and iOS paths, row by row from the same
// table as the Android path, and what they read from the engine.
#include <gtest/gtest.h>

#include "host/build_config.h"
#include "manager_table.h"
#include "platform/device_state.h"
#include "platform/native_manager.h"
#include "platform/sdk_bridge.h"
#include "platform_fixture.h"

namespace platform_test {
namespace {

// The parameter is the platform to start on. The suite is instantiated below with desktop Linux,
// iOS and the Windows editor, so each TEST_P runs three times.
class DefaultManagers : public PlatformTest, public ::testing::WithParamInterface<engine::RuntimePlatform> {};

TEST_P(DefaultManagers, EveryOperationAnswersItsDefault) {
  StartOn(GetParam());
  // Fixed values, so that a row whose answer depends on the build configuration has one expected
  // text.
  VDX::BuildConfig::Instance()->BuildFrom(R"({"debug": true, "packageName": "com.orbis.glint.test"})");
  for (const ManagerRow& row : ManagerRows()) {
    // Names the row in a failure message; EXPECT_EQ lets the loop go on, so one run can report
    // several rows.
    SCOPED_TRACE(std::string(row.manager) + " " + row.call);
    EXPECT_EQ(CallText(row.manager, row.call), row.fallback);
  }
}

TEST_P(DefaultManagers, ClipboardAndDeviceNameComeFromTheDevice) {
  StartOn(GetParam());
  // StartOn sets the device name to "test-device"; changing it afterwards shows that GetDeviceID
  // reads the current value and not one kept from start-up.
  Env().DoString(R"(
    local m = VDX.SDKBridge.Instance.nativeManager
    m:CopyClipboardByText('copied ✓')
    assert(VDX.DeviceState.clipboard == 'copied ✓', VDX.DeviceState.clipboard)
    VDX.DeviceState.deviceName = 'my-phone'
    assert(m:GetDeviceID() == 'my-phone')
    assert(VDX.ADManager.ADPOS_BOTTOM == 'bottom' and VDX.ADManager.ADPOS_BOTTOM_RIGHT == 'bottom_right')
    local p = VDX.NoticeManager.RegisterNoticeParam()
    assert(p.message == '' and p.tag == '' and p.fireTime == '' and p.repeatInterval == 0)
  )");
  // The same clipboard read from C++: scripts and native code share one value, and the multi-byte
  // check mark survives the trip.
  EXPECT_EQ(VDX::DeviceState::clipboard(), "copied ✓");
}

// The lambda builds the test name suffix from the platform's name; GoogleTest needs these suffixes
// to be unique within the suite.
INSTANTIATE_TEST_SUITE_P(Platforms, DefaultManagers,
                         ::testing::Values(engine::RuntimePlatform::LinuxPlayer, engine::RuntimePlatform::IPhonePlayer,
                                           engine::RuntimePlatform::WindowsEditor),
                         [](const auto& info) { return std::string(engine::NameOf(info.param)); });

// The text is height - y - h, 0, y, 0. For the third case 1136 - 34.5 - 1000 gives 101.5, followed
// by 0, 34.5 and 0.
TEST(SafeArea, InsetsAreShortestFloatText) {
  struct Case {
    float height, y, h;
    const char* text;
  };
  // In the last case the subtraction passes through values between 1024 and 2048, where floats lie
  // 1/8192 apart. The exact 119.9 therefore comes out as 119.900024, while y itself still prints
  // as 0.1.
  const Case cases[] = {
      {2400, 100, 2200, "100/0/100/0"},  // the notch and the home bar
      {2400, 0, 2400, "0/0/0/0"},
      {1136, 34.5f, 1000, "101.5/0/34.5/0"},
      {1920, 0.1f, 1800, "119.900024/0/0.1/0"},  // 32-bit float arithmetic, shortest text of each
  };
  for (const Case& c : cases) EXPECT_EQ(VDX::NativeManager::FormatSafeArea(c.height, c.y, c.h), c.text);
}

TEST(SDKBridgeChoice, EachPlatformGetsItsClasses) {
  VDX::SDKBridge bridge;
  bridge.InitSDK(engine::RuntimePlatform::IPhonePlayer);
  EXPECT_NE(dynamic_cast<VDX::NativeManager_iOS*>(bridge.nativeManager.get()), nullptr);
  EXPECT_NE(dynamic_cast<VDX::ThirdAccountManager_iOS*>(bridge.thridAccountManager.get()), nullptr);
  // A second InitSDK on the same bridge replaces the managers chosen by the first.
  bridge.InitSDK(engine::RuntimePlatform::OSXEditor);
  // typeid demands the exact class. A dynamic_cast to the base would also accept a platform's
  // subclass and so could not tell the defaults from the iOS managers.
  EXPECT_EQ(typeid(*bridge.nativeManager), typeid(VDX::NativeManager));
  EXPECT_EQ(typeid(*bridge.shareManager), typeid(VDX::ShareManager));
}

}  // namespace
}  // namespace platform_test
