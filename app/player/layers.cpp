#include "app/player/layers.h"

#include <vector>

#ifdef VDX_PLAYER_WITH_LUA
#include "lua/state.h"
#endif
#ifdef VDX_PLAYER_WITH_ENGINE_LUA
#include "lua/engine/engine_lua.h"
#endif
#ifdef VDX_PLAYER_WITH_HOST
#include "host/host_setup.h"
#include "host/subsystems.h"
#endif
#ifdef VDX_PLAYER_WITH_HOST_LUA
#include "host/lua_bindings.h"
#endif
#ifdef VDX_PLAYER_WITH_PLATFORM
#include "platform/sdk_bridge.h"
#endif
#ifdef VDX_PLAYER_WITH_PLATFORM_LUA
#include "platform/lua_bindings.h"
#endif
#ifdef VDX_PLAYER_WITH_SEEDS_LUA
#include "seeds/lua_bindings.h"
#endif
#ifdef VDX_PLAYER_WITH_RESOURCES_LUA
#include "resources/lua_bindings.h"
#endif
#ifdef VDX_PLAYER_WITH_HOTUPDATE
#include "hotupdate/hot_candy_manager.h"
#endif
#ifdef VDX_PLAYER_WITH_HOTUPDATE_LUA
#include "hotupdate/lua_bindings.h"
#endif
#ifdef VDX_PLAYER_WITH_DEBUGTOOLS
#include "debugtools/test_components.h"
#endif
#ifdef VDX_PLAYER_WITH_DEBUGTOOLS_LUA
#include "debugtools/lua_bindings.h"
#endif

#ifdef VDX_PLAYER_WITH_FOUNDATION_LUA
namespace VDX {
void RegisterFoundationLua(lua::State& state);  // foundation/lua_bindings.cpp
}
#endif

namespace vdx_player {

namespace {
using Kind = LayerPart::Kind;
[[maybe_unused]] LayerPart Components(const char* layer, void (*step)()) { return {Kind::Components, layer, step}; }
[[maybe_unused]] LayerPart LuaOpener(const char* layer, void (*opener)(lua::State&)) {
  return {Kind::LuaOpener, layer, nullptr, opener};
}
[[maybe_unused]] LayerPart AtExit(const char* layer, void (*step)()) {
  return {Kind::AtExit, layer, nullptr, nullptr, step};
}

#ifdef VDX_PLAYER_WITH_HOST
// The host's subsystems end once the scene, and every script with it, is gone.
void ShutdownHostSubsystems() { VDX::Subsystems::Get().Shutdown(); }
#endif

// Each part is here when its target is linked in (the build defines
// VDX_PLAYER_WITH_<TARGET>). Openers run in this order in every new script
// environment: a layer's classes derive from those bound before it (the host's
// components from the engine's).
const std::vector<LayerPart>& Parts() {
  static const std::vector<LayerPart> parts = {
#ifdef VDX_PLAYER_WITH_HOST
      Components("host", &VDX::RegisterHostComponents),
      AtExit("host", &ShutdownHostSubsystems),
#endif
#ifdef VDX_PLAYER_WITH_ENGINE_LUA
      LuaOpener("engine", &lua::RegisterEngineLua),
#endif
#ifdef VDX_PLAYER_WITH_FOUNDATION_LUA
      LuaOpener("foundation", &VDX::RegisterFoundationLua),
#endif
#ifdef VDX_PLAYER_WITH_HOST_LUA
      LuaOpener("host", &VDX::RegisterHostLua),
#endif
#ifdef VDX_PLAYER_WITH_PLATFORM
      Components("platform", &VDX::RegisterPlatformSubsystems),
#endif
#ifdef VDX_PLAYER_WITH_PLATFORM_LUA
      LuaOpener("platform", &VDX::RegisterPlatformLua),
#endif
#ifdef VDX_PLAYER_WITH_SEEDS_LUA
      LuaOpener("seeds", &SolitaireSeed::RegisterSeedsLua),
#endif
#ifdef VDX_PLAYER_WITH_DEBUGTOOLS
      Components("debugtools", &VDX::RegisterDebugComponents),
#endif
#ifdef VDX_PLAYER_WITH_RESOURCES_LUA
      LuaOpener("resources", &VDX::RegisterResourcesLua),
#endif
#ifdef VDX_PLAYER_WITH_HOTUPDATE
      Components("hotupdate", &VDX::InstallHotUpdate),
#endif
#ifdef VDX_PLAYER_WITH_HOTUPDATE_LUA
      LuaOpener("hotupdate", &VDX::RegisterHotUpdateLua),
#endif
#ifdef VDX_PLAYER_WITH_DEBUGTOOLS_LUA
      LuaOpener("debugtools", &VDX::RegisterDebugToolsLua),
#endif
  };
  return parts;
}
}  // namespace

std::span<const LayerPart> LayerParts() { return Parts(); }

void OpenLayers() {
  for (const LayerPart& part : Parts()) {
    switch (part.kind) {
      case Kind::Components: part.registerComponents(); break;
      case Kind::LuaOpener:
#ifdef VDX_PLAYER_WITH_LUA
        lua::State::AddOpener(part.layer, part.openLua);
#endif
        break;
      case Kind::AtExit: break;
    }
  }
}

void CloseLayers() {
  // Reverse iterators rather than a reversed view: clang 14 (the fuzz preset)
  // cannot compile the ranges views against this standard library.
  const auto& parts = Parts();
  for (auto it = parts.rbegin(); it != parts.rend(); ++it) {
    if (it->kind == Kind::AtExit) it->atExit();
  }
}

}  // namespace vdx_player
