/*
 * Throws the argument errors of the stack conversions: a wrong type, named beside the expected
 * one, or an unfit number.
 */
#include "lua/stack.h"

#include <string>

namespace lua {

void ThrowTypeError(lua_State* L, int idx, const char* expected) {
  throw ArgError(idx, std::string(expected) + " expected, got " + detail::TypeNameAt(L, idx));
}

namespace detail {
void ThrowRange(lua_State*, int idx) { throw ArgError(idx, "number has no integer representation"); }
}  // namespace detail

}  // namespace lua
