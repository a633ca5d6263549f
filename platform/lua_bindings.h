// Script names of the platform layer: VDX.SDKBridge.Instance and its seven
// managers, VDX.HttpManager, VDX.CrashReporter, VDX.DeviceState.
#pragma once

namespace lua {
class State;
}

namespace VDX {
void RegisterPlatformLua(lua::State& state);
}
