/*
 * Makes the platform managers, the bridge that holds them, HTTP requests, the crash reporter and
 * the device state available to Lua scripts. RegisterPlatformLua runs one binding function per
 * area on a single state. Manager operations go through Traced, which calls the C++ method and
 * then writes a trace line if tracing is on; the HTTP and crash reporter bindings are not traced.
 * Methods are bound on the base managers, and virtual dispatch picks the platform's override, so
 * the subclasses are registered without methods of their own.
 */
#include "platform/lua_bindings.h"

#include <charconv>
#include <cstdint>
#include <string>
#include <type_traits>

#include "host/crash_reporter.h"
#include "host/sdk_messenger.h"
#include "lua/lua.h"
#include "platform/device_state.h"
#include "platform/http_manager.h"
#include "platform/platform_trace.h"
#include "platform/sdk_bridge.h"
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

// The quotes let a reader of the trace tell the text "1" from the number 1. Quotes inside the
// string are not escaped, so a line is meant for reading and not for parsing back.
std::string TraceText(const std::string& s) { return "\"" + s + "\""; }
// Needed although bool is an integral type: a plain function wins over the template on an equal
// match, so true is written as "true" and not as "1".
std::string TraceText(bool b) { return b ? "true" : "false"; }
// std::to_chars writes the shortest text that reads back as the same float and ignores the locale,
// so 0.1f gives 0.1 and never a decimal comma.
std::string TraceText(float f) {
  char buffer[32];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, f);
  // to_chars adds no terminating zero, so the string is built from the range up to end. A failed
  // conversion gives "?" and does not disturb the traced call.
  return ec == std::errc{} ? std::string(buffer, end) : "?";
}
// Limited to integral types, so an operation with any other argument or result type fails to
// compile until it has a TraceText overload. Such an overload belongs above TraceArgs, because
// name lookup for standard library types does not find functions of this namespace declared later.
template <class T>
  requires std::is_integral_v<T>
std::string TraceText(T v) {
  return std::to_string(v);
}

// Joins the arguments in call order: the values 3 and true give "3, true", and no arguments give
// an empty string.
template <class... A>
std::string TraceArgs(const A&... a) {
  // An empty string marks the first argument. This works because no TraceText result is empty:
  // even empty text is written as two quotes.
  std::string out;
  ((out += (out.empty() ? "" : ", ") + TraceText(a)), ...);
  return out;
}

// A manager operation as the scripts call it: the call itself, then one trace
// line when the player traces platform calls.
template <class C, class R, class... A>
auto Traced(const char* manager, const char* operation, R (C::*method)(A...)) {
  // The closure takes the object first and then exactly the parameter types of the method, so the
  // binding sees the same signature as the C++ declaration. It copies the two name pointers and
  // not their text, so both must point to strings that outlive the binding; here they are
  // literals.
  return [manager, operation, method](C& self, A... a) -> R {
    if constexpr (std::is_void_v<R>) {
      (self.*method)(a...);
      // Written after the call, so an operation that throws leaves no line. With tracing off the
      // arguments are not formatted at all.
      if (PlatformTrace::enabled()) PlatformTrace::Write(manager, operation, TraceArgs(a...), "nil");
    } else {
      // The result is stored first so that the operation runs once and both the trace and the
      // script get the same value.
      R r = (self.*method)(a...);
      if (PlatformTrace::enabled()) PlatformTrace::Write(manager, operation, TraceArgs(a...), TraceText(r));
      return r;
    }
  };
}

// `kManager` is the manager's script name in the binding function that uses them.
#define VDX_OP(Cls, name) .Method(#name, Traced(kManager, #name, &Cls::name))
// The address of an overloaded method is ambiguous, and the cast to Sig selects one; Sig must
// match a declared signature exactly. Its commas lie inside parentheses, so the preprocessor still
// takes it as a single macro argument.
#define VDX_OVERLOAD(Cls, name, Sig) .Method(#name, Traced(kManager, #name, static_cast<Sig>(&Cls::name)))

// Each script name is the C++ method name turned into text by the macros, so renaming a method
// here also renames it for scripts.
void BindNative(lua_State* L) {
  using N = NativeManager;
  // The macros refer to this variable by name, so each function that uses them needs a kManager in
  // scope.
  const char* kManager = "NativeManager";
  lua::Class<N>(L, "VDX.NativeManager")
      VDX_OP(N, IsIPhoneX) VDX_OP(N, GetPackageName) VDX_OP(N, GetAppName) VDX_OP(N, GetVersionCode)
      VDX_OP(N, GetVersionName) VDX_OP(N, GetDeviceID) VDX_OP(N, GetOpenUDID) VDX_OP(N, GetTouristID)
      VDX_OP(N, GetPraiseUrl) VDX_OP(N, SendMail) VDX_OP(N, OpenURL) VDX_OP(N, GetSystemLanguage)
      VDX_OP(N, GetAppInstallTime) VDX_OP(N, GetAppChannel) VDX_OP(N, GetDeviceModel)
      VDX_OP(N, GetDeviceOSVersion) VDX_OP(N, GetNetworkCountryIso) VDX_OP(N, ShowFirebaseADPN)
      VDX_OP(N, SetShareStatus) VDX_OP(N, CopyClipboardByText) VDX_OP(N, StartRecording)
      VDX_OP(N, StopRecording) VDX_OP(N, PauseRecording) VDX_OP(N, ResumeRecording)
      VDX_OP(N, PlayLastRecording) VDX_OP(N, GetFilePath) VDX_OP(N, IsSupportedEveryPlay)
      VDX_OP(N, IsRecordingSupportedEveryPlay) VDX_OP(N, ShareImage) VDX_OP(N, ShareVideo)
      VDX_OP(N, SendAuthLogin) VDX_OP(N, IsSupportedDouyinShare) VDX_OP(N, IsInstalledDouyin)
      VDX_OP(N, GetUserID)
      // A whole number picks the integer overload (the one that vibrates on Android).
      VDX_OVERLOAD(N, Vibrate, void (N::*)(std::int32_t)) VDX_OVERLOAD(N, Vibrate, void (N::*)(float))
      VDX_OP(N, JoinQQGroup) VDX_OP(N, GetNetWorkStatus) VDX_OP(N, IsNetAvailable) VDX_OP(N, ReportCrash)
      VDX_OP(N, setCrashUserId) VDX_OP(N, setCrashString) VDX_OP(N, setCrashBool) VDX_OP(N, testCrash)
      VDX_OP(N, RequestPrivacyTrack) VDX_OP(N, HideSplash) VDX_OP(N, LaunchSuccess) VDX_OP(N, GetFreeDiskSpace)
      VDX_OP(N, GetSafeArea) VDX_OP(N, removeLaunch) VDX_OP(N, openIDFAView) VDX_OP(N, openIDFASetView)
      VDX_OP(N, getIDFAStatus) VDX_OP(N, getIDFACanShowPop) VDX_OP(N, getPhoneFreeSize) VDX_OP(N, naiteReView)
      VDX_OP(N, isUpLevel21) VDX_OP(N, GetWinSizeWidth) VDX_OP(N, GetWinSizeHeigth)
      VDX_OP(N, OpenPassCheckSupport) VDX_OP(N, OpenPassStartSignIn) VDX_OP(N, OpenPassSignOut)
      VDX_OP(N, OpenPassGetEmail) VDX_OP(N, AppleCheckSignAuth) VDX_OP(N, AppleSignIn);
  // Names the base class as its second template argument and lists no operations, since the
  // inherited ones already dispatch virtually.
  lua::Class<NativeManager_iOS, N>(L, "VDX.NativeManager_iOS");
}

// Binds the advertising operations under their C++ spelling, including the few that begin with a
// lower-case letter. Lua names are case-sensitive, so showRewardVideoWithAdScene and
// ShowRewardVideoWithScene are separate entries that call different methods.
void BindAds(lua_State* L) {
  using A = ADManager;
  const char* kManager = "ADManager";
  // The position strings are bound by their addresses, so the class entry refers to the C++
  // statics and not to literals repeated here.
  lua::Class<A>(L, "VDX.ADManager")
      .StaticField("ADPOS_BOTTOM", &A::ADPOS_BOTTOM)
      .StaticField("ADPOS_BOTTOM_LEFT", &A::ADPOS_BOTTOM_LEFT)
      .StaticField("ADPOS_BOTTOM_RIGHT", &A::ADPOS_BOTTOM_RIGHT)
      .StaticField("ADPOS_TOP", &A::ADPOS_TOP)
      .StaticField("ADPOS_TOP_LEFT", &A::ADPOS_TOP_LEFT)
      .StaticField("ADPOS_TOP_RIGHT", &A::ADPOS_TOP_RIGHT)
      .StaticField("ADPOS_TADPOS_NONEOP", &A::ADPOS_TADPOS_NONEOP)
      VDX_OP(A, Start) VDX_OP(A, StartWithParameter) VDX_OP(A, SetBannerId) VDX_OP(A, SetVideoId)
      VDX_OP(A, SetAdControlData) VDX_OP(A, GetConfigConstant) VDX_OP(A, IsRewardVideoReady)
      VDX_OP(A, ShowRewardVideo) VDX_OP(A, showRewardVideoWithAdScene) VDX_OP(A, showInterstitialADWithAdScene)
      VDX_OP(A, UseCNServer) VDX_OP(A, IsInterstitialReady) VDX_OP(A, ShowInterstitialAD)
      VDX_OP(A, ShowRewardVideoWithScene) VDX_OP(A, ShowInterstitialADWithScene) VDX_OP(A, ShowOpenAdWithAdScene)
      VDX_OP(A, IsBannerReady) VDX_OP(A, ShowBottomADBannar) VDX_OP(A, HiddenBottomADBannar)
      VDX_OP(A, IsNativeBannerReady) VDX_OP(A, ShowNativeADBannar) VDX_OP(A, HiddenNativeADBannar)
      VDX_OP(A, HiddenAllAds) VDX_OP(A, ShowInGameAD) VDX_OP(A, HiddenInGameAD) VDX_OP(A, IsInGameADready)
      VDX_OP(A, ShareGame) VDX_OP(A, SetPersonalizedAds) VDX_OP(A, getConversionData) VDX_OP(A, AdControlerStart)
      VDX_OP(A, IsShowForm) VDX_OP(A, ShowForm) VDX_OP(A, ResetForm) VDX_OP(A, GetCMPStatus)
      VDX_OP(A, IsReadyAudio) VDX_OP(A, OnResumeAudio) VDX_OP(A, OnPauseAudio) VDX_OP(A, ShowAdAudio)
      VDX_OP(A, ShowAdAudioNew) VDX_OP(A, CloseAdAudio) VDX_OP(A, IsRewardReadyAudio)
      VDX_OP(A, ShowRewardAdAudio) VDX_OP(A, CloseRewardAdAudio);
  lua::Class<ADManager_iOS, A>(L, "VDX.ADManager_iOS");
}

// Binds the analytics operations. Both LogPurchaseEvent signatures are registered under one script
// name, so the arguments of a script call decide which one runs.
void BindAnalytics(lua_State* L) {
  using M = AnalyticManager;
  const char* kManager = "AnalyticManager";
  using S = const std::string&;
  // Event data and JSON arguments are ordinary strings to the binding, so the trace shows them in
  // quotes just as the script passed them.
  lua::Class<M>(L, "VDX.AnalyticManager")
      VDX_OP(M, SetAccount) VDX_OP(M, GetUserId) VDX_OP(M, GetUserDistinctId) VDX_OP(M, OnEvent)
      VDX_OP(M, SetUserProperty) VDX_OP(M, SetUserProperties) VDX_OP(M, SetUserOnce) VDX_OP(M, UserAdd)
      VDX_OP(M, EndTimedEvent)
      // A number as the price picks the float overload (which reaches no service).
      VDX_OVERLOAD(M, LogPurchaseEvent, void (M::*)(float, S, S))
      VDX_OVERLOAD(M, LogPurchaseEvent, void (M::*)(S, S, S))
      VDX_OP(M, SetLaunchData) VDX_OP(M, SetNewUser) VDX_OP(M, requestTagMessage) VDX_OP(M, GetNewUser)
      VDX_OP(M, SendFirebaseEvent) VDX_OP(M, SendAdustEventByName) VDX_OP(M, SendAdustEventByToken)
      VDX_OP(M, SetFirebaseUserProperty) VDX_OP(M, SendAppsFlyerEvent) VDX_OP(M, SendFacebookEvent)
      VDX_OP(M, getDeeplink) VDX_OP(M, SetPublicProperties) VDX_OP(M, ClearPublicProperty)
      VDX_OP(M, ClearPublicProperties) VDX_OP(M, SetOnceProperties) VDX_OP(M, SendAdSceneShow)
      VDX_OP(M, SendAdSceneButtonShow) VDX_OP(M, SendAdSceneButtonClick) VDX_OP(M, SendAdSceneShowAd)
      VDX_OP(M, SendAdSceneRewarded) VDX_OP(M, levelCompleted) VDX_OP(M, useItem) VDX_OP(M, taskCompleted)
      VDX_OP(M, revived) VDX_OP(M, activityCompleted) VDX_OP(M, SetTDPublicEventProperties)
      VDX_OP(M, ClearTDPublicEventProperty) VDX_OP(M, ClearTDPublicEventProperties) VDX_OP(M, SendEvent);
  lua::Class<AnalyticManager_iOS, M>(L, "VDX.AnalyticManager_iOS");
}

// Registers four managers in one function and reuses kManager for those with traced operations.
// Each closure has already copied the pointer it was given, so a later assignment does not alter
// operations bound before it.
void BindPurchasesAndAccounts(lua_State* L) {
  using P = PayManager;
  const char* kManager = "PayManager";
  using S = const std::string&;
  lua::Class<P>(L, "VDX.PayManager")
      VDX_OP(P, GetSeverShopConfig) VDX_OP(P, RequestServerShopConfig) VDX_OP(P, LoadProducts)
      // A boolean isSubs picks the overload that reaches no store.
      VDX_OVERLOAD(P, Purchase, void (P::*)(S, bool, S, S, float, float))
      VDX_OVERLOAD(P, Purchase, void (P::*)(S, S, S, S, S, S))
      VDX_OP(P, GetPriceLocalData) VDX_OP(P, SetPayProcessComplete) VDX_OP(P, RepayProcessComplete)
      VDX_OP(P, SetPayListener) VDX_OP(P, RestoreProducts) VDX_OP(P, SupportSubs) VDX_OP(P, GetPayConfig)
      VDX_OP(P, UseCnServer) VDX_OP(P, SearchAllProduct);
  lua::Class<PayManager_iOS, P>(L, "VDX.PayManager_iOS");

  using N = NoticeManager;
  // Must come before the chain below, or the notice operations would be traced as "PayManager".
  kManager = "NoticeManager";
  lua::Class<N>(L, "VDX.NoticeManager")
      VDX_OP(N, SubscribeToTopic) VDX_OP(N, UnsubscribeFromTopic) VDX_OP(N, SetPushState) VDX_OP(N, GetPushState)
      VDX_OP(N, GetPushOpenValue) VDX_OP(N, PushCallBack) VDX_OP(N, InitNotifiction)
      VDX_OP(N, EveryDayLocalNotification) VDX_OP(N, CancelEveryDayLocalNotification)
      VDX_OP(N, RegisterNotification) VDX_OP(N, CancelNotification);
  // A plain value type: scripts construct one without arguments and then set its four fields by
  // name.
  lua::Class<N::RegisterNoticeParam>(L, "VDX.NoticeManager.RegisterNoticeParam")
      .Constructor<>()
      .Field("message", &N::RegisterNoticeParam::message)
      .Field("tag", &N::RegisterNoticeParam::tag)
      .Field("fireTime", &N::RegisterNoticeParam::fireTime)
      .Field("repeatInterval", &N::RegisterNoticeParam::repeatInterval);
  lua::Class<NoticeManager_iOS, N>(L, "VDX.NoticeManager_iOS");

  // No operations are bound for sharing, so scripts get the class and its name only.
  lua::Class<ShareManager>(L, "VDX.ShareManager");
  lua::Class<ShareManager_iOS, ShareManager>(L, "VDX.ShareManager_iOS");

  using T = ThirdAccountManager;
  // Set again for the login operations, for the same reason as above.
  kManager = "ThirdAccountManager";
  lua::Class<T>(L, "VDX.ThirdAccountManager") VDX_OP(T, FacebookLogin) VDX_OP(T, IosLogin);
  lua::Class<ThirdAccountManager_iOS, T>(L, "VDX.ThirdAccountManager_iOS");
}

#ifdef VDX_PLATFORM_WITH_ANDROID
// Built under the same macro that includes the Android headers and guards the call in
// RegisterPlatformLua; the three conditions must stay alike. The classes list no operations: a
// script call finds the method through the declared base and runs the Android override.
void BindAndroidClasses(lua_State* L) {
  lua::Class<NativeManager_Android, NativeManager>(L, "VDX.NativeManager_Android");
  lua::Class<ADManager_Android, ADManager>(L, "VDX.ADManager_Android");
  lua::Class<AnalyticManager_Android, AnalyticManager>(L, "VDX.AnalyticManager_Android");
  lua::Class<PayManager_Android, PayManager>(L, "VDX.PayManager_Android");
  lua::Class<NoticeManager_Android, NoticeManager>(L, "VDX.NoticeManager_Android");
  lua::Class<ShareManager_Android, ShareManager>(L, "VDX.ShareManager_Android");
  lua::Class<ThirdAccountManager_Android, ThirdAccountManager>(L, "VDX.ThirdAccountManager_Android");
}
#endif

// Lets scripts get from the bridge to its managers. The manager properties have a getter and no
// setter, so scripts can use a manager but not replace it, and each name follows the C++ member,
// including the spelling of thridAccountManager.
void BindBridge(lua_State* L) {
  // The instance's type; VDX.SDKBridge itself is the host's messenger class,
  // extended below with Instance and GetInstance.
  lua::Class<SDKBridge>(L, "VDX.SDKBridge.Bridge")
      .Method("InitSDK", [](SDKBridge& b) { b.InitSDK(); })
      .Property("nativeManager", [](SDKBridge& b) { return b.nativeManager; })
      .Property("payManager", [](SDKBridge& b) { return b.payManager; })
      .Property("adManager", [](SDKBridge& b) { return b.adManager; })
      .Property("analyticManager", [](SDKBridge& b) { return b.analyticManager; })
      .Property("noticeManager", [](SDKBridge& b) { return b.noticeManager; })
      .Property("shareManager", [](SDKBridge& b) { return b.shareManager; })
      .Property("thridAccountManager", [](SDKBridge& b) { return b.thridAccountManager; });
  // Extend adds entries to the messenger's class instead of registering another name. Scripts thus
  // reach the bridge through VDX.SDKBridge, while the object they get back has the type registered
  // above.
  lua::Class<SDKMessenger>::Extend(L)
      .StaticProperty("Instance", [] { return SDKBridge::Instance(); })
      .StaticFunction("GetInstance", [] { return SDKBridge::GetInstance(); });
}

// The request helpers are static in C++ but bound as methods: each lambda takes an H& that it
// ignores, so scripts call them on the instance in the same way as SendWebRequest.
void BindHttp(lua_State* L) {
  using H = HttpManager;
  // Declares engine::Component as the base, so an HttpManager can also be used where a script call
  // expects a component.
  lua::Class<H, engine::Component>(L, "VDX.HttpManager")
      .StaticProperty("Instance", [] { return H::Instance(); })
      .Method("SendWebRequest", &H::SendWebRequest)
      .Method("KillAll", &H::KillAll)
      .Method("ClearAllWebRequest", &H::ClearAllWebRequest)
      .Method("CreateWebRequest", [](H&) { return H::CreateWebRequest(); })
      .Method("CreateWebRequestByUseHttpContinue", [](H&, bool on) { return H::CreateWebRequestByUseHttpContinue(on); })
      .Method("CreateWebRequestByUrl", [](H&, const std::string& url) { return H::CreateWebRequestByUrl(url); })
      .Method("CreateWebRequestByUrlMethod",
              [](H&, const std::string& url, const std::string& method) {
                return H::CreateWebRequestByUrlMethod(url, method);
              })
      .Method("CreateUploadHandlerRaw",
              [](H&, const std::string& data) -> std::shared_ptr<engine::UploadHandler> {
                // The declared return type converts the raw handler to a pointer to its base, so
                // scripts receive it as an UploadHandler.
                return H::CreateUploadHandlerRaw(data);
              })
      .Method("ClearCookieCache", [](H&) { H::ClearCookieCache(); })
      .Method("ClearCookieCacheByUrl", [](H&, const std::string& url) { H::ClearCookieCacheByUrl(url); })
      .Method("GetResponseHeader",
              [](H&, const H::RequestPtr& request, const std::string& name) {
                // A null request is allowed here and gives an empty string, unlike SendWebRequest,
                // which throws.
                return H::GetResponseHeader(request, name);
              })
      .Method("XXTEAEncryptToBytes",
              [](H&, const std::string& data, const std::string& key) { return H::XXTEAEncryptToBytes(data, key); })
      .Method("XXTEADecryptToString", [](H&, const std::optional<Bytes>& data, const std::string& key) {
        // The data is optional, so a script can pass on a missing body without testing it first
        // and gets an empty string.
        return H::XXTEADecryptToString(data, key);
      });
}

// Connects script log handlers to the crash reporter. Log types cross the border as whole numbers
// and are cast to or from engine::LogType in these lambdas.
void BindCrashReporter(lua_State* L) {
  lua::Class<CrashReporter>(L, "VDX.CrashReporter")
      .StaticProperty("Instance", [] { return CrashReporter::Instance(); })
      .StaticFunction("GetInstance", [] { return CrashReporter::GetInstance(); })
      .Method("InitCrashReport", &CrashReporter::InitCrashReport)
      .Method("HandleMessage",
              [](CrashReporter& r, const std::string& text, const std::string& stack, int type) {
                // The number is cast without a range check, so the script must pass a value that
                // engine::LogType defines.
                r.HandleMessage(text, stack, static_cast<engine::LogType>(type));
              })
      // A script handler is known by its function: the same function unregisters it.
      .Method("RegistLogEvent",
              [](CrashReporter& r, lua::Function fn) {
                auto action = std::make_shared<LogAction>();
                // The closure holds its own copy of the handle. Copies share one registry
                // reference, which keeps the function from being collected for as long as the
                // action lives; once the state is destroyed, the call does nothing.
                action->call = [fn](const std::string& text, const std::string& stack, engine::LogType type) {
                  fn.Call<void>(text, stack, static_cast<int>(type));
                };
                // Kept beside the closure because two std::function objects cannot be compared,
                // while two script handles can.
                action->script = fn;
                r.RegistLogEvent(action);
                // Handing the function back lets a script register an inline function and still
                // keep what it needs to unregister it.
                return fn;
              })
      .Method("UnRegistLogEvent",
              [](CrashReporter& r, lua::Function fn) {
                // A new action never has the same address as the registered one, so the probe
                // carries the script handle to be matched. It needs no call, as it is used for the
                // search only.
                auto probe = std::make_shared<LogAction>();
                probe->script = fn;
                return r.UnRegistLogEvent(probe);
              })
      .Method("ClearLogActionList", &CrashReporter::ClearLogActionList)
      .StaticFunction("FilterTwirlLog", [](int type, const std::string& message) {
        // Takes the type before the message, the reverse of HandleMessage, where the type comes
        // last.
        return CrashReporter::FilterTwirlLog(static_cast<engine::LogType>(type), message);
      });
}

}  // namespace

// Registers everything on one state, so a program with several states has to call it for each. The
// bound managers and the device state are C++ objects outside the state.
void RegisterPlatformLua(lua::State& state) {
  lua_State* L = state.L();
  BindNative(L);
  BindAds(L);
  BindAnalytics(L);
  // The manager classes are registered before their Android subclasses, which name them as bases,
  // and before the bridge, whose properties return them.
  BindPurchasesAndAccounts(L);
#ifdef VDX_PLATFORM_WITH_ANDROID
  BindAndroidClasses(L);
#endif
  BindBridge(L);
  BindHttp(L);
  BindCrashReporter(L);
  // The getters return std::string by value although the C++ accessors return references, so a
  // script gets a copy. The setters assign to the process-wide statics: after a script sets
  // clipboard to "abc", C++ code and any other state read "abc" as well.
  lua::Class<DeviceState>(L, "VDX.DeviceState")
      .StaticProperty(
          "clipboard", [] { return DeviceState::clipboard(); },
          [](const std::string& text) { DeviceState::clipboard() = text; })
      .StaticProperty(
          "deviceName", [] { return DeviceState::deviceName(); },
          [](const std::string& name) { DeviceState::deviceName() = name; });
}

}  // namespace VDX
