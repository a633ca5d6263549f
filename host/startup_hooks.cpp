/*
 * Installs the resource registry's two hooks when the shared HostHooks is built, on the first
 * Get().
 */
#include "host/startup_hooks.h"

#include "host/build_config.h"
#include "resources/res_kit_util.h"
#include "resources/res_manager.h"

namespace VDX {

HostHooks::HostHooks() {
  initResManager = [] {
    // The registry's debug lines follow the build configuration.
    if (BuildConfig* config = BuildConfig::GetInstance()) ResKitUtil::isDebugBuild = config->IsDebug();
    // Runs with or without a build configuration; without one, isDebugBuild keeps its earlier
    // value.
    ResManager::Init();
  };
  clearResRegistry = [] {
    if (ResManager* registry = ResManager::Instance()) {
      registry->ClearAllIEnumeratorTask();
      registry->ClearAll();
    }
  };
}

HostHooks& HostHooks::Get() {
  static HostHooks hooks;
  return hooks;
}

}  // namespace VDX
