// A host player with the platform layer joined and bound, on a chosen platform,
// over a 1080 x 2400 screen whose safe area runs from 100 to 2300.
#pragma once
#include <string>

#include "engine/core/application.h"
#include "host/support/host_fixture.h"

namespace platform_test {

class PlatformTest : public host_test::HostTest {
 protected:
  void TearDown() override;
  void StartOn(engine::RuntimePlatform platform);
  // tostring() of a manager call, `m` being SDKBridge.Instance.<manager>.
  std::string CallText(const std::string& manager, const std::string& call);
};

}  // namespace platform_test
