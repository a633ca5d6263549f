// Functions across the boundary, both ways:
//   host -> script  bound callables: signatures, argument reading, overload
//                   matching, the closures behind the error guard, host
//                   callbacks handed to scripts as Lua functions;
//   script -> host  script functions and table functions called through the
//                   handles (Function::Call, Table::Call), and script functions
//                   taken as std::function callbacks.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <tuple>
#include <type_traits>
#include <utility>

#include "lua/guard.h"
#include "lua/protected_call.h"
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

// ---- bound callables --------------------------------------------------------------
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

// What needs no more than the userdata alignment is placed at the start; a more
// strictly aligned callable goes at the first suitable address of a block padded
// for it.
template <class F>
constexpr size_t CallableBytes() {
  return alignof(F) <= kUserdataAlign ? sizeof(F) : sizeof(F) + alignof(F) - 1;
}
template <class F>
F* CallableIn(void* mem) {
  if constexpr (alignof(F) <= kUserdataAlign) {
    return static_cast<F*>(mem);
  } else {
    auto at = reinterpret_cast<std::uintptr_t>(mem);
    at = (at + alignof(F) - 1) & ~static_cast<std::uintptr_t>(alignof(F) - 1);
    return reinterpret_cast<F*>(at);
  }
}

// The callable lives in upvalue 1 of its closure.
template <class F>
F& UpvalueCallable(lua_State* L) {
  return *CallableIn<F>(lua_touserdata(L, lua_upvalueindex(1)));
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
// With `deferred`, the finaliser closure gets the state's bookkeeping as
// upvalue 1 (for DeferRelease).
void PushCallableGc(lua_State* L, void* key, lua_CFunction gc, bool deferred = false);
// Hands a collected host value to the next tick (or the destroy step) for
// release; `core` is upvalue 1 of a deferred finaliser.
void DeferRelease(void* core, std::shared_ptr<void> value) noexcept;
template <class F>
struct CallableGc {
  static char key;
  static int Gc(lua_State* L) {
    CallableIn<F>(lua_touserdata(L, 1))->~F();
    return 0;
  }
};
template <class F> char CallableGc<F>::key;

template <class F>
void PushCallableData(lua_State* L, const F& f) {
  new (CallableIn<F>(lua_newuserdata(L, CallableBytes<F>()))) F(f);
  if constexpr (!std::is_trivially_destructible_v<F>) PushCallableGc(L, &CallableGc<F>::key, &CallableGc<F>::Gc);
}

// A host callback given to a script may hold anything of the host's; like a
// Lua-owned object it is released by the tick, never inside the collector.
template <class F>
struct DeferredCallableGc {
  static char key;
  static int Gc(lua_State* L) {
    F* f = CallableIn<F>(lua_touserdata(L, 1));
    void* core = lua_touserdata(L, lua_upvalueindex(1));
    if (core && *f) {
      try {
        DeferRelease(core, std::make_shared<F>(std::move(*f)));
      } catch (const std::bad_alloc&) {
      }
    }
    f->~F();
    return 0;
  }
};
template <class F> char DeferredCallableGc<F>::key;

// ---- calls into scripts through handles ---------------------------------------------
template <class R>
R DefaultResult() {
  if constexpr (std::is_void_v<R>) return;
  else if constexpr (std::is_reference_v<R>) static_assert(kAlwaysFalse<R>, "return a value or pointer");
  else return R{};
}

// Calls the function on top of the stack with args, the message handler being
// at `handler`. The caller's TopGuard restores the stack.
template <class R, class... A>
R CallTop(lua_State* L, int handler, A&&... args) {
  (PushResult<A>(L, std::forward<A>(args)), ...);
  if constexpr (std::is_void_v<R>) {
    PCallAt(L, sizeof...(A), 0, handler);
  } else {
    PCallAt(L, sizeof...(A), 1, handler);
    return Stack<std::remove_cvref_t<R>>::Get(L, -1);
  }
}
}  // namespace detail

template <class R, class... A>
R Function::Call(A&&... args) const {
  if (!valid()) return detail::DefaultResult<R>();
  lua_State* L = state();
  detail::TopGuard guard(L);
  lua_rawgeti(L, LUA_REGISTRYINDEX, slot_->handlerRef);
  int handler = guard.top + 1;
  lua_rawgeti(L, LUA_REGISTRYINDEX, slot_->ref);
  return detail::CallTop<R>(L, handler, std::forward<A>(args)...);
}

namespace detail {
// Throws LuaError "no such function <name>".
[[noreturn]] void ThrowNoSuchFunction(std::string_view name);
// Pushes the table (it lands at index `table`) and t[name] above it (a
// function, or throws "no such function <name>"); returns `table`.
inline int PushTableFunction(lua_State* L, int ref, std::string_view name, int table) {
  lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
  lua_pushlstring(L, name.data(), name.size());
  lua_gettable(L, table);
  if (lua_type(L, -1) != LUA_TFUNCTION) ThrowNoSuchFunction(name);
  return table;
}
}  // namespace detail

template <class R, class... A>
R Table::Call(std::string_view name, A&&... args) const {
  if (!valid()) return detail::DefaultResult<R>();
  lua_State* L = state();
  detail::TopGuard guard(L);
  lua_rawgeti(L, LUA_REGISTRYINDEX, slot_->handlerRef);
  int handler = guard.top + 1;
  detail::PushTableFunction(L, slot_->ref, name, handler + 1);
  return detail::CallTop<R>(L, handler, std::forward<A>(args)...);
}
template <class R, class... A>
R Table::CallMethod(std::string_view name, A&&... args) const {
  if (!valid()) return detail::DefaultResult<R>();
  lua_State* L = state();
  detail::TopGuard guard(L);
  lua_rawgeti(L, LUA_REGISTRYINDEX, slot_->handlerRef);
  int handler = guard.top + 1;
  int table = detail::PushTableFunction(L, slot_->ref, name, handler + 1);
  lua_pushvalue(L, table);  // self
  (detail::PushResult<A>(L, std::forward<A>(args)), ...);
  if constexpr (std::is_void_v<R>) {
    detail::PCallAt(L, sizeof...(A) + 1, 0, handler);
  } else {
    detail::PCallAt(L, sizeof...(A) + 1, 1, handler);
    return Stack<std::remove_cvref_t<R>>::Get(L, -1);
  }
}

// A host callback handed to a script is a Lua function calling it.
template <class R, class... A>
void Stack<std::function<R(A...)>>::Push(lua_State* L, const std::function<R(A...)>& f) {
  if (!f) {
    lua_pushnil(L);
    return;
  }
  using F = std::function<R(A...)>;
  new (detail::CallableIn<F>(lua_newuserdata(L, detail::CallableBytes<F>()))) F(f);
  detail::PushCallableGc(L, &detail::DeferredCallableGc<F>::key, &detail::DeferredCallableGc<F>::Gc, true);
  lua_pushcclosure(L, &detail::Guard<&detail::CallFree<F>>, 1);
}

// A script function becomes a callback calling it; a host callback that went
// to a script and comes back is the host callback itself again (no detour
// through Lua, and it keeps working after the state is destroyed).
template <class R, class... A>
std::function<R(A...)> Stack<std::function<R(A...)>>::Get(lua_State* L, int i) {
  using F = std::function<R(A...)>;
  if (lua_isnoneornil(L, i)) return {};
  if (!lua_isfunction(L, i)) ThrowTypeError(L, i, "function");
  if (lua_tocfunction(L, i) == &detail::Guard<&detail::CallFree<F>> && lua_getupvalue(L, i, 1)) {
    void* mem = lua_touserdata(L, -1);
    lua_pop(L, 1);
    if (mem) return *detail::CallableIn<F>(mem);
  }
  Function fn(L, i);
  return [fn](A... args) -> R { return fn.template Call<R>(std::forward<A>(args)...); };
}

}  // namespace lua
