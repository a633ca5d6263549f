// Analytics on Android: static methods of "com.orbis.glint.AnalyticsBridge".
#pragma once
#include "android/java_class.h"
#include "platform/analytic_manager.h"

namespace VDX {

// Sends analytics calls to static Java methods through java_, with strings passed on as the caller
// built them. Several Java names differ from the C++ ones, so the text in each call, not the
// method name, tells which Java method runs. Operations without an override keep the base
// behaviour: getDeeplink returns empty text and EndTimedEvent does nothing.
class AnalyticManager_Android : public AnalyticManager {
 public:
  static constexpr const char kJavaClass[] = "com.orbis.glint.AnalyticsBridge";
  using S = const std::string&;

  void SetAccount(S userId) override { java_.CallStatic("setAccount", userId); }
  void OnEvent(S eventName, S data) override { java_.CallStatic("onEvent", eventName, data); }
  // Reaches the same Java method as SetUserProperties, so the same text has the same effect
  // through either call.
  void SetUserProperty(S json) override { java_.CallStatic("setUserProperties", json); }
  void SetUserProperties(S data) override { java_.CallStatic("setUserProperties", data); }
  // Takes one key and one value, while SetOnceProperties sends a JSON text to a Java method whose
  // name differs only in its plural ending.
  void SetUserOnce(S key, S value) override { java_.CallStatic("setOnceProperty", key, value); }
  // A Java int, not text.
  void UserAdd(S key, std::int32_t value) override { java_.CallStatic("setAddedProperty", key, static_cast<int>(value)); }
  void SendFirebaseEvent(S eventName, S data) override { java_.CallStatic("sendFirebaseEvent", eventName, data); }
  // The Java side spells this name "Adjust"; a search for the C++ spelling will not find it there.
  void SendAdustEventByName(S eventName) override { java_.CallStatic("sendAdjustEventWithName", eventName); }
  void SendAdustEventByToken(S token) override { java_.CallStatic("sendAdjustEventWithToken", token); }
  void SetFirebaseUserProperty(S key, S value) override { java_.CallStatic("setFirebaseUserProperty", key, value); }
  void SendAppsFlyerEvent(S eventName, S data) override { java_.CallStatic("sendAppsFlyerEvent", eventName, data); }
  void SendFacebookEvent(S eventName, S data) override { java_.CallStatic("sendFacebookEvent", eventName, data); }
  using AnalyticManager::LogPurchaseEvent;  // the float-price overload stays silent
  // Declaring this override alone would hide the float overload, and a call with a float price on
  // this type would not compile; the using-declaration keeps both visible.
  void LogPurchaseEvent(S localPrice, S currencyCode, S payId) override {
    java_.CallStatic("logPurchaseEvent", localPrice, currencyCode, payId);
  }
  void SetOnceProperties(S json) override { java_.CallStatic("setOnceProperties", json); }
  // The Java names of this group say "AdSense" where the C++ names say "AdScene". Both spellings
  // are part of an interface, so neither can be changed on one side only.
  void SendAdSceneShow(S sceneName) override { java_.CallStatic("sendAdSenseShow", sceneName); }
  void SendAdSceneButtonShow(S sceneName, S buttonName) override {
    java_.CallStatic("sendAdSenseButtonShow", sceneName, buttonName);
  }
  void SendAdSceneButtonClick(S sceneName, S buttonName) override {
    java_.CallStatic("sendAdSenseButtonClick", sceneName, buttonName);
  }
  void SendAdSceneShowAd(S sceneName, S buttonName) override {
    java_.CallStatic("sendAdSenseShowAd", sceneName, buttonName);
  }
  void SendAdSceneRewarded(S sceneName, S buttonName) override {
    java_.CallStatic("sendAdSenseRewarded", sceneName, buttonName);
  }
  void levelCompleted(S eventName) override { java_.CallStatic("levelCompleted", eventName); }
  void useItem(S eventName) override { java_.CallStatic("useItem", eventName); }
  void taskCompleted(S eventName) override { java_.CallStatic("taskCompleted", eventName); }
  void revived(S eventName) override { java_.CallStatic("revived", eventName); }
  // Cast to plain int for the same reason as in UserAdd: Java receives a number, not text.
  void activityCompleted(std::int32_t rank) override { java_.CallStatic("activityCompleted", static_cast<int>(rank)); }
  void SetTDPublicEventProperties(S json) override { java_.CallStatic("setTDPublicEventProperties", json); }
  void ClearTDPublicEventProperty(S json) override { java_.CallStatic("clearTDPublicEventProperty", json); }
  void ClearTDPublicEventProperties() override { java_.CallStatic("clearTDPublicEventProperties"); }
  void SendEvent(S eventName, S json) override { java_.CallStatic("sendEvent", eventName, json); }

 private:
  // One handle per manager object, used by all the overrides.
  android::JavaClass java_{kJavaClass};
};

}  // namespace VDX
