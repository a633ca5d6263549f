// Notifications on Android: the push switch and local notifications through
// "com.orbis.glint.Notification", push topics through
// "com.orbis.glint.FirebaseNotification".
#pragma once
#include "android/java_class.h"
#include "platform/notice_manager.h"

namespace VDX {

class NoticeManager_Android : public NoticeManager {
 public:
  static constexpr const char kNotificationClass[] = "com.orbis.glint.Notification";
  static constexpr const char kFirebaseClass[] = "com.orbis.glint.FirebaseNotification";
  using S = const std::string&;

  void SubscribeToTopic(S tag, S topic) override { firebase_.CallStatic("subscribeToTopic", tag, topic); }
  void UnsubscribeFromTopic(S tag) override { firebase_.CallStatic("unsubscribeFromTopic", tag); }
  void SetPushState(bool isOpen) override { notification_.CallStatic("setPushStatus", isOpen); }
  bool GetPushState() override { return notification_.CallStatic<bool>("getPushStatus"); }
  std::string GetPushOpenValue() override { return notification_.CallStatic<std::string>("getPushOpenValue"); }
  // Java takes the delay and the tag only, delay first.
  void RegisterNotification(S tag, S, S fireTimeSinceNow, std::int32_t) override {
    notification_.CallStatic("setNotice", fireTimeSinceNow, tag);
  }
  void CancelNotification(S tag) override { notification_.CallStatic("closeNotic", tag); }

 private:
  android::JavaClass notification_{kNotificationClass};
  android::JavaClass firebase_{kFirebaseClass};
};

}  // namespace VDX
