/*
 * Reads or writes a value through nested global tables, walking the segments of a dotted path and
 * keeping just the current table on the stack. Reads honour metamethods; writes are raw.
 */
#include "lua/global_path.h"

#include <vector>

namespace lua {

namespace {
// Splits "a.b.c"; empty segments are kept so that errors show up as missing keys.
std::vector<std::string_view> Segments(std::string_view path) {
  // An empty path still yields one empty segment, so segs.back() is valid in SetPath; "a..b" gives
  // "a", "" and "b".
  std::vector<std::string_view> out;
  size_t start = 0;
  while (true) {
    size_t dot = path.find('.', start);
    out.push_back(path.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  return out;
}
}  // namespace

void PushPath(lua_State* L, std::string_view path) {
  lua_pushvalue(L, LUA_GLOBALSINDEX);
  for (std::string_view seg : Segments(path)) {
    if (!lua_istable(L, -1)) {
      lua_pop(L, 1);
      lua_pushnil(L);
      return;
    }
    lua_pushlstring(L, seg.data(), seg.size());
    lua_gettable(L, -2);
    lua_remove(L, -2);
  }
}

void SetPath(lua_State* L, std::string_view path) {
  auto segs = Segments(path);
  int value = lua_gettop(L);
  lua_pushvalue(L, LUA_GLOBALSINDEX);
  for (size_t k = 0; k + 1 < segs.size(); ++k) {
    lua_pushlstring(L, segs[k].data(), segs[k].size());
    lua_rawget(L, -2);
    // A non-table value found along the way is replaced by a new table.
    if (!lua_istable(L, -1)) {
      lua_pop(L, 1);
      lua_newtable(L);
      lua_pushlstring(L, segs[k].data(), segs[k].size());
      lua_pushvalue(L, -2);
      lua_rawset(L, -4);
    }
    lua_remove(L, -2);
  }
  lua_pushlstring(L, segs.back().data(), segs.back().size());
  lua_pushvalue(L, value);
  lua_rawset(L, -3);
  // Drops the last table and the value together.
  lua_settop(L, value - 1);
}

}  // namespace lua
