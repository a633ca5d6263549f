// Per-state bookkeeping behind State (internal to the runtime).
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "lua/state.h"

namespace lua::detail {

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

Core* CoreOf(lua_State* L);

}  // namespace lua::detail
