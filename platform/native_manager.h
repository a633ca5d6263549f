// Native device services. The base class holds the defaults of the editor,
// desktop and iOS players; NativeManager_Android forwards to static methods of
// "com.orbis.glint.NativeManager".
#pragma once
#include <cstdint>
#include <string>

#include "host/crash_reporter.h"

namespace VDX {

// Each operation has a body, so this class can be created as it stands and a subclass overrides
// only what its platform provides. Deriving from CrashServices lets the crash reporter use the
// same object as the scripts.
class NativeManager : public CrashServices {
 public:
  ~NativeManager() override = default;

  virtual bool IsIPhoneX() { return false; }
  virtual std::string GetPackageName();
  virtual std::string GetAppName() { return {}; }
  virtual std::int32_t GetVersionCode() { return 41; }
  virtual std::string GetVersionName() { return "1.0.0"; }
  virtual std::string GetDeviceID();
  virtual std::string GetOpenUDID() { return {}; }
  // Declared by CrashServices, hence override rather than virtual; a subclass can still replace
  // it, as the Android one does.
  std::string GetTouristID() override { return {}; }
  virtual std::string GetPraiseUrl() { return {}; }
  virtual void SendMail(const std::string& address, const std::string& title, const std::string& message,
                        const std::string& alertTitle, const std::string& alertMessage,
                        const std::string& alertBtnTitle) {
    (void)address, (void)title, (void)message, (void)alertTitle, (void)alertMessage, (void)alertBtnTitle;
  }
  virtual void OpenURL(const std::string& url) { (void)url; }
  virtual std::string GetSystemLanguage() { return "en"; }
  virtual std::string GetAppInstallTime() { return {}; }
  virtual std::string GetAppChannel() { return {}; }
  virtual std::string GetDeviceModel() { return {}; }
  virtual std::string GetDeviceOSVersion() { return {}; }
  virtual std::string GetNetworkCountryIso() { return {}; }
  virtual void ShowFirebaseADPN() {}
  virtual void SetShareStatus(bool state) { (void)state; }
  virtual void CopyClipboardByText(const std::string& text);
  virtual void StartRecording() {}
  virtual void StopRecording() {}
  virtual void PauseRecording() {}
  virtual void ResumeRecording() {}
  virtual void PlayLastRecording() {}
  virtual void GetFilePath() {}
  virtual bool IsSupportedEveryPlay() { return false; }
  virtual bool IsRecordingSupportedEveryPlay() { return false; }
  virtual void ShareImage() {}
  virtual void ShareVideo() {}
  virtual void SendAuthLogin() {}
  virtual bool IsSupportedDouyinShare() { return false; }
  virtual bool IsInstalledDouyin() { return false; }
  // Goes through the virtual GetOpenUDID, so a subclass that overrides only that method changes
  // this answer too. Here both are empty.
  virtual std::string GetUserID() { return GetOpenUDID(); }
  // The argument's type picks the overload: 0.5f comes here, 20 goes to the integer form, and a
  // double such as 0.5 is ambiguous and does not compile. A subclass that overrides one form hides
  // the other unless it adds a using-declaration.
  virtual void Vibrate(float duration) { (void)duration; }
  virtual void Vibrate(std::int32_t duration) { (void)duration; }
  virtual bool JoinQQGroup(const std::string& groupKey) { (void)groupKey; return false; }
  virtual std::int32_t GetNetWorkStatus() { return 1; }
  // Does not look at GetNetWorkStatus, so a subclass that overrides the status must override this
  // as well, or it keeps answering true while offline.
  virtual bool IsNetAvailable() { return true; }
  // This and the three crash setters below drop their input, so a report routed to the default
  // manager goes nowhere.
  void ReportCrash(const std::string& err) override { (void)err; }
  void setCrashUserId(const std::string& userId) override { (void)userId; }
  void setCrashString(const std::string& key, const std::string& value) override { (void)key, (void)value; }
  void setCrashBool(const std::string& key, bool value) override { (void)key, (void)value; }
  virtual void testCrash() {}
  virtual void RequestPrivacyTrack() {}
  virtual void HideSplash() {}
  virtual void LaunchSuccess() {}
  // Equals 100000 * 1024 * 1024, which is beyond 32 bits, hence the LL suffix and the 64-bit
  // return type. It is independent of the 500 that getPhoneFreeSize returns.
  virtual std::int64_t GetFreeDiskSpace() { return 104857600000LL; }
  virtual std::string GetSafeArea();
  virtual void removeLaunch() {}
  virtual void openIDFAView() {}
  virtual void openIDFASetView() {}
  virtual bool getIDFAStatus() { return true; }
  virtual bool getIDFACanShowPop() { return true; }
  // Free storage in megabytes.
  virtual std::int64_t getPhoneFreeSize() { return 500; }
  virtual void naiteReView() {}
  virtual bool isUpLevel21() { return true; }
  virtual std::int32_t GetWinSizeWidth() { return 0; }
  virtual std::int32_t GetWinSizeHeigth() { return 0; }
  virtual bool OpenPassCheckSupport() { return true; }
  virtual void OpenPassStartSignIn() {}
  virtual void OpenPassSignOut() {}
  virtual std::string OpenPassGetEmail() { return {}; }
  virtual void AppleCheckSignAuth() {}
  virtual void AppleSignIn() {}

  // "top/0/bottom/0" insets of a screen `screenHeight` pixels high whose safe
  // area (bottom-left origin) starts at `safeY` and is `safeHeight` high.
  static std::string FormatSafeArea(float screenHeight, float safeY, float safeHeight);
};

// Overrides nothing, so iOS gets the defaults above; the separate type gives SDKBridge::InitSDK an
// iOS class to create and is the place for iOS behaviour.
class NativeManager_iOS : public NativeManager {};

}  // namespace VDX
