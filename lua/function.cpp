/*
 * Attaches cached finaliser metatables to callable userdata, queues collected host values on the
 * state's core, and reports missing script functions.
 */
#include "lua/function.h"

#include <new>
#include <string>
#include <utility>

#include "lua/state_core.h"

namespace lua::detail {

// Expects the userdata on top of the stack and leaves it there. The metatable is built on the
// first push for a key and then reused from the registry.
void PushCallableGc(lua_State* L, void* key, lua_CFunction gc, bool deferred) {
  lua_pushlightuserdata(L, key);
  lua_rawget(L, LUA_REGISTRYINDEX);
  if (!lua_istable(L, -1)) {
    lua_pop(L, 1);
    lua_createtable(L, 0, 1);
    if (deferred) {
      lua_pushlightuserdata(L, CoreOf(L));
      lua_pushcclosure(L, gc, 1);
    } else {
      lua_pushcfunction(L, gc);
    }
    lua_setfield(L, -2, "__gc");
    lua_pushlightuserdata(L, key);
    lua_pushvalue(L, -2);
    lua_rawset(L, LUA_REGISTRYINDEX);
  }
  lua_setmetatable(L, -2);
}

void DeferRelease(void* core, std::shared_ptr<void> value) noexcept {
  try {
    static_cast<Core*>(core)->pendingRelease.push_back(std::move(value));
  } catch (const std::bad_alloc&) {
  }
}

void ThrowNoSuchFunction(std::string_view name) {
  throw LuaError("no such function " + std::string(name), "");
}

}  // namespace lua::detail
