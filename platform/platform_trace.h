// One log line per platform call, for developers who want to see which
// analytics events and ad calls their game makes without a phone
// (the player's --trace-platform). Off by default.
#pragma once
#include <string>
#include <string_view>

namespace VDX {

class PlatformTrace {
 public:
  static bool& enabled() {
    static bool on = false;
    return on;
  }
  // "platform: AnalyticManager.OnEvent(\"g_start\", \"{}\") -> nil"
  static void Write(std::string_view manager, std::string_view operation, std::string_view arguments,
                    std::string_view result);
};

}  // namespace VDX
