// Native services on Android: each listed operation is a static method of
// "com.orbis.glint.NativeManager"; the others keep the defaults. Java failures
// surface as android::JavaException at the caller.
#pragma once
#include "android/java_class.h"
#include "platform/native_manager.h"

namespace VDX {

// Each override is a thin call through java_: the template argument of CallStatic names the result
// type, and calls without one return nothing to C++. Operations not overridden keep the base
// answer even on a phone; GetFreeDiskSpace, for example, still returns its constant, while
// getPhoneFreeSize asks Java.
class NativeManager_Android : public NativeManager {
 public:
  static constexpr const char kJavaClass[] = "com.orbis.glint.NativeManager";

  // Java method names are passed as text, so the C++ compiler cannot check them, and several
  // differ from the C++ name, as here. Renaming a method on one side means changing the string
  // too.
  std::string GetPackageName() override { return java_.CallStatic<std::string>("getAppPackageName"); }
  std::string GetAppName() override { return java_.CallStatic<std::string>("getAppName"); }
  std::int32_t GetVersionCode() override { return java_.CallStatic<int>("getVersionCode"); }
  std::string GetVersionName() override { return java_.CallStatic<std::string>("getVersionName"); }
  std::string GetDeviceID() override { return java_.CallStatic<std::string>("getDeviceID"); }
  // Also supplies GetUserID, which the base class forwards to this method.
  std::string GetOpenUDID() override { return java_.CallStatic<std::string>("getOpenUDID"); }
  std::string GetTouristID() override { return java_.CallStatic<std::string>("getTouristID"); }
  // The alert texts belong to the iOS mail sheet; Android takes three.
  void SendMail(const std::string& address, const std::string& title, const std::string& message,
                const std::string&, const std::string&, const std::string&) override {
    java_.CallStatic("sendMail", address, title, message);
  }
  void OpenURL(const std::string& url) override { java_.CallStatic("openURL", url); }
  std::string GetSystemLanguage() override { return java_.CallStatic<std::string>("getSysLanguage"); }
  std::string GetAppInstallTime() override { return java_.CallStatic<std::string>("getAppInstallTime"); }
  std::string GetAppChannel() override { return java_.CallStatic<std::string>("getAppChannel"); }
  std::string GetDeviceModel() override { return java_.CallStatic<std::string>("getDeviceModel"); }
  std::string GetDeviceOSVersion() override { return java_.CallStatic<std::string>("getDeviceOSVersion"); }
  std::string GetNetworkCountryIso() override { return java_.CallStatic<std::string>("getNetworkCountryIso"); }
  void ShowFirebaseADPN() override { java_.CallStatic("showFirebaseADPN"); }
  void CopyClipboardByText(const std::string& text) override { java_.CallStatic("copyClipboardByText", text); }
  using NativeManager::Vibrate;  // the float overload does nothing here either
  // Without the using-declaration this override would hide the float form from callers holding
  // this type, and Vibrate(0.5f) would convert to 0 and reach Java.
  void Vibrate(std::int32_t duration) override { java_.CallStatic("vibrate", static_cast<int>(duration)); }
  bool JoinQQGroup(const std::string& groupKey) override { return java_.CallStatic<bool>("joinQQGroup", groupKey); }
  // Java's code is handed on unchanged, and a new call is made each time because nothing is cached
  // here.
  std::int32_t GetNetWorkStatus() override { return java_.CallStatic<int>("getInternetConnectionStatus"); }
  // Derived from the status above: 0 means offline, and 1, 2 or even a negative code counts as
  // available.
  bool IsNetAvailable() override { return GetNetWorkStatus() != 0; }
  void ReportCrash(const std::string& err) override { java_.CallStatic("reportCrash", err); }
  void setCrashUserId(const std::string& userId) override { java_.CallStatic("setCrashUserId", userId); }
  void setCrashString(const std::string& key, const std::string& value) override {
    java_.CallStatic("setCrashString", key, value);
  }
  void setCrashBool(const std::string& key, bool value) override { java_.CallStatic("setCrashBool", key, value); }
  void testCrash() override { java_.CallStatic("testCrash"); }
  // The Android layer measures the margins itself; the scripts parse its text.
  std::string GetSafeArea() override { return java_.CallStatic<std::string>("getDisplayMargin"); }
  void removeLaunch() override { java_.CallStatic("removeLaunch"); }
  // The number is passed on unscaled, so Java has to count in megabytes, the unit the base class
  // declares.
  std::int64_t getPhoneFreeSize() override { return java_.CallStatic<std::int64_t>("getROMAvailableSize"); }
  void naiteReView() override { java_.CallStatic("naiteReView"); }
  bool isUpLevel21() override { return java_.CallStatic<bool>("isUpLevel21"); }
  std::int32_t GetWinSizeWidth() override { return java_.CallStatic<int>("getWinSizeWidth"); }
  // The spelling inside the quotes has to equal the Java method's name, whatever the C++ method is
  // called.
  std::int32_t GetWinSizeHeigth() override { return java_.CallStatic<int>("getWinSizeHeigth"); }
  bool OpenPassCheckSupport() override { return java_.CallStatic<bool>("openPassCheckSupport"); }
  // Returns no outcome; the address is read by a separate call to OpenPassGetEmail.
  void OpenPassStartSignIn() override { java_.CallStatic("openPassStartSignIn"); }
  void OpenPassSignOut() override { java_.CallStatic("openPassSignOut"); }
  std::string OpenPassGetEmail() override { return java_.CallStatic<std::string>("openPassGetEmail"); }

 private:
  // Built from kJavaClass when the manager is created, so the managers that a later InitSDK makes
  // start with a new JavaClass.
  android::JavaClass java_{kJavaClass};
};

}  // namespace VDX
