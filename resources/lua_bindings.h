// Script bindings of the resource layer: VDX.ResManager, VDX.ResLoader, the
// resource objects and kinds, the asset tables, the configuration and package
// tools, plus the engine's bundle types (Engine.AssetBundle, Engine.SpriteAtlas,
// ...). The engine bindings must be opened first:
//   lua::State::AddOpener("engine", &lua::RegisterEngineLua);
//   lua::State::AddOpener("resources", &VDX::RegisterResourcesLua);
#pragma once
#include "lua/state.h"

namespace VDX {

void RegisterResourcesLua(lua::State& state);

}  // namespace VDX
