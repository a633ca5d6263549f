// Analytics events and user properties. The base class does nothing (editor,
// desktop, iOS); AnalyticManager_Android forwards to
// "com.orbis.glint.AnalyticsBridge". Event data travels as JSON text built by the
// caller and is never parsed here.
#pragma once
#include <cstdint>
#include <string>

namespace VDX {

// Gives callers one analytics interface whose default methods drop their input and answer with
// empty text or false. Callers can therefore report events on any platform without a check, and a
// platform subclass overrides the operations its services support. Sending methods return void, so
// a caller cannot learn whether an event was delivered. No state is kept between calls: a setter
// here does not change what a getter returns.
class AnalyticManager {
 public:
  // Virtual so that deleting through a base pointer also destroys a subclass's own members, such
  // as the Android class's Java handle.
  virtual ~AnalyticManager() = default;

  virtual void SetAccount(const std::string& userId) { (void)userId; }
  // SetAccount does not feed this: after SetAccount("u1") the result is still empty. The Android
  // class inherits this body, so callers must cope with an empty id there too.
  virtual std::string GetUserId() { return {}; }
  virtual std::string GetUserDistinctId() { return {}; }
  virtual void OnEvent(const std::string& eventName, const std::string& data) { (void)eventName, (void)data; }
  virtual void SetUserProperty(const std::string& json) { (void)json; }
  virtual void SetUserProperties(const std::string& data) { (void)data; }
  virtual void SetUserOnce(const std::string& key, const std::string& value) { (void)key, (void)value; }
  // The amount is a signed 32-bit whole number, so a fractional amount cannot be passed through
  // this call.
  virtual void UserAdd(const std::string& key, std::int32_t value) { (void)key, (void)value; }
  virtual void EndTimedEvent(const std::string& eventName) { (void)eventName; }
  // The float-price overload reaches no service anywhere; the text one does.
  virtual void LogPurchaseEvent(float localPrice, const std::string& currencyCode, const std::string& payId) {
    (void)localPrice, (void)currencyCode, (void)payId;
  }
  virtual void SetLaunchData(const std::string& data) { (void)data; }
  virtual void SetNewUser(bool isNewUser) { (void)isNewUser; }
  virtual void requestTagMessage(bool isTest) { (void)isTest; }
  virtual bool GetNewUser() { return false; }
  virtual void SendFirebaseEvent(const std::string& eventName, const std::string& data) {
    (void)eventName, (void)data;
  }
  virtual void SendAdustEventByName(const std::string& eventName) { (void)eventName; }
  virtual void SendAdustEventByToken(const std::string& token) { (void)token; }
  virtual void SetFirebaseUserProperty(const std::string& key, const std::string& value) { (void)key, (void)value; }
  virtual void SendAppsFlyerEvent(const std::string& eventName, const std::string& data) {
    (void)eventName, (void)data;
  }
  virtual void SendFacebookEvent(const std::string& eventName, const std::string& data) {
    (void)eventName, (void)data;
  }
  virtual std::string getDeeplink() { return {}; }
  virtual void SetPublicProperties(const std::string& jsonData) { (void)jsonData; }
  virtual void ClearPublicProperty(const std::string& property) { (void)property; }
  virtual void ClearPublicProperties() {}
  // The type of the price picks the overload: 0.99f selects the float one, the text "0.99" this
  // one. Text also keeps the digits as the caller wrote them, where a float would round.
  virtual void LogPurchaseEvent(const std::string& localPrice, const std::string& currencyCode,
                                const std::string& payId) {
    (void)localPrice, (void)currencyCode, (void)payId;
  }
  virtual void SetOnceProperties(const std::string& json) { (void)json; }
  virtual void SendAdSceneShow(const std::string& sceneName) { (void)sceneName; }
  // Scene and button names are passed on every call because no earlier SendAdSceneShow is
  // remembered.
  virtual void SendAdSceneButtonShow(const std::string& sceneName, const std::string& buttonName) {
    (void)sceneName, (void)buttonName;
  }
  virtual void SendAdSceneButtonClick(const std::string& sceneName, const std::string& buttonName) {
    (void)sceneName, (void)buttonName;
  }
  virtual void SendAdSceneShowAd(const std::string& sceneName, const std::string& buttonName) {
    (void)sceneName, (void)buttonName;
  }
  virtual void SendAdSceneRewarded(const std::string& sceneName, const std::string& buttonName) {
    (void)sceneName, (void)buttonName;
  }
  virtual void levelCompleted(const std::string& eventName) { (void)eventName; }
  virtual void useItem(const std::string& eventName) { (void)eventName; }
  virtual void taskCompleted(const std::string& eventName) { (void)eventName; }
  virtual void revived(const std::string& eventName) { (void)eventName; }
  virtual void activityCompleted(std::int32_t rank) { (void)rank; }
  // Separate from SetPublicProperties: the Android class forwards this call and inherits the empty
  // body of the other.
  virtual void SetTDPublicEventProperties(const std::string& json) { (void)json; }
  virtual void ClearTDPublicEventProperty(const std::string& json) { (void)json; }
  virtual void ClearTDPublicEventProperties() {}
  // Has the same parameters as OnEvent but is a different operation; on Android the two reach
  // different Java methods.
  virtual void SendEvent(const std::string& eventName, const std::string& json) { (void)eventName, (void)json; }
};

// Behaves exactly as the base and exists as a type of its own for the script class name.
class AnalyticManager_iOS : public AnalyticManager {};

}  // namespace VDX
