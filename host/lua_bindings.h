// The host's script-side names: VDX.ScriptorManager, VDX.App, VDX.BuildConfig,
// VDX.LuaBehaviour, VDX.LuaTools, VDX.SDKBridge.CreateSDKMessenger, ...
#pragma once

namespace lua {
class State;
}

namespace VDX {
void RegisterHostLua(lua::State& state);
// Adds RegisterHostLua to the openers every new script environment runs (once).
void AddHostLuaOpener();
}  // namespace VDX
