// Internal building blocks shared by the binding headers: the per-type record,
// the userdata box that carries a host object, and the reference handles through
// which the host holds script values.
#pragma once
#include <lua.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <typeindex>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "engine/core/object.h"
#include "lua/error.h"

namespace lua {

class State;

namespace detail {

// One record per bound C++ type, process-wide. The script name is set when the
// class is first registered; a state keeps the type's metatable in its registry
// under the record's address.
struct TypeInfo {
  std::string name;                   // script name, "VDX.ResLoader"; C++ name until bound
  const TypeInfo* parent = nullptr;   // declared base, if any
  void* (*toParent)(void*) = nullptr;    // Derived* -> Base*
  void* (*fromParent)(void*) = nullptr;  // Base* -> Derived* (dynamic_cast), polymorphic only
  bool engineObject = false;          // derives from engine::Object
  engine::Object* (*asObject)(void*) = nullptr;
};

template <class T>
TypeInfo MakeTypeInfo() {
  TypeInfo info;
  info.name = typeid(T).name();
  if constexpr (std::is_base_of_v<engine::Object, T>) {
    info.engineObject = true;
    info.asObject = [](void* p) -> engine::Object* { return static_cast<T*>(p); };
  }
  return info;
}

// One record per type whatever its cv-qualification: a `const X*` parameter must
// accept the X objects the host pushed.
template <class T>
TypeInfo& TypeOf() {
  if constexpr (!std::is_same_v<T, std::remove_cv_t<T>>) {
    return TypeOf<std::remove_cv_t<T>>();
  } else {
    static TypeInfo info = MakeTypeInfo<T>();
    return info;
  }
}

// Dynamic-type lookup for polymorphic pushes (a Component* that is a LuaBehaviour
// is pushed as the most derived bound type).
void RegisterDynamicType(const std::type_info& t, TypeInfo* info);
TypeInfo* FindDynamicType(const std::type_info& t);

// The userdata of every host object. Kinds:
//   owning   `owner` set: Lua shares ownership (constructed by a script, a value
//            copy, or a shared_ptr the host handed over); released by the tick
//            after Lua collected the userdata.
//   borrowed `owner` empty: the host owns the object and keeps it alive while
//            scripts may reach it (managers, singletons, scene objects).
// Engine objects additionally read as destroyed once Object::Destroy took effect
// or the engine freed them.
struct Box {
  static constexpr std::uint64_t kMagic = 0x56445842'6f784c41ull;
  std::uint64_t magic = kMagic;
  void* ptr = nullptr;
  const TypeInfo* type = nullptr;
  std::shared_ptr<void> owner;
  engine::Object* object = nullptr;
  std::weak_ptr<engine::Object> weak;
  bool weakTracked = false;

  bool Alive() const {
    if (!ptr) return false;
    if (!object) return true;
    if (weakTracked && weak.expired()) return false;
    return !object->IsDestroyed();
  }
};

// Non-null when the value at idx is one of our boxes.
Box* ToBox(lua_State* L, int idx);

// Pushes a host object. `identity` keys the one-userdata-per-object table (null:
// no identity, used for fresh value copies).
void PushObject(lua_State* L, void* ptr, const TypeInfo& staticType, const std::type_info* dynamicType,
                const void* identity, std::shared_ptr<void> owner, engine::Object* object);

// The object at idx as `want` (walking declared bases). Returns null for nil and,
// when `nullIfDestroyed`, for a destroyed engine object; throws ArgError otherwise.
void* ToObject(lua_State* L, int idx, const TypeInfo& want, bool allowNil, bool nullIfDestroyed);
bool IsObject(lua_State* L, int idx, const TypeInfo& want);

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

// Protected call of the function below `nargs` arguments on top of the stack; on
// error throws LuaError with message and traceback (the stack is left as before
// the function was pushed). This is the one place host->Lua calls go through.
void PCall(lua_State* L, int nargs, int nresults);
// The same with the message handler already pushed at `handler` (PushHandler),
// for the handle calls; on error the caller restores the stack.
int PushHandler(lua_State* L);
void PCallAt(lua_State* L, int nargs, int nresults, int handler);

std::string TypeNameAt(lua_State* L, int idx);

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
