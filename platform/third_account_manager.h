// External account login. The base class does nothing;
// ThirdAccountManager_Android asks "com.orbis.glint.FacebookManager", whose
// answer comes back through "SDKMessenger".
#pragma once
#include <string>

namespace VDX {

class ThirdAccountManager {
 public:
  virtual ~ThirdAccountManager() = default;
  virtual void FacebookLogin() {}
  virtual void IosLogin() {}
};

class ThirdAccountManager_iOS : public ThirdAccountManager {
 public:
  void FacebookLogin() override {}
};

}  // namespace VDX
