// The error guard: the lua_CFunction of every bound call. A C++ exception is
// caught here, the catch block is left, and only then is the Lua error raised:
// LuaJIT unwinds with longjmp semantics, so nothing with a destructor may be
// alive when lua_error runs. Lua errors raised inside pass through untouched.
#pragma once
#include <lua.hpp>

#include <exception>

namespace lua {

namespace detail {
using Impl = int (*)(lua_State*);
// Keeps the message of a caught exception in the state's scratch slot, so that
// nothing with a destructor is alive when the Lua error is raised.
void CaptureException(lua_State* L, const std::exception& e);
// Pushes the captured message, formatted the way Lua's own library does.
void PushCapturedException(lua_State* L);

template <Impl F>
int Guard(lua_State* L) {
  int n;
  try {
    n = F(L);
  } catch (const std::exception& e) {
    CaptureException(L, e);
    n = -1;
  }
  if (n < 0) {
    PushCapturedException(L);
    return lua_error(L);
  }
  return n;
}
}  // namespace detail

// A hand-written lua_CFunction behind the guard, so it may throw: the function
// to push or store where bindings need a bare C function.
template <lua_CFunction F>
inline constexpr lua_CFunction Guarded = &detail::Guard<F>;

}  // namespace lua
