/*
 * Creates, runs and closes a Lua state together with its Core, which holds the loaders, the handle
 * slots and the queues of things to release. The constructor attaches the Core before running the
 * openers, so bindings can find it from a bare lua_State. Text enters through DoString, or through
 * require, which reaches host loaders by way of SearcherImpl. Dropped references and collected
 * objects wait in the Core until Tick or Destroy deals with them.
 */
#include "lua/state.h"

#include <algorithm>
#include <utility>

#include "lua/guard.h"
#include "lua/ref.h"
#include "lua/state_core.h"

namespace lua {
namespace detail {

namespace {
std::vector<std::pair<std::string, State::Opener>>& Openers() {
  static std::vector<std::pair<std::string, State::Opener>> list;
  return list;
}

// Scripts are text; precompiled bytecode is not verified by LuaJIT and can
// corrupt memory, so it is never accepted from a package or a message.
bool IsBinaryChunk(std::string_view code) { return !code.empty() && code[0] == '\x1b'; }

// Runs as an entry of package.loaders, with the Core and the loader's index as upvalues. A
// returned string is added to require's not-found message and the search goes on, while a thrown
// error ends it. For require "a.b" with the name left unchanged, the label is "@a.b.lua"; the @
// marks it as a file name.
int SearcherImpl(lua_State* L) {
  auto* core = static_cast<Core*>(lua_touserdata(L, lua_upvalueindex(1)));
  auto index = static_cast<size_t>(lua_tointeger(L, lua_upvalueindex(2)));
  std::string name = Stack<std::string>::Get(L, 1);
  if (index >= core->loaders.size() || !core->loaders[index]) return 0;
  std::string chunkName = name;
  std::optional<std::string> text = core->loaders[index](chunkName);
  if (!text) {
    lua_pushfstring(L, "\n\tno host file '%s.lua'", name.c_str());
    return 1;
  }
  if (IsBinaryChunk(*text)) throw Error("error loading module '" + name + "': binary chunks are not accepted");
  std::string label = "@" + chunkName + ".lua";
  if (luaL_loadbuffer(L, text->data(), text->size(), label.c_str()) != 0) {
    std::string msg = lua_tostring(L, -1) ? lua_tostring(L, -1) : "?";
    throw Error("error loading module '" + name + "' from host file '" + chunkName + ".lua':\n\t" + msg);
  }
  return 1;
}
}  // namespace
}  // namespace detail

// ---- the state ---------------------------------------------------------------------
State::State(bool runOpeners) {
  L_ = luaL_newstate();
  if (!L_) throw Error("cannot create a Lua state (out of memory)");
  luaL_openlibs(L_);
  core_ = new detail::Core;
  core_->L = L_;
  core_->owner = this;
  detail::AttachCore(L_, core_);
  detail::PushHandler(L_);
  core_->handlerRef = luaL_ref(L_, LUA_REGISTRYINDEX);
  if (runOpeners) {
    try {
      for (auto& [name, opener] : detail::Openers()) opener(*this);
    } catch (...) {
      // The destructor does not run when a constructor throws, so the state and the Core are freed
      // here.
      Destroy();
      throw;
    }
  }
}

State::~State() { Destroy(); }

State* State::From(lua_State* L) {
  detail::Core* core = L ? detail::CoreOf(L) : nullptr;
  return core ? core->owner : nullptr;
}

void State::AddOpener(std::string name, Opener opener) {
  auto& list = detail::Openers();
  for (auto& entry : list) {
    if (entry.first == name) {
      // Replacing in place keeps the opener's original position in the run order.
      entry.second = std::move(opener);
      return;
    }
  }
  list.emplace_back(std::move(name), std::move(opener));
}

void State::RemoveOpener(const std::string& name) {
  auto& list = detail::Openers();
  list.erase(std::remove_if(list.begin(), list.end(), [&](auto& e) { return e.first == name; }), list.end());
}

void State::DoString(std::string_view code, std::string_view chunkName, const Table* env) {
  if (!L_) throw Error("the script environment is closed");
  detail::TopGuard guard(L_);
  if (detail::IsBinaryChunk(code)) throw LuaError("binary chunks are not accepted", "");
  std::string name(chunkName);
  if (luaL_loadbuffer(L_, code.data(), code.size(), name.c_str()) != 0) {
    std::string msg = lua_tostring(L_, -1) ? lua_tostring(L_, -1) : "syntax error";
    throw LuaError(std::move(msg), "");
  }
  if (env && env->valid()) {
    env->Push(L_);
    lua_setfenv(L_, -2);
  }
  detail::PCall(L_, 0, 0);
}

void State::AddLoader(Loader loader) {
  if (!L_) return;
  detail::TopGuard guard(L_);
  core_->loaders.push_back(std::move(loader));
  lua_getglobal(L_, "package");
  lua_getfield(L_, -1, "loaders");
  int loaders = lua_gettop(L_);
  // Host loaders go before Lua's own searchers, in the order they were added.
  int hostCount = static_cast<int>(core_->loaders.size()) - 1;
  // The new loader is already in the list, hence the minus one above. With one earlier loader pos
  // is 2: entries 2 to n move up by one and slot 2 is filled.
  int pos = 1 + hostCount;
  int n = static_cast<int>(lua_objlen(L_, loaders));
  // Copies from the top down, so no entry is overwritten before it has moved.
  for (int k = n; k >= pos; --k) {
    lua_rawgeti(L_, loaders, k);
    lua_rawseti(L_, loaders, k + 1);
  }
  lua_pushlightuserdata(L_, core_);
  // An index stays valid when a later push_back reallocates the vector; a pointer to the element
  // would not.
  lua_pushinteger(L_, static_cast<lua_Integer>(core_->loaders.size() - 1));
  lua_pushcclosure(L_, &detail::Guard<&detail::SearcherImpl>, 2);
  lua_rawseti(L_, loaders, pos);
}

Table State::Globals() const {
  if (!L_) return {};
  lua_pushvalue(L_, LUA_GLOBALSINDEX);
  Table t(L_, -1);
  lua_pop(L_, 1);
  return t;
}

Table State::NewTable() const {
  if (!L_) return {};
  lua_newtable(L_);
  Table t(L_, -1);
  lua_pop(L_, 1);
  return t;
}

void State::Tick() {
  if (!L_) return;
  // Runs first, so objects that finalisers queue during this step are released in the same tick.
  lua_gc(L_, LUA_GCSTEP, 0);
  for (int ref : core_->pendingUnref) luaL_unref(L_, LUA_REGISTRYINDEX, ref);
  core_->pendingUnref.clear();
  detail::PruneSlots(core_);
  // Destructors of released objects may drop further handles; those go to the
  // next tick.
  auto released = std::move(core_->pendingRelease);
  core_->pendingRelease.clear();
  released.clear();
}

void State::Destroy() {
  if (!L_) return;
  for (auto& w : core_->slots) {
    if (auto s = w.lock()) {
      s->core = nullptr;
      s->L = nullptr;
      s->ref = LUA_NOREF;
    }
  }
  core_->slots.clear();
  core_->pendingUnref.clear();
  lua_State* L = L_;
  // Cleared before lua_close, so a finaliser that calls back into this State finds it closed. The
  // Core must outlive the close, because finalisers still queue objects in it.
  L_ = nullptr;
  lua_close(L);  // finalisers move what Lua owned into pendingRelease
  core_->L = nullptr;
  auto released = std::move(core_->pendingRelease);
  core_->pendingRelease.clear();
  released.clear();
  delete core_;
  core_ = nullptr;
}

size_t State::LiveHandles() const {
  if (!core_) return 0;
  size_t n = 0;
  for (auto& w : core_->slots)
    if (!w.expired()) ++n;
  return n;
}

size_t State::PendingReleases() const {
  return core_ ? core_->pendingUnref.size() + core_->pendingRelease.size() : 0;
}

}  // namespace lua
