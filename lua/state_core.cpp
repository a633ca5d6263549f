/*
 * Links a Lua state to its Core through a registry entry and drops expired handle slots.
 */
#include "lua/state_core.h"

#include <algorithm>

#include "lua/ref.h"

namespace lua::detail {

namespace {
// Only the address matters: it is unique in the process, so it serves as the registry key.
char kCoreKey;
}  // namespace

Core* CoreOf(lua_State* L) {
  lua_pushlightuserdata(L, &kCoreKey);
  lua_rawget(L, LUA_REGISTRYINDEX);
  auto* core = static_cast<Core*>(lua_touserdata(L, -1));
  lua_pop(L, 1);
  return core;
}

void AttachCore(lua_State* L, Core* core) {
  lua_pushlightuserdata(L, &kCoreKey);
  lua_pushlightuserdata(L, core);
  lua_rawset(L, LUA_REGISTRYINDEX);
}

void PruneSlots(Core* core) {
  auto& s = core->slots;
  s.erase(std::remove_if(s.begin(), s.end(), [](const std::weak_ptr<RefSlot>& w) { return w.expired(); }), s.end());
}

}  // namespace lua::detail
