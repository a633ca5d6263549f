// Boxes of host objects: the userdata that carries a host object into Lua, the
// one-userdata-per-object identity table, type checks and casts along declared
// bases.
#pragma once
#include <lua.hpp>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <typeinfo>

#include "engine/core/object.h"
#include "lua/type_info.h"

namespace lua {

// Null checks for bindings that take any value: whether the value at idx is a
// host object that can no longer be used (a destroyed engine object, or one the
// engine already freed).
bool IsReleasedObject(lua_State* L, int idx);
// Whether the value at idx is a host object (alive or not).
bool IsHostObject(lua_State* L, int idx);
// The engine object the value at idx carries; null for nil, for values that are
// no engine object and for a destroyed one.
engine::Object* EngineObjectAt(lua_State* L, int idx);

namespace detail {

// LuaJIT aligns userdata memory to 8 bytes only.
inline constexpr std::size_t kUserdataAlign = 8;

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

// The script name of the value's type: the bound name for a box, else Lua's.
std::string TypeNameAt(lua_State* L, int idx);

// Metamethods of every instance metatable. BoxGc takes the state's bookkeeping
// as upvalue 1: Lua-owned objects are released by the next tick, not inside the
// collector.
int BoxGc(lua_State* L);
int BoxToString(lua_State* L);
int BoxEq(lua_State* L);

}  // namespace detail
}  // namespace lua
