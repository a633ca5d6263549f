/*
 * Each adapter captures its own copy of the lua::Function, so the callback does not depend on the
 * caller's reference. Invoking the empty callback of an invalid function throws
 * std::bad_function_call, so test it first.
 */
#include "host/lua_tools.h"

#include "engine/core/log.h"
#include "lua/state.h"

namespace VDX {

OrbisAction LuaTools::OrbisActionLuaCall(const lua::Function& func) {
  if (!func.valid()) return {};
  return [func] { func.Call(); };
}

std::function<void()> LuaTools::ActionLuaCall(const lua::Function& func) { return OrbisActionLuaCall(func); }

OrbisActionString LuaTools::OrbisActionLuaCallString(const lua::Function& func) {
  if (!func.valid()) return {};
  return [func](const std::string& text) { func.Call(text); };
}

bool LuaTools::IsNull(const engine::Object* obj) {
  if (engine::IsNull(obj)) {
    engine::Debug::LogError("obj is null");
    return true;
  }
  return false;
}

}  // namespace VDX
