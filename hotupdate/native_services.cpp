/*
 * Holds one process-wide set of platform callbacks and answers 500 or drops the event where a
 * callback is empty.
 */
#include "hotupdate/native_services.h"

namespace VDX::hotupdate {

NativeServices& Services() {
  static NativeServices services;
  return services;
}

std::int64_t PhoneFreeSize() {
  auto& s = Services();
  return s.getPhoneFreeSize ? s.getPhoneFreeSize() : 500;
}

void SendEvent(const std::string& eventName, const std::string& data) {
  auto& s = Services();
  if (s.onEvent) s.onEvent(eventName, data);
}

}  // namespace VDX::hotupdate
