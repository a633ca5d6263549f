// Steps of the start-up and of the soft restart that belong to subsystems built
// apart from the host (native services, hot update, resource registry, log
// capture, HTTP manager). Each subsystem installs its step here when it is
// linked in; an empty hook is skipped. Main thread only.
#pragma once
#include <functional>

namespace VDX {

struct HostHooks {
  // The resource registry's steps come installed (the host links it); the
  // others stay empty until their subsystem installs them.
  HostHooks();

  // Start-up, in the order Main runs them (steps 4 to 7).
  std::function<void()> initSDK;           // SDKBridge::InitSDK
  std::function<void()> checkStartGame;    // HotCandyManager::CheckStartGame (synchronous)
  std::function<void()> initResManager;    // ResManager::Init (also on a soft restart)
  std::function<void()> initCrashReport;   // CrashReporter::InitCrashReport

  // Seen a soft restart request: the log handlers of the old scripts die with them.
  std::function<void()> clearLogActionList;  // CrashReporter::ClearLogActionList

  // Tear-down of a soft restart (ScriptorManager::ReallyRestartGame).
  std::function<void()> clearResRegistry;    // drop pending loads, clear registered resources
  std::function<void()> stopHttpRequests;    // HttpManager: stop every request, no callbacks

  static HostHooks& Get();
};

}  // namespace VDX
