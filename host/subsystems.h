// The subsystems that start with the entry component, in start-up order, each
// with its steps for the start-up, the soft restart and the process end. The
// order lives in `SubsystemSlot`: a subsystem takes its slot when it is linked
// in (Join), whatever order the program registers them in; a step left empty
// is skipped. Main thread only.
//
// Start-up (Main::Start): the screen set-up, then every slot's `start` in slot
// order, then the script environment and "require 'Application'".
// Soft restart: `restartRequested` when Main notices the request, then, inside
// ScriptorManager::ReallyRestartGame after the script files are released,
// `restartRelease`, and (only while a script environment exists)
// `restartStopScriptWork` before the tweens die and the environment goes; then
// `restartRebuild` before "require 'Application'" runs again.
// Shutdown: every `shutdown` in reverse slot order, once the scene is gone.
#pragma once
#include <array>
#include <cstddef>
#include <functional>
#include <string>

namespace VDX {

enum class SubsystemSlot : int {
  NativeServices,    // SDKBridge.InitSDK: every platform manager exists after it
  HotUpdate,         // HotCandyManager.CheckStartGame (synchronous): fixes the package
  ResourceRegistry,  // ResManager.Init: reads that package's configuration
  LogCapture,        // CrashReporter: reads the registry and the native services
  WebRequests,       // HttpManager: no start-up step; its requests stop on a restart
  Count
};

const char* SubsystemName(SubsystemSlot slot);

using SubsystemStep = std::function<void()>;

struct Subsystem {
  SubsystemStep start;
  SubsystemStep restartRequested;       // the old scripts' handlers die with them
  SubsystemStep restartRelease;         // drop what the old scripts loaded
  SubsystemStep restartStopScriptWork;  // stop work whose callbacks are script functions
  SubsystemStep restartRebuild;         // before the new scripts run
  SubsystemStep shutdown;
  // "require 'Application'" raised: true when the subsystem changed what the
  // scripts load from, so that starting them once more may succeed (the hot
  // update falls back from a candy package to the built-in one).
  std::function<bool(const std::string& error)> scriptsFailed;
};

class Subsystems {
 public:
  static Subsystems& Get();

  // Puts `subsystem` in its slot (replacing what was there).
  void Join(SubsystemSlot slot, Subsystem subsystem);
  Subsystem& At(SubsystemSlot slot) { return slots_[Index(slot)]; }

  // Back to the subsystems the host links itself (the resource registry); the
  // others empty until they join again. Tests start from here.
  void Reset();

  // Runs one step of every slot, in slot order (shutdown: reverse order).
  void Start() { RunAll(&Subsystem::start); }
  void RestartRequested() { RunAll(&Subsystem::restartRequested); }
  void RestartRelease() { RunAll(&Subsystem::restartRelease); }
  void RestartStopScriptWork() { RunAll(&Subsystem::restartStopScriptWork); }
  void RestartRebuild() { RunAll(&Subsystem::restartRebuild); }
  void Shutdown();
  // Asks each slot in order; true once one has changed the run.
  bool ScriptsFailed(const std::string& error);

  static constexpr std::size_t kCount = static_cast<std::size_t>(SubsystemSlot::Count);

 private:
  Subsystems() { Reset(); }
  static std::size_t Index(SubsystemSlot slot) { return static_cast<std::size_t>(slot); }
  void RunAll(SubsystemStep Subsystem::*step);

  std::array<Subsystem, kCount> slots_;
};

}  // namespace VDX
