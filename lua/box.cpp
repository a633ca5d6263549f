// Host objects in Lua: boxes, the one-identity table, type checks and casts.
#include "lua/box.h"

#include <new>
#include <vector>

#include "lua/error.h"
#include "lua/stack.h"
#include "lua/state_core.h"

namespace lua {

// Nil and plain Lua values also give false, so false alone does not mean the value is a usable
// object.
bool IsReleasedObject(lua_State* L, int idx) {
  detail::Box* box = detail::ToBox(L, idx);
  return box && !box->Alive();
}

bool IsHostObject(lua_State* L, int idx) { return detail::ToBox(L, idx) != nullptr; }

engine::Object* EngineObjectAt(lua_State* L, int idx) {
  detail::Box* box = detail::ToBox(L, idx);
  return box && box->Alive() ? box->object : nullptr;
}

}  // namespace lua

namespace lua::detail {

namespace {
// Only the address counts: it is a registry key nothing else can share. Each state has its own
// table under it.
char kIdentityKey;

// Leaves the metatable on the stack when it returns true, and the stack unchanged when false. The
// key is the address of the TypeInfo, so a record must not move once bound.
bool PushMetatable(lua_State* L, const TypeInfo* type) {
  lua_pushlightuserdata(L, const_cast<TypeInfo*>(type));
  lua_rawget(L, LUA_REGISTRYINDEX);
  if (lua_istable(L, -1)) return true;
  lua_pop(L, 1);
  return false;
}

bool IsRegistered(lua_State* L, const TypeInfo* type) {
  if (!PushMetatable(L, type)) return false;
  lua_pop(L, 1);
  return true;
}

// The identity table: host object address -> its userdata, weak values so it
// never keeps a userdata alive.
void PushIdentityTable(lua_State* L) {
  lua_pushlightuserdata(L, &kIdentityKey);
  lua_rawget(L, LUA_REGISTRYINDEX);
  if (lua_istable(L, -1)) return;
  lua_pop(L, 1);
  lua_newtable(L);
  lua_createtable(L, 0, 1);
  lua_pushliteral(L, "v");
  lua_setfield(L, -2, "__mode");
  lua_setmetatable(L, -2);
  lua_pushlightuserdata(L, &kIdentityKey);
  lua_pushvalue(L, -2);
  lua_rawset(L, LUA_REGISTRYINDEX);
}

// From a pointer typed as `type` to the most derived bound type of a polymorphic
// object whose dynamic type is `dyn`.
const TypeInfo* Specialise(lua_State* L, const TypeInfo* type, const std::type_info& dyn, void*& p) {
  TypeInfo* d = FindDynamicType(dyn);
  if (!d || d == type) return type;
  // Say C derives from B and B from the static type A. The path holds C, B and is walked
  // backwards, B then C, adjusting the pointer at each step because a base may lie at another
  // offset.
  std::vector<const TypeInfo*> path;  // d, d.parent, ... down to just below `type`
  for (const TypeInfo* t = d; t && t != type; t = t->parent) path.push_back(t);
  // The walk up never met the static type, so no declared chain links the two and the static type
  // stays.
  if (path.empty() || path.back()->parent != type) return type;
  const TypeInfo* best = type;
  void* bestPtr = p;
  void* cur = p;
  for (auto it = path.rbegin(); it != path.rend(); ++it) {
    if (!(*it)->fromParent) break;
    cur = (*it)->fromParent(cur);
    if (!cur) break;
    // A type not bound in this state is passed over, but the pointer still moves on through it. If
    // C is unbound, the result is B with B's pointer.
    if (IsRegistered(L, *it)) {
      best = *it;
      bestPtr = cur;
    }
  }
  p = bestPtr;
  return best;
}
}  // namespace

Box* ToBox(lua_State* L, int idx) {
  if (lua_type(L, idx) != LUA_TUSERDATA) return nullptr;
  // The size is compared before the magic is read, since another library's userdata may be smaller
  // than a Box.
  if (lua_objlen(L, idx) != sizeof(Box)) return nullptr;
  auto* box = static_cast<Box*>(lua_touserdata(L, idx));
  return box->magic == Box::kMagic ? box : nullptr;
}

std::string TypeNameAt(lua_State* L, int idx) {
  if (Box* b = ToBox(L, idx)) return b->type->name;
  if (lua_type(L, idx) == LUA_TNONE) return "no value";
  return luaL_typename(L, idx);
}

void PushObject(lua_State* L, void* ptr, const TypeInfo& staticType, const std::type_info* dynamicType,
                const void* identity, std::shared_ptr<void> owner, engine::Object* object) {
  const TypeInfo* type = &staticType;
  void* p = ptr;
  if (dynamicType) type = Specialise(L, type, *dynamicType, p);
  if (!PushMetatable(L, type)) throw Error("type " + type->name + " is not bound in this state");
  // The metatable's slot later receives the result, so whichever way this returns, the stack grows
  // by exactly one value.
  int mt = lua_gettop(L);

  int ids = 0;
  if (identity) {
    PushIdentityTable(L);
    ids = lua_gettop(L);
    lua_pushlightuserdata(L, const_cast<void*>(identity));
    lua_rawget(L, ids);
    if (Box* b = ToBox(L, -1)) {
      // Reuse unless the address now belongs to another object (the old one was
      // freed and its box is stale).
      if (b->ptr == p && b->type == type && b->object == object && b->Alive()) {
        // An object first pushed as borrowed and now handed over with an owner becomes shared by
        // the box scripts already hold.
        if (!b->owner && owner) b->owner = std::move(owner);
        lua_replace(L, mt);
        lua_settop(L, mt);
        return;
      }
    }
    lua_pop(L, 1);
  }

  static_assert(alignof(Box) <= kUserdataAlign, "LuaJIT userdata memory is only 8-byte aligned");
  // The metatable with its finaliser is attached only after the Box is constructed and filled, so
  // the collector cannot run BoxGc on raw memory.
  auto* box = new (lua_newuserdata(L, sizeof(Box))) Box;
  box->ptr = p;
  box->type = type;
  box->owner = std::move(owner);
  box->object = object;
  if (object) {
    box->weak = object->weak_from_this();
    // An object not held by a shared_ptr gives a weak pointer that is expired from the start.
    // Tracking it would make a live object read as dead, so only its destroyed flag is asked.
    box->weakTracked = !box->weak.expired();
  }
  lua_pushvalue(L, mt);
  lua_setmetatable(L, -2);
  if (ids) {
    lua_pushlightuserdata(L, const_cast<void*>(identity));
    lua_pushvalue(L, -2);
    lua_rawset(L, ids);
  }
  lua_replace(L, mt);
  lua_settop(L, mt);
}

void* ToObject(lua_State* L, int idx, const TypeInfo& want, bool allowNil, bool nullIfDestroyed) {
  if (lua_isnoneornil(L, idx)) {
    if (allowNil) return nullptr;
    ThrowTypeError(L, idx, want.name.c_str());
  }
  Box* box = ToBox(L, idx);
  if (!box) ThrowTypeError(L, idx, want.name.c_str());
  if (!box->Alive()) {
    if (nullIfDestroyed) return nullptr;
    throw Error("attempt to use a destroyed " + box->type->name);
  }
  void* p = box->ptr;
  const TypeInfo* t = box->type;
  // Types are matched by record address, not by name. Each step converts the pointer to the
  // parent's; a missing conversion leaves null, which ends as a type error.
  while (t && t != &want) {
    p = t->toParent ? t->toParent(p) : nullptr;
    t = t->parent;
  }
  if (!t || !p) ThrowTypeError(L, idx, want.name.c_str());
  return p;
}

// Looks at the type alone: a destroyed object still matches, while nil does not.
bool IsObject(lua_State* L, int idx, const TypeInfo& want) {
  Box* box = ToBox(L, idx);
  if (!box) return false;
  for (const TypeInfo* t = box->type; t; t = t->parent)
    if (t == &want) return true;
  return false;
}

// Upvalue 1: the Core. Lua-owned objects are released by the next tick, not
// inside the collector, so no host destructor runs in the middle of a script.
int BoxGc(lua_State* L) {
  Box* b = ToBox(L, 1);
  if (!b) return 0;
  auto* core = static_cast<Core*>(lua_touserdata(L, lua_upvalueindex(1)));
  if (b->owner && core) {
    try {
      core->pendingRelease.push_back(std::move(b->owner));
    } catch (const std::bad_alloc&) {
    }
  }
  // Lua frees the memory itself, so only the destructor is run.
  b->~Box();
  return 0;
}

int BoxToString(lua_State* L) {
  Box* b = ToBox(L, 1);
  if (!b || !b->Alive()) {
    lua_pushliteral(L, "null");
    return 1;
  }
  lua_pushfstring(L, "%s: %p", b->type->name.c_str(), b->ptr);
  return 1;
}

int BoxEq(lua_State* L) {
  Box* a = ToBox(L, 1);
  Box* b = ToBox(L, 2);
  // The type is compared as well because a struct and its first member can share an address while
  // being different objects.
  lua_pushboolean(L, a && b && a->ptr == b->ptr && a->type == b->type);
  return 1;
}

}  // namespace lua::detail
