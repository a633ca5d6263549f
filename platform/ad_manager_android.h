// Advertising on Android: static methods of "com.orbis.glint.AdsBridge". Only
// the ...WithAdScene operations reach Java; ShowRewardVideoWithScene and
// ShowInterstitialADWithScene keep doing nothing.
#pragma once
#include "android/java_class.h"
#include "platform/ad_manager.h"

namespace VDX {

// Turns each overridden ad operation into one static Java call through java_, passing the Java
// method name as text and the arguments in order. The template argument of CallStatic states the
// result type, bool or string; calls without one return nothing. Operations that are not
// overridden keep the base result, so GetCMPStatus still returns 0 and ShareGame has no effect.
// The compiler does not check the Java names, so a rename on the Java side must be repeated here
// by hand.
class ADManager_Android : public ADManager {
 public:
  // The class name stands once, here, and java_ is built from it.
  static constexpr const char kJavaClass[] = "com.orbis.glint.AdsBridge";

  void Start() override { java_.CallStatic("start"); }
  void StartWithParameter(const std::string& json) override { java_.CallStatic("startWithParameter", json); }
  // Replaces the base's constant "{}" with whatever text Java returns; nothing here checks that it
  // is JSON.
  std::string GetConfigConstant() override { return java_.CallStatic<std::string>("getConfigConstant"); }
  // Asked of Java on every call and not cached, so two calls in a row may give different answers.
  bool IsRewardVideoReady() override { return java_.CallStatic<bool>("isRewardVideoReady"); }
  // The Java method takes an argument that this operation does not have, so the fixed text "ad" is
  // supplied here. Callers that have a scene name use showRewardVideoWithAdScene instead.
  void ShowRewardVideo() override { java_.CallStatic("showRewardVideo", "ad"); }
  void showRewardVideoWithAdScene(const std::string& fromScene) override {
    java_.CallStatic("showRewardVideoWithAdScene", fromScene);
  }
  void showInterstitialADWithAdScene(const std::string& fromScene) override {
    java_.CallStatic("showInterstitialADWithAdScene", fromScene);
  }
  void UseCNServer() override { java_.CallStatic("useCNServer"); }
  bool IsInterstitialReady() override { return java_.CallStatic<bool>("isInterstitialReady"); }
  void ShowInterstitialAD() override { java_.CallStatic("showInterstitialAD"); }
  void ShowOpenAdWithAdScene(const std::string& fromScene) override {
    java_.CallStatic("showOpenAdWithAdScene", fromScene);
  }
  bool IsBannerReady() override { return java_.CallStatic<bool>("isBannerReady"); }
  void ShowBottomADBannar(const std::string& posType) override { java_.CallStatic("showBottomADBannar", posType); }
  void HiddenBottomADBannar() override { java_.CallStatic("hiddenBottomADBannar"); }
  bool IsNativeBannerReady() override { return java_.CallStatic<bool>("isNativeBannerReady"); }
  void ShowNativeADBannar(const std::string& posType) override { java_.CallStatic("showNativeADBannar", posType); }
  void HiddenNativeADBannar() override { java_.CallStatic("hiddenNativeADBannar"); }
  void HiddenAllAds() override { java_.CallStatic("hiddenAllAds"); }
  // The config text goes to Java as it came, without being parsed or checked.
  void ShowInGameAD(const std::string& config) override { java_.CallStatic("showInGameAD", config); }
  void HiddenInGameAD() override { java_.CallStatic("hiddenInGameAD"); }
  bool IsInGameADready() override { return java_.CallStatic<bool>("isInGameADready"); }
  void SetPersonalizedAds(bool open) override { java_.CallStatic("setPersonalizedAds", open); }
  void AdControlerStart(const std::string& json) override { java_.CallStatic("adControlerStart", json); }
  bool IsShowForm() override { return java_.CallStatic<bool>("isShowForm"); }
  void ShowForm() override { java_.CallStatic("showForm"); }
  void ResetForm() override { java_.CallStatic("resetForm"); }
  bool IsReadyAudio() override { return java_.CallStatic<bool>("isReadyAudio"); }
  void OnResumeAudio() override { java_.CallStatic("onResumeAudio"); }
  void OnPauseAudio() override { java_.CallStatic("onPauseAudio"); }
  void ShowAdAudio(std::int32_t x, std::int32_t y) override {
    // The casts make CallStatic see plain int whatever type std::int32_t is an alias of, so the
    // deduced argument types stay the same on every toolchain.
    java_.CallStatic("showAdAudio", static_cast<int>(x), static_cast<int>(y));
  }
  void ShowAdAudioNew(std::int32_t x, std::int32_t y, const std::string& fromScene) override {
    java_.CallStatic("showAdAudioNew", static_cast<int>(x), static_cast<int>(y), fromScene);
  }
  void CloseAdAudio() override { java_.CallStatic("closeAdAudio"); }
  bool IsRewardReadyAudio() override { return java_.CallStatic<bool>("isRewardReadyAudio"); }
  void ShowRewardAdAudio(std::int32_t x, std::int32_t y, const std::string& fromScene) override {
    java_.CallStatic("showRewardAdAudio", static_cast<int>(x), static_cast<int>(y), fromScene);
  }
  void CloseRewardAdAudio() override { java_.CallStatic("closeRewardAdAudio"); }

 private:
  // Held by value, so it lives exactly as long as the manager and every override can use it
  // without a null check.
  android::JavaClass java_{kJavaClass};
};

}  // namespace VDX
