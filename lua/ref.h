// References: host handles to script values, kept alive in the state's registry.
// Ref holds any value, Function a script function called as a callback, Table a
// script table. The templates that convert values are defined with the
// conversions (stack.h) and the call machinery (function.h).
#pragma once
#include <lua.hpp>

#include <memory>
#include <string_view>
#include <utility>

namespace lua {

namespace detail {

struct Core;

// A registry reference owned by host handles. `core` is null once the state's
// destroy step cleared it; the last handle going away queues the reference for
// release at the next tick.
struct RefSlot {
  Core* core = nullptr;
  lua_State* L = nullptr;  // the main state of `core`
  int ref = LUA_NOREF;
  int handlerRef = LUA_NOREF;  // the state's message handler, for calls through this handle
  ~RefSlot();
};

std::shared_ptr<RefSlot> MakeRef(lua_State* L, int idx);
inline lua_State* SlotState(const RefSlot& s) { return s.core ? s.L : nullptr; }

}  // namespace detail

// A host handle to any Lua value, kept alive in the registry. Copies share the
// same reference. Reads as empty once the state is destroyed.
class Ref {
 public:
  Ref() = default;
  Ref(lua_State* L, int idx);  // takes the value at idx (nil gives an empty handle)
  bool valid() const { return slot_ && slot_->core && slot_->ref != LUA_NOREF && slot_->ref != LUA_REFNIL; }
  explicit operator bool() const { return valid(); }
  // The state the value lives in; null when cleared.
  lua_State* state() const { return valid() ? detail::SlotState(*slot_) : nullptr; }
  // Pushes the value (nil when cleared) onto L.
  void Push(lua_State* L) const;
  int type() const;  // LUA_T* of the value, LUA_TNIL when cleared
  void Reset() { slot_.reset(); }
  bool operator==(const Ref& o) const;

 protected:
  std::shared_ptr<detail::RefSlot> slot_;
};

// A script function held by the host as a callback. Calling one whose state was
// destroyed does nothing and returns a default value.
class Function : public Ref {
 public:
  Function() = default;
  Function(lua_State* L, int idx);
  template <class R = void, class... A>
  R Call(A&&... args) const;
  template <class... A>
  void operator()(A&&... args) const { Call<void>(std::forward<A>(args)...); }
};

// A script table held by the host.
class Table : public Ref {
 public:
  Table() = default;
  Table(lua_State* L, int idx);
  template <class T> T Get(std::string_view key) const;
  template <class T> T Get(int index) const;
  template <class T> void Set(std::string_view key, T&& value) const;
  template <class T> void Set(int index, T&& value) const;
  bool HasFunction(std::string_view name) const;
  // t.name(args...); throws lua::Error "no such function <name>" when absent.
  template <class R = void, class... A>
  R Call(std::string_view name, A&&... args) const;
  // t:name(args...) (the table first), as interface proxies call.
  template <class R = void, class... A>
  R CallMethod(std::string_view name, A&&... args) const;
  void SetMetatable(const Table& mt) const;
  int Length() const;
};

}  // namespace lua
