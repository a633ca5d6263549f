// Facebook login on Android: Java is told which scene object and script
// callback receive the outcome.
#pragma once
#include "android/java_class.h"
#include "platform/third_account_manager.h"

namespace VDX {

class ThirdAccountManager_Android : public ThirdAccountManager {
 public:
  static constexpr const char kJavaClass[] = "com.orbis.glint.FacebookManager";
  static constexpr const char kCallback[] = "onFacebookLoginComplete";

  void FacebookLogin() override { java_.CallStatic("loginFacebook", "SDKMessenger", kCallback); }

 private:
  android::JavaClass java_{kJavaClass};
};

}  // namespace VDX
