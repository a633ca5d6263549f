// What the hot-update layer asks of the platform managers: the free storage in
// megabytes and analytics events. The platform layer installs its managers here
// when it is linked in; until then the desktop defaults answer (500 MB free,
// events dropped with a debug line).
#pragma once
#include <cstdint>
#include <functional>
#include <string>

namespace VDX::hotupdate {

struct NativeServices {
  std::function<std::int64_t()> getPhoneFreeSize;
  std::function<void(const std::string& eventName, const std::string& data)> onEvent;
};

// The installed services (defaults where a member is empty).
NativeServices& Services();
std::int64_t PhoneFreeSize();
void SendEvent(const std::string& eventName, const std::string& data);

}  // namespace VDX::hotupdate
