#include "host/startup_hooks.h"

namespace VDX {

HostHooks& HostHooks::Get() {
  static HostHooks hooks;
  return hooks;
}

}  // namespace VDX
