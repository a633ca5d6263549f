// Enums for scripts: a read-only table of integers at a dotted path
// ("VDX.ResState"); writing to it raises an error.
//   lua::Enum(L, "VDX.ResState", {{"Waiting", 0}, {"Loading", 1}, {"Ready", 2}});
#pragma once
#include <lua.hpp>

#include <initializer_list>
#include <string_view>
#include <utility>

namespace lua {

void Enum(lua_State* L, std::string_view name, std::initializer_list<std::pair<const char*, long long>> values);

}  // namespace lua
