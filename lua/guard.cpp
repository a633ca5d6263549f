#include "lua/guard.h"

#include <new>
#include <string>

#include "lua/error.h"
#include "lua/state_core.h"

namespace lua::detail {

void CaptureException(lua_State* L, const std::exception& e) {
  Core* core = CoreOf(L);
  if (!core) return;
  try {
    core->errorMessage = e.what();
    auto* arg = dynamic_cast<const ArgError*>(&e);
    core->errorArg = arg ? arg->arg() : 0;
  } catch (const std::bad_alloc&) {
    core->errorMessage.clear();
    core->errorArg = 0;
  }
}

namespace {
// "chunk:line: " of the nearest script frame: a bound call reached through a
// metamethod or an overload dispatcher has C frames in between.
void PushScriptWhere(lua_State* L) {
  lua_Debug ar;
  for (int level = 1; level <= 4 && lua_getstack(L, level, &ar); ++level) {
    lua_getinfo(L, "Sl", &ar);
    if (ar.currentline > 0) {
      lua_pushfstring(L, "%s:%d: ", ar.short_src, ar.currentline);
      return;
    }
  }
  lua_pushliteral(L, "");
}
}  // namespace

void PushCapturedException(lua_State* L) {
  Core* core = CoreOf(L);
  PushScriptWhere(L);
  if (!core) {
    lua_pushliteral(L, "host exception");
    lua_concat(L, 2);
    return;
  }
  int arg = core->errorArg;
  if (arg > 0) {
    // The bound name (upvalue 2: ":" method, "=" setter, else a plain function)
    // names the call even when Lua cannot (property access, overload dispatch).
    std::string fname = "?";
    lua_Debug ar;
    int top = lua_gettop(L);
    if (lua_getstack(L, 0, &ar) && lua_getinfo(L, "nf", &ar)) {
      if (lua_getupvalue(L, -1, 2) && lua_type(L, -1) == LUA_TSTRING) fname = lua_tostring(L, -1);
      else if (ar.name) fname = ar.name;
    }
    lua_settop(L, top);
    char kind = fname.empty() ? 0 : fname[0];
    if (kind == ':' || kind == '=') fname.erase(0, 1);
    if (kind == '=') {
      lua_pushfstring(L, "bad value for '%s' (", fname.c_str());
    } else if (kind == ':' && arg == 1) {
      lua_pushfstring(L, "calling '%s' on bad self (", fname.c_str());
    } else {
      lua_pushfstring(L, "bad argument #%d to '%s' (", kind == ':' ? arg - 1 : arg, fname.c_str());
    }
  }
  lua_pushlstring(L, core->errorMessage.data(), core->errorMessage.size());
  core->errorMessage.clear();
  if (arg > 0) {
    lua_pushliteral(L, ")");
    lua_concat(L, 4);
  } else {
    lua_concat(L, 2);
  }
}

}  // namespace lua::detail
