// Per-state bookkeeping behind State (internal to the runtime): the handles the
// host holds, what waits for the next tick, the module loaders and the scratch
// slot of the error guard.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "lua/state.h"

namespace lua::detail {

struct RefSlot;

struct Core {
  lua_State* L = nullptr;
  State* owner = nullptr;
  std::vector<std::weak_ptr<RefSlot>> slots;      // every live host handle
  std::vector<int> pendingUnref;                  // handles the host dropped
  std::vector<std::shared_ptr<void>> pendingRelease;  // objects Lua collected
  std::vector<State::Loader> loaders;
  std::string errorMessage;  // the exception being turned into a Lua error
  int errorArg = 0;
  int handlerRef = LUA_NOREF;  // the message handler of protected calls
};

// The bookkeeping of the state L belongs to; null for a foreign state.
Core* CoreOf(lua_State* L);
// Links a new state to its bookkeeping (CoreOf finds it afterwards).
void AttachCore(lua_State* L, Core* core);

// Drops the expired entries of the handle list.
void PruneSlots(Core* core);

}  // namespace lua::detail
