// The one funnel of host->Lua calls: every call into script code is a protected
// call whose message handler keeps the message and the traceback apart, and a
// Lua error leaves it as a LuaError.
#pragma once
#include <lua.hpp>

#include "lua/error.h"

namespace lua::detail {

// Protected call of the function below `nargs` arguments on top of the stack; on
// error throws LuaError with message and traceback (the stack is left as before
// the function was pushed).
void PCall(lua_State* L, int nargs, int nresults);
// The same with the message handler already pushed at `handler` (PushHandler),
// for the handle calls; on error the caller restores the stack.
int PushHandler(lua_State* L);
void PCallAt(lua_State* L, int nargs, int nresults, int handler);

// Restores the stack top when a host->Lua call finishes or throws.
struct TopGuard {
  lua_State* L;
  int top;
  explicit TopGuard(lua_State* l) : L(l), top(lua_gettop(l)) {}
  ~TopGuard() { lua_settop(L, top); }
};

}  // namespace lua::detail
