// Script-side names of the debug components (VDX.TestDelayCall, ...).
#pragma once

namespace lua {
class State;
}

namespace VDX {
void RegisterDebugToolsLua(lua::State& state);
void AddDebugToolsLuaOpener();
}  // namespace VDX
