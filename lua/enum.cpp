/*
 * Builds a script enum as an empty proxy table whose metatable serves reads from a separate value
 * table and turns writes into errors.
 */
#include "lua/enum.h"

#include <span>

#include "lua/global_path.h"
#include "lua/protected_call.h"

namespace lua {

namespace {
int EnumNewIndex(lua_State* L) {
  const char* key = lua_tostring(L, 2);
  return luaL_error(L, "cannot set %s.%s: enums are read-only", lua_tostring(L, lua_upvalueindex(1)),
                    key ? key : "?");
}
}  // namespace

namespace detail {
void EnumTable(lua_State* L, std::string_view name, const EnumValue* values, std::size_t count) {
  TopGuard guard(L);
  lua_newtable(L);  // the proxy scripts see
  lua_createtable(L, 0, 3);
  lua_createtable(L, 0, static_cast<int>(count));
  for (const auto& [key, value] : std::span(values, count)) {
    lua_pushnumber(L, static_cast<lua_Number>(value));
    lua_setfield(L, -2, key);
  }
  // Values stay out of the proxy because Lua consults __newindex only for absent keys; a key
  // stored there could be overwritten.
  lua_setfield(L, -2, "__index");
  lua_pushlstring(L, name.data(), name.size());
  lua_pushcclosure(L, &EnumNewIndex, 1);
  lua_setfield(L, -2, "__newindex");
  lua_pushboolean(L, 0);
  // With this field false, getmetatable returns false and setmetatable raises an error.
  lua_setfield(L, -2, "__metatable");
  lua_setmetatable(L, -2);
  SetPath(L, name);
}
}  // namespace detail

void Enum(lua_State* L, std::string_view name, std::initializer_list<EnumValue> values) {
  detail::EnumTable(L, name, values.begin(), values.size());
}

}  // namespace lua
