#include "lua/protected_call.h"

#include <string>
#include <utility>

namespace lua::detail {

namespace {
char kHandlerKey;

// Message handler of every protected call: keeps the message and the traceback
// apart so the host can show both.
int TracebackHandler(lua_State* L) {
  std::string msg;
  if (const char* s = lua_tostring(L, 1)) {
    msg = s;
  } else if (luaL_callmeta(L, 1, "__tostring") && lua_isstring(L, -1)) {
    msg = lua_tostring(L, -1);
    lua_pop(L, 1);
  } else {
    msg = std::string("(error object is a ") + luaL_typename(L, 1) + " value)";
  }
  lua_createtable(L, 2, 0);
  lua_pushlstring(L, msg.data(), msg.size());
  lua_rawseti(L, -2, 1);
  luaL_traceback(L, L, nullptr, 1);
  lua_rawseti(L, -2, 2);
  return 1;
}
}  // namespace

// The handler closure is made once per state and kept in the registry, so a
// protected call allocates nothing of its own.
int PushHandler(lua_State* L) {
  lua_pushlightuserdata(L, &kHandlerKey);
  lua_rawget(L, LUA_REGISTRYINDEX);
  if (!lua_isfunction(L, -1)) {
    lua_pop(L, 1);
    lua_pushcfunction(L, &TracebackHandler);
    lua_pushlightuserdata(L, &kHandlerKey);
    lua_pushvalue(L, -2);
    lua_rawset(L, LUA_REGISTRYINDEX);
  }
  return lua_gettop(L);
}

void PCallAt(lua_State* L, int nargs, int nresults, int handler) {
  if (lua_pcall(L, nargs, nresults, handler) == 0) return;
  std::string msg, tb;
  if (lua_istable(L, -1)) {
    lua_rawgeti(L, -1, 1);
    if (const char* s = lua_tostring(L, -1)) msg = s;
    lua_rawgeti(L, -2, 2);
    if (const char* s = lua_tostring(L, -1)) tb = s;
    lua_pop(L, 2);
  } else if (const char* s = lua_tostring(L, -1)) {
    msg = s;  // memory errors skip the handler
  }
  lua_pop(L, 1);
  throw LuaError(std::move(msg), std::move(tb));
}

void PCall(lua_State* L, int nargs, int nresults) {
  int fn = lua_gettop(L) - nargs;
  PushHandler(L);
  lua_insert(L, fn);
  try {
    PCallAt(L, nargs, nresults, fn);
  } catch (const LuaError&) {
    lua_remove(L, fn);
    throw;
  }
  lua_remove(L, fn);
}

}  // namespace lua::detail
