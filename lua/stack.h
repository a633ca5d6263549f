// Conversions between C++ values and the Lua stack: Stack<T>::Push, Get, Is.
//   numbers, bool, strings, enums      by value
//   T* / engine::Ref<T>                borrowed host object (nil <-> null)
//   T& / T (a bound class)             the object in the userdata; by-value
//                                      returns are copied into a Lua-owned box
//   std::shared_ptr<T>                 shared ownership with Lua; for an interface
//                                      registered with BindInterface, a script
//                                      table converts into a proxy
//   std::optional<T>                   nil / absent <-> empty
//   std::vector<T>                     array tables
//   std::map / std::unordered_map      tables keyed like the map (copies)
//   std::function<R(A...)>, Function   script functions as callbacks (a host
//                                      std::function pushed to Lua is a function)
//   Table, Ref                         any table / any value held by the host
// The std::function conversions and the calls through handles need the call
// machinery and are defined in function.h (which includes this file).
#pragma once
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "lua/box.h"
#include "lua/error.h"
#include "lua/protected_call.h"
#include "lua/ref.h"

namespace lua {

template <class T, class Enable = void>
struct Stack;

// Raises "bad argument #idx ... (<expected> expected, got <type>)" through the
// trampoline; for hand-written bindings that check their arguments themselves.
[[noreturn]] void ThrowTypeError(lua_State* L, int idx, const char* expected);

namespace detail {
template <class T> inline constexpr bool kAlwaysFalse = false;

template <class T> struct IsSharedPtr : std::false_type {};
template <class T> struct IsSharedPtr<std::shared_ptr<T>> : std::true_type {};

// Script tables that implement a host interface (IApplication, ...).
template <class I>
std::function<std::shared_ptr<I>(const Table&)>& InterfaceFactory() {
  static std::function<std::shared_ptr<I>(const Table&)> f;
  return f;
}
}  // namespace detail

template <class T>
void Push(lua_State* L, T&& v) {
  Stack<std::remove_cvref_t<T>>::Push(L, std::forward<T>(v));
}

// ---- numbers -------------------------------------------------------------
namespace detail {
[[noreturn]] void ThrowRange(lua_State* L, int idx);
// Whether n truncates to a value of T (a double outside the range would make the
// conversion undefined).
template <class T>
inline bool FitsInteger(lua_Number n) {
  // max + 1 and min - 1 as doubles (for 64-bit types the rounding of max gives
  // 2^63 or 2^64, which is the exclusive bound anyway).
  constexpr lua_Number kEnd = static_cast<lua_Number>(std::numeric_limits<T>::max()) + 1.0;
  constexpr lua_Number kBelow = static_cast<lua_Number>(std::numeric_limits<T>::min()) - 1.0;
  return n > kBelow && n < kEnd;  // false for NaN too
}
// Whether n is exactly a value of T: in range and without a fraction. An
// integer parameter never truncates 1.5 to 1, whether it is one of several
// overloads or the only one.
template <class T>
inline bool IsIntegerValue(lua_Number n) {
  return FitsInteger<T>(n) && std::trunc(n) == n;
}
}  // namespace detail

template <class T>
struct Stack<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
  static void Push(lua_State* L, T v) { lua_pushnumber(L, static_cast<lua_Number>(v)); }
  static T Get(lua_State* L, int i) {
    lua_Number n = lua_tonumber(L, i);
    if (n == 0 && !lua_isnumber(L, i)) ThrowTypeError(L, i, "number");
    if (!detail::IsIntegerValue<T>(n)) detail::ThrowRange(L, i);
    return static_cast<T>(n);
  }
  static bool Is(lua_State* L, int i) {
    return lua_type(L, i) == LUA_TNUMBER && detail::IsIntegerValue<T>(lua_tonumber(L, i));
  }
};

template <class T>
struct Stack<T, std::enable_if_t<std::is_floating_point_v<T>>> {
  static void Push(lua_State* L, T v) { lua_pushnumber(L, static_cast<lua_Number>(v)); }
  static T Get(lua_State* L, int i) {
    lua_Number n = lua_tonumber(L, i);
    if (n == 0 && !lua_isnumber(L, i)) ThrowTypeError(L, i, "number");
    return static_cast<T>(n);
  }
  static bool Is(lua_State* L, int i) { return lua_type(L, i) == LUA_TNUMBER; }
};

template <class T>
struct Stack<T, std::enable_if_t<std::is_enum_v<T>>> {
  static void Push(lua_State* L, T v) { lua_pushnumber(L, static_cast<lua_Number>(static_cast<long long>(v))); }
  static T Get(lua_State* L, int i) {
    if (!lua_isnumber(L, i)) ThrowTypeError(L, i, "number");
    lua_Number n = lua_tonumber(L, i);
    // A fraction names no value: refused like an integer parameter's.
    if (!detail::IsIntegerValue<long long>(n)) detail::ThrowRange(L, i);
    return static_cast<T>(static_cast<long long>(n));
  }
  static bool Is(lua_State* L, int i) {
    return lua_type(L, i) == LUA_TNUMBER && detail::IsIntegerValue<long long>(lua_tonumber(L, i));
  }
};

template <>
struct Stack<bool> {
  static void Push(lua_State* L, bool v) { lua_pushboolean(L, v); }
  static bool Get(lua_State* L, int i) { return lua_toboolean(L, i) != 0; }
  static bool Is(lua_State* L, int i) { return lua_type(L, i) == LUA_TBOOLEAN; }
};

// ---- strings ---------------------------------------------------------------
template <>
struct Stack<std::string> {
  static void Push(lua_State* L, const std::string& v) { lua_pushlstring(L, v.data(), v.size()); }
  static std::string Get(lua_State* L, int i) {
    size_t n = 0;
    if (!lua_isstring(L, i)) ThrowTypeError(L, i, "string");
    const char* s = lua_tolstring(L, i, &n);
    return std::string(s, n);
  }
  static bool Is(lua_State* L, int i) { return lua_type(L, i) == LUA_TSTRING; }
};

// Valid for the duration of the bound call only.
template <>
struct Stack<std::string_view> {
  static void Push(lua_State* L, std::string_view v) { lua_pushlstring(L, v.data(), v.size()); }
  static std::string_view Get(lua_State* L, int i) {
    size_t n = 0;
    if (!lua_isstring(L, i)) ThrowTypeError(L, i, "string");
    const char* s = lua_tolstring(L, i, &n);
    return std::string_view(s, n);
  }
  static bool Is(lua_State* L, int i) { return lua_type(L, i) == LUA_TSTRING; }
};

template <>
struct Stack<const char*> {
  static void Push(lua_State* L, const char* v) {
    if (v) lua_pushstring(L, v); else lua_pushnil(L);
  }
  static const char* Get(lua_State* L, int i) {
    if (lua_isnil(L, i)) return nullptr;
    if (!lua_isstring(L, i)) ThrowTypeError(L, i, "string");
    return lua_tostring(L, i);
  }
  static bool Is(lua_State* L, int i) { return lua_type(L, i) == LUA_TSTRING || lua_isnil(L, i); }
};
template <size_t N>
struct Stack<char[N]> {
  static void Push(lua_State* L, const char* v) { lua_pushstring(L, v); }
};

template <>
struct Stack<std::nullptr_t> {
  static void Push(lua_State* L, std::nullptr_t) { lua_pushnil(L); }
  static std::nullptr_t Get(lua_State*, int) { return nullptr; }
  static bool Is(lua_State* L, int i) { return lua_isnoneornil(L, i); }
};

// ---- script values held by the host ------------------------------------------
template <>
struct Stack<Ref> {
  static void Push(lua_State* L, const Ref& v) { v.Push(L); }
  static Ref Get(lua_State* L, int i) { return Ref(L, i); }
  static bool Is(lua_State*, int) { return true; }
};
template <>
struct Stack<Function> {
  static void Push(lua_State* L, const Function& v) { v.Push(L); }
  static Function Get(lua_State* L, int i) {
    if (!lua_isnoneornil(L, i) && !lua_isfunction(L, i)) ThrowTypeError(L, i, "function");
    return Function(L, i);
  }
  static bool Is(lua_State* L, int i) { return lua_isfunction(L, i) || lua_isnoneornil(L, i); }
};
template <>
struct Stack<Table> {
  static void Push(lua_State* L, const Table& v) { v.Push(L); }
  static Table Get(lua_State* L, int i) {
    if (!lua_isnoneornil(L, i) && !lua_istable(L, i)) ThrowTypeError(L, i, "table");
    return Table(L, i);
  }
  static bool Is(lua_State* L, int i) { return lua_istable(L, i) || lua_isnoneornil(L, i); }
};

// A script function as a host callback; nil gives an empty std::function.
// Both directions are defined in function.h.
template <class R, class... A>
struct Stack<std::function<R(A...)>> {
  static void Push(lua_State* L, const std::function<R(A...)>& f);
  static std::function<R(A...)> Get(lua_State* L, int i);
  static bool Is(lua_State* L, int i) { return lua_isfunction(L, i) || lua_isnoneornil(L, i); }
};

// ---- containers --------------------------------------------------------------
template <class T>
struct Stack<std::optional<T>> {
  static void Push(lua_State* L, const std::optional<T>& v) {
    if (v) lua::Push(L, *v); else lua_pushnil(L);
  }
  static std::optional<T> Get(lua_State* L, int i) {
    if (lua_isnoneornil(L, i)) return std::nullopt;
    return Stack<T>::Get(L, i);
  }
  static bool Is(lua_State* L, int i) { return lua_isnoneornil(L, i) || Stack<T>::Is(L, i); }
  static constexpr bool kOptional = true;
};

template <class T>
struct Stack<std::vector<T>> {
  static void Push(lua_State* L, const std::vector<T>& v) {
    lua_createtable(L, static_cast<int>(v.size()), 0);
    for (size_t k = 0; k < v.size(); ++k) {
      if constexpr (std::is_same_v<T, bool>) lua_pushboolean(L, v[k]);
      else lua::Push(L, v[k]);
      lua_rawseti(L, -2, static_cast<int>(k + 1));
    }
  }
  static std::vector<T> Get(lua_State* L, int i) {
    if (!lua_istable(L, i)) ThrowTypeError(L, i, "table");
    int n = static_cast<int>(lua_objlen(L, i));
    std::vector<T> out;
    out.reserve(n);
    int abs = i > 0 ? i : lua_gettop(L) + i + 1;
    for (int k = 1; k <= n; ++k) {
      lua_rawgeti(L, abs, k);
      struct Pop { lua_State* L; ~Pop() { lua_pop(L, 1); } } pop{L};
      try {
        out.push_back(Stack<T>::Get(L, -1));
      } catch (const ArgError& e) {
        throw ArgError(abs, "entry [" + std::to_string(k) + "]: " + e.what());
      }
    }
    return out;
  }
  static bool Is(lua_State* L, int i) { return lua_istable(L, i); }
};

// Maps cross as fresh tables keyed like the map (copies, as lists are): a
// script that changes the table changes only its copy, and assigning a table
// to a writable map field replaces the host's map with a converted copy. Bound
// objects among the values cross as their own conversion says: a shared_ptr
// shares ownership, so the object stays alive while Lua holds it even after
// the host dropped it. A live view was not chosen: the host's maps change under
// running work (downloads, loads), and a view would dangle the moment the map
// or its owner goes.
namespace detail {
template <class M>
struct MapStack {
  using K = typename M::key_type;
  using V = typename M::mapped_type;
  static void Push(lua_State* L, const M& m) {
    lua_createtable(L, 0, static_cast<int>(m.size()));
    for (const auto& [k, v] : m) {
      lua::Push(L, k);
      lua::Push(L, v);
      lua_rawset(L, -3);
    }
  }
  static M Get(lua_State* L, int i) {
    if (!lua_istable(L, i)) ThrowTypeError(L, i, "table");
    const int abs = i > 0 ? i : lua_gettop(L) + i + 1;
    M out;
    struct Restore {
      lua_State* L;
      int top;
      ~Restore() { lua_settop(L, top); }
    } restore{L, lua_gettop(L)};
    lua_pushnil(L);
    while (lua_next(L, abs)) {
      // Key and value are converted from copies: converting the key in place
      // (a number read as text) would break the traversal.
      lua_pushvalue(L, -2);
      lua_pushvalue(L, -2);
      try {
        K key = Stack<K>::Get(L, -2);
        V value = Stack<V>::Get(L, -1);
        out.insert_or_assign(std::move(key), std::move(value));
      } catch (const ArgError& e) {
        lua_pushvalue(L, -2);
        const std::string key = lua_type(L, -1) == LUA_TSTRING || lua_type(L, -1) == LUA_TNUMBER
                                    ? std::string(lua_tostring(L, -1))
                                    : TypeNameAt(L, -1);
        throw ArgError(abs, "entry [" + key + "]: " + e.what());
      }
      lua_pop(L, 3);
    }
    return out;
  }
  static bool Is(lua_State* L, int i) { return lua_istable(L, i); }
};
}  // namespace detail

template <class K, class V, class C, class A>
struct Stack<std::map<K, V, C, A>> : detail::MapStack<std::map<K, V, C, A>> {};
template <class K, class V, class H, class E, class A>
struct Stack<std::unordered_map<K, V, H, E, A>> : detail::MapStack<std::unordered_map<K, V, H, E, A>> {};

// Byte arrays travel as Lua strings (binary-safe); a table of numbers 0..255 is
// accepted too.
template <>
struct Stack<std::vector<std::uint8_t>> {
  static void Push(lua_State* L, const std::vector<std::uint8_t>& v) {
    lua_pushlstring(L, reinterpret_cast<const char*>(v.data()), v.size());
  }
  static std::vector<std::uint8_t> Get(lua_State* L, int i) {
    if (lua_type(L, i) == LUA_TSTRING) {
      size_t n = 0;
      const char* s = lua_tolstring(L, i, &n);
      return std::vector<std::uint8_t>(s, s + n);
    }
    if (!lua_istable(L, i)) ThrowTypeError(L, i, "string");
    int n = static_cast<int>(lua_objlen(L, i));
    std::vector<std::uint8_t> out(n);
    for (int k = 1; k <= n; ++k) {
      lua_rawgeti(L, i, k);
      out[k - 1] = static_cast<std::uint8_t>(lua_tonumber(L, -1));
      lua_pop(L, 1);
    }
    return out;
  }
  static bool Is(lua_State* L, int i) { return lua_type(L, i) == LUA_TSTRING || lua_istable(L, i); }
};

// Multiple results: a tuple or pair pushes each element.
template <class... T>
struct Stack<std::tuple<T...>> {
  static int PushAll(lua_State* L, const std::tuple<T...>& v) {
    std::apply([L](const auto&... e) { (lua::Push(L, e), ...); }, v);
    return sizeof...(T);
  }
};
template <class A, class B>
struct Stack<std::pair<A, B>> {
  static int PushAll(lua_State* L, const std::pair<A, B>& v) {
    lua::Push(L, v.first);
    lua::Push(L, v.second);
    return 2;
  }
};

// ---- host objects --------------------------------------------------------------
namespace detail {
template <class T>
void PushPointer(lua_State* L, T* p, std::shared_ptr<void> owner = {}) {
  using U = std::remove_cv_t<T>;
  if (!p) { lua_pushnil(L); return; }
  U* q = const_cast<U*>(p);
  engine::Object* obj = nullptr;
  if constexpr (std::is_base_of_v<engine::Object, U>) {
    obj = q;
    if (obj->IsDestroyed()) { lua_pushnil(L); return; }
  }
  const std::type_info* dyn = nullptr;
  const void* identity = q;
  if constexpr (std::is_polymorphic_v<U>) {
    dyn = &typeid(*q);
    identity = dynamic_cast<const void*>(q);
  }
  PushObject(L, q, TypeOf<U>(), dyn, identity, std::move(owner), obj);
}
}  // namespace detail

template <class T>
struct Stack<T*> {
  static void Push(lua_State* L, T* p) { detail::PushPointer(L, p); }
  static T* Get(lua_State* L, int i) {
    return static_cast<T*>(detail::ToObject(L, i, detail::TypeOf<T>(), true, true));
  }
  static bool Is(lua_State* L, int i) { return lua_isnoneornil(L, i) || detail::IsObject(L, i, detail::TypeOf<T>()); }
};

template <class T>
struct Stack<engine::Ref<T>> {
  static void Push(lua_State* L, const engine::Ref<T>& r) { detail::PushPointer(L, r.Get()); }
  static engine::Ref<T> Get(lua_State* L, int i) { return engine::Ref<T>(Stack<T*>::Get(L, i)); }
  static bool Is(lua_State* L, int i) { return Stack<T*>::Is(L, i); }
};

template <class T>
struct Stack<std::shared_ptr<T>> {
  static void Push(lua_State* L, const std::shared_ptr<T>& p) {
    detail::PushPointer(L, p.get(), std::static_pointer_cast<void>(std::const_pointer_cast<std::remove_cv_t<T>>(p)));
  }
  static std::shared_ptr<T> Get(lua_State* L, int i) {
    if (lua_isnoneornil(L, i)) return nullptr;
    if (lua_istable(L, i)) {
      auto& f = detail::InterfaceFactory<std::remove_cv_t<T>>();
      if (!f) ThrowTypeError(L, i, detail::TypeOf<T>().name.c_str());
      return f(Table(L, i));
    }
    T* p = static_cast<T*>(detail::ToObject(L, i, detail::TypeOf<T>(), true, true));
    if (!p) return nullptr;
    detail::Box* box = detail::ToBox(L, i);
    if (box && box->owner) return std::shared_ptr<T>(box->owner, p);
    if constexpr (std::is_base_of_v<engine::Object, T>) {
      if (auto sp = box->weak.lock()) return std::shared_ptr<T>(sp, p);
    } else if constexpr (requires { p->weak_from_this(); }) {
      // Borrowed, but shared-owned by the host: share that ownership.
      if (auto sp = p->weak_from_this().lock()) return std::shared_ptr<T>(sp, p);
    }
    // Borrowed: the host owns it; hand out a non-owning pointer.
    return std::shared_ptr<T>(std::shared_ptr<T>{}, p);
  }
  static bool Is(lua_State* L, int i) {
    if (lua_isnoneornil(L, i)) return true;
    if (lua_istable(L, i)) return static_cast<bool>(detail::InterfaceFactory<std::remove_cv_t<T>>());
    return detail::IsObject(L, i, detail::TypeOf<T>());
  }
};

// A host result handed over to Lua entirely: Lua becomes its only owner.
template <class T, class D>
struct Stack<std::unique_ptr<T, D>> {
  static void Push(lua_State* L, std::unique_ptr<T, D>&& p) {
    Stack<std::shared_ptr<T>>::Push(L, std::shared_ptr<T>(std::move(p)));
  }
};

// Any other class: a bound class. Get returns the object in the box (no copy);
// Push copies the value into a Lua-owned box.
template <class T, class Enable>
struct Stack {
  static_assert(std::is_class_v<T>, "no conversion for this type");
  static void Push(lua_State* L, const T& v) {
    if constexpr (std::is_copy_constructible_v<T>) {
      auto sp = std::make_shared<T>(v);
      T* p = sp.get();
      detail::PushObject(L, p, detail::TypeOf<T>(), nullptr, nullptr, std::move(sp), nullptr);
    } else {
      static_assert(detail::kAlwaysFalse<T>, "cannot copy this type into Lua; return a pointer");
    }
  }
  static void Push(lua_State* L, T&& v) {
    if constexpr (std::is_move_constructible_v<T>) {
      auto sp = std::make_shared<T>(std::move(v));
      T* p = sp.get();
      detail::PushObject(L, p, detail::TypeOf<T>(), nullptr, nullptr, std::move(sp), nullptr);
    } else {
      Push(L, static_cast<const T&>(v));
    }
  }
  static T& Get(lua_State* L, int i) {
    return *static_cast<T*>(detail::ToObject(L, i, detail::TypeOf<T>(), false, false));
  }
  static bool Is(lua_State* L, int i) { return detail::IsObject(L, i, detail::TypeOf<T>()); }
};

// ---- reading and pushing through references ---------------------------------
namespace detail {
template <class T> struct IsOptional : std::false_type {};
template <class T> struct IsOptional<std::optional<T>> : std::true_type {};

// Parameters a call may leave out at the end (they read an absent value as
// nil): optionals, pointers, callbacks and script tables.
template <class T> struct AcceptsNone : IsOptional<T> {};
template <class T> struct AcceptsNone<T*> : std::true_type {};
template <class T> struct AcceptsNone<engine::Ref<T>> : std::true_type {};
template <class T> struct AcceptsNone<std::shared_ptr<T>> : std::true_type {};
template <class F> struct AcceptsNone<std::function<F>> : std::true_type {};
template <> struct AcceptsNone<Function> : std::true_type {};
template <> struct AcceptsNone<Table> : std::true_type {};
template <> struct AcceptsNone<Ref> : std::true_type {};

// The value of a parameter of type P at idx.
template <class P>
decltype(auto) GetArg(lua_State* L, int idx) {
  using D = std::remove_cvref_t<P>;
  return Stack<D>::Get(L, idx);
}
template <class P>
bool IsArg(lua_State* L, int idx) {
  return Stack<std::remove_cvref_t<P>>::Is(L, idx);
}

template <class R> struct IsTupleLike : std::false_type {};
template <class... T> struct IsTupleLike<std::tuple<T...>> : std::true_type {};
template <class A, class B> struct IsTupleLike<std::pair<A, B>> : std::true_type {};

// Whether a T& crossing into Lua is passed as the object itself (borrowed) rather
// than copied: objects with identity (engine objects, polymorphic or non-copyable
// classes) are borrowed; plain values (vectors, records) are copied so that a
// script never holds a pointer into a host stack frame or a moved member.
template <class D>
constexpr bool IsBorrowedByReference() {
  if constexpr (!std::is_class_v<D> || std::is_same_v<D, std::string> || std::is_same_v<D, std::string_view> ||
                IsSharedPtr<D>::value || std::is_base_of_v<Ref, D> || IsOptional<D>::value) {
    return false;
  } else {
    return std::is_base_of_v<engine::Object, D> || std::is_polymorphic_v<D> || !std::is_copy_constructible_v<D>;
  }
}

// Pushes a result; returns the number of values pushed.
template <class R, class V>
int PushResult(lua_State* L, V&& v) {
  using D = std::remove_cvref_t<R>;
  if constexpr (IsTupleLike<D>::value) {
    return Stack<D>::PushAll(L, v);
  } else if constexpr (std::is_lvalue_reference_v<R> && IsBorrowedByReference<D>()) {
    // A reference to a host object: borrowed, like a pointer.
    PushPointer(L, &v);
    return 1;
  } else {
    Stack<D>::Push(L, std::forward<V>(v));
    return 1;
  }
}

}  // namespace detail

// ---- table entries ------------------------------------------------------------
template <class T>
T Table::Get(std::string_view key) const {
  if (!valid()) return T{};
  lua_State* L = state();
  detail::TopGuard guard(L);
  lua_rawgeti(L, LUA_REGISTRYINDEX, slot_->ref);
  lua_pushlstring(L, key.data(), key.size());
  lua_gettable(L, -2);
  return Stack<T>::Get(L, -1);
}
template <class T>
T Table::Get(int index) const {
  if (!valid()) return T{};
  lua_State* L = state();
  detail::TopGuard guard(L);
  lua_rawgeti(L, LUA_REGISTRYINDEX, slot_->ref);
  lua_rawgeti(L, -1, index);
  return Stack<T>::Get(L, -1);
}
template <class T>
void Table::Set(std::string_view key, T&& value) const {
  if (!valid()) return;
  lua_State* L = state();
  detail::TopGuard guard(L);
  lua_rawgeti(L, LUA_REGISTRYINDEX, slot_->ref);
  lua_pushlstring(L, key.data(), key.size());
  lua::Push(L, std::forward<T>(value));
  lua_settable(L, -3);
}
template <class T>
void Table::Set(int index, T&& value) const {
  if (!valid()) return;
  lua_State* L = state();
  detail::TopGuard guard(L);
  lua_rawgeti(L, LUA_REGISTRYINDEX, slot_->ref);
  lua::Push(L, std::forward<T>(value));
  lua_rawseti(L, -2, index);
}

// Binds script tables to host interface I: factory builds the proxy (a class
// implementing I by calling the table, usually through Table::CallMethod). Once
// registered, a table passed where std::shared_ptr<I> is expected converts.
template <class I>
void BindInterface(std::function<std::shared_ptr<I>(const Table&)> factory) {
  detail::InterfaceFactory<I>() = std::move(factory);
}

}  // namespace lua
