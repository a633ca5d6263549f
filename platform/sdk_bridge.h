// The one place where the host picks, per platform, the implementation of each
// platform service. Scripts reach them as VDX.SDKBridge.Instance.<field>; the
// host's own callers (log capture, hot update) use the same fields.
#pragma once
#include <memory>

#include "engine/core/application.h"
#include "platform/ad_manager.h"
#include "platform/analytic_manager.h"
#include "platform/native_manager.h"
#include "platform/notice_manager.h"
#include "platform/pay_manager.h"
#include "platform/share_manager.h"
#include "platform/third_account_manager.h"

namespace VDX {

class SDKBridge {
 public:
  static SDKBridge* Instance();
  static SDKBridge* GetInstance() { return Instance(); }

  // Creates the seven managers for the running platform (the player's
  // --platform): the Android classes on Android, the iOS ones on iPhone, the
  // defaults everywhere else.
  void InitSDK();
  void InitSDK(engine::RuntimePlatform platform);

  // Whether this build can talk to an Android layer (a JDK was found).
  static bool HasAndroidBridge();

  std::shared_ptr<NativeManager> nativeManager;
  std::shared_ptr<PayManager> payManager;
  std::shared_ptr<ADManager> adManager;
  std::shared_ptr<AnalyticManager> analyticManager;
  std::shared_ptr<NoticeManager> noticeManager;
  std::shared_ptr<ShareManager> shareManager;
  std::shared_ptr<ThirdAccountManager> thridAccountManager;
};

// Joins the native services, log capture and web requests to the host's
// start-up (their slots in Subsystems). Called once when the layer is linked in.
void RegisterPlatformSubsystems();

}  // namespace VDX
