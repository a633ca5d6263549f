// What the desktop defaults read from the device: its name and the system
// clipboard. A phone build answers these from the Android layer; on the desktop
// the player sets them from its options (--device-name) and the scripts read the
// clipboard back, so copy-to-clipboard can be tried without a phone.
#pragma once
#include <string>

namespace VDX {

class DeviceState {
 public:
  static std::string& deviceName() {
    static std::string name = "desktop";
    return name;
  }
  static std::string& clipboard() {
    static std::string text;
    return text;
  }
};

}  // namespace VDX
