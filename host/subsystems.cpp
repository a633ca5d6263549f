/*
 * Keeps one Subsystem per slot in an array indexed by the enum. RunAll takes a pointer to member,
 * so one loop serves the different forward steps. The constructor calls Reset, so the resource
 * registry is in place from the first Get(), until a later Join replaces it.
 */
#include "host/subsystems.h"

#include "host/build_config.h"
#include "resources/res_kit_util.h"
#include "resources/res_manager.h"

namespace VDX {

namespace {
Subsystem ResourceRegistry() {
  Subsystem registry;
  registry.start = [] {
    // The registry's debug lines follow the build configuration.
    if (BuildConfig* config = BuildConfig::GetInstance()) ResKitUtil::isDebugBuild = config->IsDebug();
    ResManager::Init();
  };
  registry.restartRelease = [] {
    if (ResManager* manager = ResManager::Instance()) {
      manager->ClearAllIEnumeratorTask();
      manager->ClearAll();
    }
  };
  // Initialised again for the new scripts, from the same package.
  registry.restartRebuild = registry.start;
  return registry;
}
}  // namespace

const char* SubsystemName(SubsystemSlot slot) {
  switch (slot) {
    case SubsystemSlot::NativeServices: return "native services";
    case SubsystemSlot::HotUpdate: return "hot update";
    case SubsystemSlot::ResourceRegistry: return "resource registry";
    case SubsystemSlot::LogCapture: return "log capture";
    case SubsystemSlot::WebRequests: return "web requests";
    // Named instead of using a default, so compilers can warn about a new slot without a name.
    case SubsystemSlot::Count: break;
  }
  return "?";
}

Subsystems& Subsystems::Get() {
  static Subsystems subsystems;
  return subsystems;
}

void Subsystems::Join(SubsystemSlot slot, Subsystem subsystem) { slots_[Index(slot)] = std::move(subsystem); }

void Subsystems::Reset() {
  slots_ = {};
  Join(SubsystemSlot::ResourceRegistry, ResourceRegistry());
}

void Subsystems::RunAll(SubsystemStep Subsystem::*step) {
  for (Subsystem& subsystem : slots_) {
    // A copy: a step may re-join its own slot.
    if (SubsystemStep run = subsystem.*step) run();
  }
}

bool Subsystems::ScriptsFailed(const std::string& error) {
  for (Subsystem& subsystem : slots_) {
    // The first handler to return true ends the search, and later slots are not asked.
    if (auto handle = subsystem.scriptsFailed; handle && handle(error)) return true;
  }
  return false;
}

void Subsystems::Shutdown() {
  // In reverse order, log capture shuts down before the registry and native services it reads.
  for (auto it = slots_.rbegin(); it != slots_.rend(); ++it) {
    if (SubsystemStep run = it->shutdown) run();
  }
}

}  // namespace VDX
