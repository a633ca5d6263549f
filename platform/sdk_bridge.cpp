/*
 * Picks one family of seven managers for the running platform and keeps it in a process-wide
 * bridge. RegisterPlatformSubsystems ties this to the host: starting native services builds the
 * managers, log capture reports through the bridge's current native manager, and a script restart
 * stops web requests. Managers come from InitSDK, so code that uses them has to run after it.
 */
#include "platform/sdk_bridge.h"

#include "engine/core/log.h"
#include "host/crash_reporter.h"
#include "host/subsystems.h"
#include "platform/http_manager.h"
#ifdef VDX_PLATFORM_WITH_ANDROID
#include "platform/ad_manager_android.h"
#include "platform/analytic_manager_android.h"
#include "platform/native_manager_android.h"
#include "platform/notice_manager_android.h"
#include "platform/pay_manager_android.h"
#include "platform/share_manager_android.h"
#include "platform/third_account_manager_android.h"
#endif

namespace VDX {

namespace {
// Running it again replaces the pointers one by one; an old manager lives on while someone else
// shares it. If a constructor throws, the fields assigned before it already hold new managers.
template <class Native, class Pay, class Ad, class Analytic, class Notice, class Share, class Account>
void Create(SDKBridge& bridge) {
  bridge.nativeManager = std::make_shared<Native>();
  bridge.payManager = std::make_shared<Pay>();
  bridge.adManager = std::make_shared<Ad>();
  bridge.analyticManager = std::make_shared<Analytic>();
  bridge.noticeManager = std::make_shared<Notice>();
  bridge.shareManager = std::make_shared<Share>();
  bridge.thridAccountManager = std::make_shared<Account>();
}
}  // namespace

SDKBridge* SDKBridge::Instance() {
  static SDKBridge bridge;
  return &bridge;
}

// Tells what was compiled in, not which platform is running.
bool SDKBridge::HasAndroidBridge() {
#ifdef VDX_PLATFORM_WITH_ANDROID
  return true;
#else
  return false;
#endif
}

void SDKBridge::InitSDK() { InitSDK(engine::Application::platform()); }

void SDKBridge::InitSDK(engine::RuntimePlatform platform) {
  switch (platform) {
    case engine::RuntimePlatform::Android:
#ifdef VDX_PLATFORM_WITH_ANDROID
      Create<NativeManager_Android, PayManager_Android, ADManager_Android, AnalyticManager_Android,
             NoticeManager_Android, ShareManager_Android, ThirdAccountManager_Android>(*this);
      return;
#else
      engine::Debug::LogWarning("SDKBridge: this build has no Android bridge; the default services answer");
      // Leaves the switch for the default Create below, which the two successful platform cases
      // avoid by returning.
      break;
#endif
    case engine::RuntimePlatform::IPhonePlayer:
      Create<NativeManager_iOS, PayManager_iOS, ADManager_iOS, AnalyticManager_iOS, NoticeManager_iOS,
             ShareManager_iOS, ThirdAccountManager_iOS>(*this);
      return;
    default:
      break;
  }
  Create<NativeManager, PayManager, ADManager, AnalyticManager, NoticeManager, ShareManager,
         ThirdAccountManager>(*this);
}

// The provider hands out a raw pointer without ownership. It is valid only while that manager
// lives, so it should not be kept across an InitSDK.
void RegisterPlatformSubsystems() {
  // Log capture reaches the native services through the bridge's current
  // manager, so a hard restart's new managers are used at once.
  CrashReporter::SetServicesProvider([]() -> CrashServices* { return SDKBridge::Instance()->nativeManager.get(); });

  // Only start is set, so shutdown does not release the managers through this slot.
  Subsystem native;
  native.start = [] { SDKBridge::Instance()->InitSDK(); };
  Subsystems::Get().Join(SubsystemSlot::NativeServices, native);

  Subsystem capture;
  capture.start = [] { CrashReporter::Instance()->InitCrashReport(); };
  // The old scripts' handlers die with their environment.
  capture.restartRequested = [] { CrashReporter::Instance()->ClearLogActionList(); };
  capture.shutdown = [] { CrashReporter::Instance()->Uninstall(); };
  Subsystems::Get().Join(SubsystemSlot::LogCapture, capture);

  Subsystem web;
  web.restartStopScriptWork = [] { HttpManager::KillAllIfRunning(); };
  Subsystems::Get().Join(SubsystemSlot::WebRequests, web);
}

}  // namespace VDX
