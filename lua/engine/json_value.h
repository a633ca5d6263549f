// JSON values <-> Lua values (objects as tables, arrays as 1-based tables).
#pragma once
#include <nlohmann/json.hpp>

#include "lua/stack.h"

namespace lua {

void PushJson(lua_State* L, const nlohmann::json& value);
// A table with keys 1..n only (or empty) becomes an array, any other table an
// object; functions and userdata are refused.
nlohmann::json ToJson(lua_State* L, int idx);

}  // namespace lua
