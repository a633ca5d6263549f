// Push switch, push topics and local notifications. The base class holds the
// defaults; NoticeManager_Android forwards to "com.orbis.glint.Notification" and
// "com.orbis.glint.FirebaseNotification".
#pragma once
#include <cstdint>
#include <string>

namespace VDX {

class NoticeManager {
 public:
  // A local notification as the scripts describe it; no host operation reads it.
  struct RegisterNoticeParam {
    std::string message;
    std::string tag;
    std::string fireTime;
    std::int32_t repeatInterval = 0;
  };

  virtual ~NoticeManager() = default;

  virtual void SubscribeToTopic(const std::string& tag, const std::string& topic) { (void)tag, (void)topic; }
  virtual void UnsubscribeFromTopic(const std::string& tag) { (void)tag; }
  virtual void SetPushState(bool isOpen) { (void)isOpen; }
  virtual bool GetPushState() { return false; }
  virtual std::string GetPushOpenValue() { return "-1"; }
  virtual void PushCallBack(const std::string& resultJson) { (void)resultJson; }
  virtual void InitNotifiction() {}
  virtual void EveryDayLocalNotification(const std::string& message, const std::string& tag,
                                         const std::string& fireTime, std::int32_t repeatInterval) {
    (void)message, (void)tag, (void)fireTime, (void)repeatInterval;
  }
  virtual void CancelEveryDayLocalNotification(const std::string& tag) { (void)tag; }
  virtual void RegisterNotification(const std::string& tag, const std::string& message,
                                    const std::string& fireTimeSinceNow, std::int32_t repeatInterval) {
    (void)tag, (void)message, (void)fireTimeSinceNow, (void)repeatInterval;
  }
  virtual void CancelNotification(const std::string& tag) { (void)tag; }
};

class NoticeManager_iOS : public NoticeManager {};

}  // namespace VDX
