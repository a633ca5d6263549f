/*
 * Converts between JSON and Lua values by recursion in both directions. PushJson leaves one new
 * value on the Lua stack, while ToJson reads a value in place and restores the stack when it
 * succeeds. A round trip can change the data: null members vanish from tables, and an empty object
 * comes back as an empty array.
 */
#include "lua/engine/json_value.h"

#include <cmath>
#include <string>

namespace lua {

void PushJson(lua_State* L, const nlohmann::json& v) {
  switch (v.type()) {
    case nlohmann::json::value_t::null:
    case nlohmann::json::value_t::discarded:
      lua_pushnil(L);
      break;
    case nlohmann::json::value_t::boolean:
      lua_pushboolean(L, v.get<bool>());
      break;
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned:
    case nlohmann::json::value_t::number_float:
      // Every number becomes a double, so integers beyond 2^53 can lose their last digits.
      lua_pushnumber(L, v.get<double>());
      break;
    case nlohmann::json::value_t::string: {
      const auto& str = v.get_ref<const std::string&>();
      lua_pushlstring(L, str.data(), str.size());
      break;
    }
    case nlohmann::json::value_t::array: {
      lua_createtable(L, static_cast<int>(v.size()), 0);
      int k = 1;
      for (const auto& e : v) {
        PushJson(L, e);
        // The value sits above the table, hence -2, and is popped by the call. A null element
        // leaves a hole: [1, null, 3] sets only keys 1 and 3.
        lua_rawseti(L, -2, k++);
      }
      break;
    }
    case nlohmann::json::value_t::object:
      lua_createtable(L, 0, static_cast<int>(v.size()));
      for (const auto& [key, e] : v.items()) {
        lua_pushlstring(L, key.data(), key.size());
        PushJson(L, e);
        lua_rawset(L, -3);
      }
      break;
    case nlohmann::json::value_t::binary:
      lua_pushnil(L);
      break;
  }
}

namespace {
nlohmann::json ToJsonDepth(lua_State* L, int idx, int depth) {
  // Counting starts at 0 for the outermost value, so a table that contains itself stops with an
  // error at depth 65 instead of exhausting the stack.
  if (depth > 64) throw Error("table nested too deeply (or cyclic)");
  // The pushes below would shift a negative index, so it is made absolute: -1 with five values on
  // the stack becomes 5.
  int abs = idx > 0 ? idx : lua_gettop(L) + idx + 1;
  switch (lua_type(L, abs)) {
    case LUA_TNONE:
    case LUA_TNIL:
      return nullptr;
    case LUA_TBOOLEAN:
      return lua_toboolean(L, abs) != 0;
    case LUA_TNUMBER: {
      double d = lua_tonumber(L, abs);
      // Whole numbers are stored as integers, so 3.0 becomes 3 while 0.5 stays a double. The bound
      // keeps the cast within the range of long long; infinities and NaN fail the test and stay
      // doubles.
      if (std::floor(d) == d && std::fabs(d) < 9.0e15) return static_cast<long long>(d);
      return d;
    }
    case LUA_TSTRING: {
      size_t n = 0;
      const char* s = lua_tolstring(L, abs, &n);
      return std::string(s, n);
    }
    case LUA_TTABLE: {
      size_t len = lua_objlen(L, abs);
      size_t count = 0;
      bool onlyIndices = true;
      lua_pushnil(L);
      while (lua_next(L, abs)) {
        ++count;
        if (lua_type(L, -2) != LUA_TNUMBER) onlyIndices = false;
        lua_pop(L, 1);
      }
      // {10, 20, 30} has three keys and length 3, so it becomes an array. A table with only keys 1
      // and 3 has two keys but length 1 or 3, so it becomes an object with keys "1" and "3".
      if (onlyIndices && count == len) {
        nlohmann::json arr = nlohmann::json::array();
        for (size_t k = 1; k <= len; ++k) {
          lua_rawgeti(L, abs, static_cast<int>(k));
          arr.push_back(ToJsonDepth(L, -1, depth + 1));
          lua_pop(L, 1);
        }
        return arr;
      }
      nlohmann::json obj = nlohmann::json::object();
      lua_pushnil(L);
      while (lua_next(L, abs)) {
        std::string key;
        if (lua_type(L, -2) == LUA_TSTRING) {
          key = lua_tostring(L, -2);
        } else if (lua_type(L, -2) == LUA_TNUMBER) {
          lua_pushvalue(L, -2);  // tostring on a copy: lua_next needs the key untouched
          key = lua_tostring(L, -1);
          lua_pop(L, 1);
        } else {
          throw Error("a table key must be a string or a number");
        }
        obj[key] = ToJsonDepth(L, -1, depth + 1);
        lua_pop(L, 1);
      }
      return obj;
    }
    default:
      throw Error(std::string("cannot convert a ") + luaL_typename(L, abs) + " value to JSON");
  }
}
}  // namespace

nlohmann::json ToJson(lua_State* L, int idx) { return ToJsonDepth(L, idx, 0); }

}  // namespace lua
