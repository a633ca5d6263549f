/*
 * Anchors Lua values in the registry for host handles. MakeRef records each slot with the state's
 * core, copied handles share the slot, and the last one to go queues its reference instead of
 * freeing it. Without a core a handle reads as empty, so valid() is tested before the state is
 * used.
 */
#include "lua/ref.h"

#include "lua/error.h"
#include "lua/protected_call.h"
#include "lua/state_core.h"

namespace lua {
namespace detail {

RefSlot::~RefSlot() {
  if (core && ref != LUA_NOREF && ref != LUA_REFNIL) core->pendingUnref.push_back(ref);
}

std::shared_ptr<RefSlot> MakeRef(lua_State* L, int idx) {
  if (lua_isnoneornil(L, idx)) return nullptr;
  Core* core = CoreOf(L);
  if (!core) throw Error("not a state of this runtime");
  // luaL_ref pops what it stores, so a copy keeps the caller's stack unchanged.
  lua_pushvalue(L, idx);
  auto slot = std::make_shared<RefSlot>();
  slot->ref = luaL_ref(L, LUA_REGISTRYINDEX);
  slot->core = core;
  // L may be a coroutine that is collected before the handle, so the main state is kept.
  slot->L = core->L;
  slot->handlerRef = core->handlerRef;
  // Prunes only when the push would reallocate: 64 slots at capacity 64 prune, at capacity 128
  // they do not.
  if (core->slots.size() >= 64 && core->slots.size() == core->slots.capacity()) PruneSlots(core);
  core->slots.push_back(slot);
  return slot;
}

}  // namespace detail

Ref::Ref(lua_State* L, int idx) : slot_(detail::MakeRef(L, idx)) {}
Function::Function(lua_State* L, int idx) : Ref(L, idx) {}
Table::Table(lua_State* L, int idx) : Ref(L, idx) {}

void Ref::Push(lua_State* L) const {
  if (valid()) lua_rawgeti(L, LUA_REGISTRYINDEX, slot_->ref);
  else lua_pushnil(L);
}

int Ref::type() const {
  if (!valid()) return LUA_TNIL;
  lua_State* L = state();
  Push(L);
  int t = lua_type(L, -1);
  lua_pop(L, 1);
  return t;
}

bool Ref::operator==(const Ref& o) const {
  if (!valid() || !o.valid()) return valid() == o.valid();
  if (slot_ == o.slot_) return true;
  lua_State* L = state();
  Push(L);
  o.Push(L);
  // Raw comparison, so no __eq metamethod runs.
  bool eq = lua_rawequal(L, -1, -2) != 0;
  lua_pop(L, 2);
  return eq;
}

bool Table::HasFunction(std::string_view name) const {
  if (!valid()) return false;
  lua_State* L = state();
  detail::TopGuard guard(L);
  Push(L);
  lua_pushlstring(L, name.data(), name.size());
  lua_gettable(L, -2);
  return lua_isfunction(L, -1);
}

void Table::SetMetatable(const Table& mt) const {
  if (!valid()) return;
  lua_State* L = state();
  detail::TopGuard guard(L);
  Push(L);
  // An empty mt pushes nil, which removes the metatable.
  mt.Push(L);
  lua_setmetatable(L, -2);
}

int Table::Length() const {
  if (!valid()) return 0;
  lua_State* L = state();
  detail::TopGuard guard(L);
  Push(L);
  return static_cast<int>(lua_objlen(L, -1));
}

}  // namespace lua
