// The call machinery of bound functions: signatures, the trampoline that turns
// C++ exceptions into Lua errors, argument reading and overload matching.
// Included by stack.h (host callbacks pushed to Lua use it) and class.h.
#pragma once
#include <tuple>
#include <type_traits>
#include <utility>

#include "lua/stack.h"

namespace lua {
namespace detail {

// ---- signatures ------------------------------------------------------------------
template <class F, class = void>
struct Callable;
template <class R, class... A>
struct Callable<R (*)(A...)> {
  using Ret = R;
  using Args = std::tuple<A...>;
  static constexpr bool kMember = false;
};
template <class R, class... A>
struct Callable<R (*)(A...) noexcept> : Callable<R (*)(A...)> {};
template <class R, class C, class... A>
struct Callable<R (C::*)(A...)> {
  using Ret = R;
  using Args = std::tuple<A...>;
  using Class = C;
  static constexpr bool kMember = true;
};
template <class R, class C, class... A>
struct Callable<R (C::*)(A...) const> : Callable<R (C::*)(A...)> {};
template <class R, class C, class... A>
struct Callable<R (C::*)(A...) noexcept> : Callable<R (C::*)(A...)> {};
template <class R, class C, class... A>
struct Callable<R (C::*)(A...) const noexcept> : Callable<R (C::*)(A...)> {};
// Lambdas and function objects: the call operator's signature, as a free function.
template <class F>
struct Callable<F, std::void_t<decltype(&F::operator())>> {
  using Op = Callable<decltype(&F::operator())>;
  using Ret = typename Op::Ret;
  using Args = typename Op::Args;
  static constexpr bool kMember = false;
};

// ---- the trampoline ------------------------------------------------------------
using Impl = int (*)(lua_State*);
// Keeps the message of a caught exception in the state's scratch slot, so that
// nothing with a destructor is alive when the Lua error is raised.
void CaptureException(lua_State* L, const std::exception& e);
// Pushes the captured message, formatted the way Lua's own library does.
void PushCapturedException(lua_State* L);
// The lua_CFunction of every bound call: exceptions are caught here, the catch
// block is left, and only then is the Lua error raised. Lua errors raised inside
// pass through untouched.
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

template <class... A>
constexpr int RequiredCount() {
  int n = 0, k = 0;
  ((++k, n = AcceptsNone<std::remove_cvref_t<A>>::value ? n : k), ...);
  return n;
}

template <class R, class... A, class Fn, size_t... I>
int InvokeImpl(lua_State* L, int base, Fn&& fn, std::index_sequence<I...>) {
  (void)base;
  if constexpr (std::is_void_v<R>) {
    fn(GetArg<A>(L, base + static_cast<int>(I))...);
    return 0;
  } else {
    return PushResult<R>(L, fn(GetArg<A>(L, base + static_cast<int>(I))...));
  }
}
template <class R, class Tuple>
struct Invoker;
template <class R, class... A>
struct Invoker<R, std::tuple<A...>> {
  template <class Fn>
  static int Run(lua_State* L, int base, Fn&& fn) {
    return InvokeImpl<R, A...>(L, base, std::forward<Fn>(fn), std::index_sequence_for<A...>{});
  }
  template <size_t... I>
  static bool MatchImpl(lua_State* L, int base, std::index_sequence<I...>) {
    (void)L;
    (void)base;
    return (IsArg<A>(L, base + static_cast<int>(I)) && ...);
  }
  static bool Match(lua_State* L, int base) { return MatchImpl(L, base, std::index_sequence_for<A...>{}); }
  static constexpr int kMax = sizeof...(A);
  static constexpr int kMin = RequiredCount<A...>();
};

// The callable lives in upvalue 1 of its closure.
template <class F>
F& UpvalueCallable(lua_State* L) {
  return *static_cast<F*>(lua_touserdata(L, lua_upvalueindex(1)));
}

// T: the class the member belongs to in scripts (self is fetched as T).
template <class F, class T>
int CallMember(lua_State* L) {
  using C = Callable<F>;
  F& f = UpvalueCallable<F>(L);
  T& self = Stack<T>::Get(L, 1);
  return Invoker<typename C::Ret, typename C::Args>::Run(
      L, 2, [&](auto&&... a) -> decltype(auto) { return (self.*f)(std::forward<decltype(a)>(a)...); });
}
template <class F>
int CallFree(lua_State* L) {
  using C = Callable<F>;
  return Invoker<typename C::Ret, typename C::Args>::Run(L, 1, UpvalueCallable<F>(L));
}

template <class F, class T>
bool MatchMember(lua_State* L, int) {
  using C = Callable<F>;
  return Stack<T>::Is(L, 1) && Invoker<typename C::Ret, typename C::Args>::Match(L, 2);
}
template <class F>
bool MatchFree(lua_State* L, int) {
  using C = Callable<F>;
  return Invoker<typename C::Ret, typename C::Args>::Match(L, 1);
}

// Pushes a copy of f as a full userdata (with a finaliser when it needs one).
void PushCallableGc(lua_State* L, void* key, lua_CFunction gc);
template <class F>
struct CallableGc {
  static char key;
  static int Gc(lua_State* L) {
    static_cast<F*>(lua_touserdata(L, 1))->~F();
    return 0;
  }
};
template <class F> char CallableGc<F>::key;

template <class F>
void PushCallableData(lua_State* L, const F& f) {
  void* mem = lua_newuserdata(L, sizeof(F));
  new (mem) F(f);
  if constexpr (!std::is_trivially_destructible_v<F>) PushCallableGc(L, &CallableGc<F>::key, &CallableGc<F>::Gc);
}

}  // namespace detail

// A host callback handed to a script is a Lua function calling it.
template <class R, class... A>
void Stack<std::function<R(A...)>>::Push(lua_State* L, const std::function<R(A...)>& f) {
  if (!f) {
    lua_pushnil(L);
    return;
  }
  using F = std::function<R(A...)>;
  detail::PushCallableData(L, f);
  lua_pushcclosure(L, &detail::Guard<&detail::CallFree<F>>, 1);
}

}  // namespace lua
