// Advertising. The base class never shows anything (editor, desktop, iOS): a
// rewarded video and an interstitial read as ready, every other kind as not
// ready. ADManager_Android forwards to "com.orbis.glint.AdsBridge".
#pragma once
#include <cstdint>
#include <string>

namespace VDX {

// Gives callers one advertising interface whose methods do nothing or return a constant, so game
// code can call any operation without asking which platform it runs on. A platform subclass
// overrides what its service offers and inherits the rest. Show calls return void, so a caller
// learns nothing from them about whether an ad appeared. The script bindings take pointers to
// these methods, so a changed name or signature also changes what scripts call.
class ADManager {
 public:
  // Banner positions for ShowBottomADBannar and ShowNativeADBannar.
  static inline std::string ADPOS_BOTTOM = "bottom";
  // The position strings are mutable statics shared by the whole process. The Android class passes
  // posType to Java unchanged, so a new value here must also be one the Java side accepts.
  static inline std::string ADPOS_BOTTOM_LEFT = "bottom_left";
  static inline std::string ADPOS_BOTTOM_RIGHT = "bottom_right";
  static inline std::string ADPOS_TOP = "top";
  static inline std::string ADPOS_TOP_LEFT = "top_left";
  static inline std::string ADPOS_TOP_RIGHT = "top_right";
  // The member name doubles as the script name, so a rename has to go together with its
  // StaticField entry.
  static inline std::string ADPOS_TADPOS_NONEOP = "none";

  virtual ~ADManager() = default;

  virtual void Start() {}
  virtual void StartWithParameter(const std::string& json) { (void)json; }
  virtual void SetBannerId(const std::string& bannerId) { (void)bannerId; }
  virtual void SetVideoId(const std::string& videoId) { (void)videoId; }
  virtual void SetAdControlData(const std::string& data) { (void)data; }
  // An empty JSON object, not an empty string, so a caller that parses the result gets valid JSON
  // without keys.
  virtual std::string GetConfigConstant() { return "{}"; }
  // A caller that waits for readiness goes straight on to ShowRewardVideo, which returns at once
  // here.
  virtual bool IsRewardVideoReady() { return true; }
  virtual void ShowRewardVideo() {}
  virtual void showRewardVideoWithAdScene(const std::string& fromScene) { (void)fromScene; }
  virtual void showInterstitialADWithAdScene(const std::string& fromScene) { (void)fromScene; }
  virtual void UseCNServer() {}
  virtual bool IsInterstitialReady() { return true; }
  virtual void ShowInterstitialAD() {}
  virtual void ShowRewardVideoWithScene(const std::string& fromScene) { (void)fromScene; }
  virtual void ShowInterstitialADWithScene(const std::string& fromScene) { (void)fromScene; }
  virtual void ShowOpenAdWithAdScene(const std::string& fromScene) { (void)fromScene; }
  virtual bool IsBannerReady() { return false; }
  virtual void ShowBottomADBannar(const std::string& posType) { (void)posType; }
  virtual void HiddenBottomADBannar() {}
  virtual bool IsNativeBannerReady() { return false; }
  virtual void ShowNativeADBannar(const std::string& posType) { (void)posType; }
  virtual void HiddenNativeADBannar() {}
  virtual void HiddenAllAds() {}
  virtual void ShowInGameAD(const std::string& config) { (void)config; }
  virtual void HiddenInGameAD() {}
  virtual bool IsInGameADready() { return false; }
  virtual void ShareGame(const std::string& config) { (void)config; }
  virtual void SetPersonalizedAds(bool open) { (void)open; }
  virtual std::string getConversionData() { return {}; }
  virtual void AdControlerStart(const std::string& json) { (void)json; }
  virtual bool IsShowForm() { return false; }
  virtual void ShowForm() {}
  virtual void ResetForm() {}
  virtual std::int32_t GetCMPStatus() { return 0; }
  virtual bool IsReadyAudio() { return false; }
  virtual void OnResumeAudio() {}
  virtual void OnPauseAudio() {}
  virtual void ShowAdAudio(std::int32_t x, std::int32_t y) { (void)x, (void)y; }
  virtual void ShowAdAudioNew(std::int32_t x, std::int32_t y, const std::string& fromScene) {
    (void)x, (void)y, (void)fromScene;
  }
  virtual void CloseAdAudio() {}
  virtual bool IsRewardReadyAudio() { return false; }
  virtual void ShowRewardAdAudio(std::int32_t x, std::int32_t y, const std::string& fromScene) {
    (void)x, (void)y, (void)fromScene;
  }
  virtual void CloseRewardAdAudio() {}
};

// Adds no overrides; being a separate type lets scripts see it under its own class name.
class ADManager_iOS : public ADManager {};

}  // namespace VDX
