// Globals by dotted path ("VDX.App.Restart"): where bindings put their tables
// and functions.
#pragma once
#include <lua.hpp>

#include <string_view>

namespace lua {

// Pushes the value at a dotted path of globals, nil if absent.
void PushPath(lua_State* L, std::string_view path);
// Creates (or reuses) the tables along a dotted path and sets the last key to the
// value on top of the stack (popped).
void SetPath(lua_State* L, std::string_view path);

}  // namespace lua
