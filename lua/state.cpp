#include "lua/state.h"

#include <algorithm>
#include <utility>

#include "lua/class.h"
#include "lua/core.h"

namespace lua {
namespace detail {

namespace {
char kCoreKey;

std::vector<std::pair<std::string, State::Opener>>& Openers() {
  static std::vector<std::pair<std::string, State::Opener>> list;
  return list;
}

// Message handler of every protected call: keeps the message and the traceback
// apart so the host can show both.
int TracebackHandler(lua_State* L) {
  std::string msg;
  if (const char* s = lua_tostring(L, 1)) {
    msg = s;
  } else if (luaL_callmeta(L, 1, "__tostring") && lua_isstring(L, -1)) {
    msg = lua_tostring(L, -1);
    lua_pop(L, 1);
  } else {
    msg = std::string("(error object is a ") + luaL_typename(L, 1) + " value)";
  }
  lua_createtable(L, 2, 0);
  lua_pushlstring(L, msg.data(), msg.size());
  lua_rawseti(L, -2, 1);
  luaL_traceback(L, L, nullptr, 1);
  lua_rawseti(L, -2, 2);
  return 1;
}

// Scripts are text; precompiled bytecode is not verified by LuaJIT and can
// corrupt memory, so it is never accepted from a package or a message.
bool IsBinaryChunk(std::string_view code) { return !code.empty() && code[0] == '\x1b'; }

void PruneSlots(Core* core) {
  auto& s = core->slots;
  s.erase(std::remove_if(s.begin(), s.end(), [](const std::weak_ptr<RefSlot>& w) { return w.expired(); }), s.end());
}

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

Core* CoreOf(lua_State* L) {
  lua_pushlightuserdata(L, &kCoreKey);
  lua_rawget(L, LUA_REGISTRYINDEX);
  auto* core = static_cast<Core*>(lua_touserdata(L, -1));
  lua_pop(L, 1);
  return core;
}

RefSlot::~RefSlot() {
  if (core && ref != LUA_NOREF && ref != LUA_REFNIL) core->pendingUnref.push_back(ref);
}

std::shared_ptr<RefSlot> MakeRef(lua_State* L, int idx) {
  if (lua_isnoneornil(L, idx)) return nullptr;
  Core* core = CoreOf(L);
  if (!core) throw Error("not a state of this runtime");
  lua_pushvalue(L, idx);
  auto slot = std::make_shared<RefSlot>();
  slot->ref = luaL_ref(L, LUA_REGISTRYINDEX);
  slot->core = core;
  slot->L = core->L;
  slot->handlerRef = core->handlerRef;
  if (core->slots.size() >= 64 && core->slots.size() == core->slots.capacity()) PruneSlots(core);
  core->slots.push_back(slot);
  return slot;
}


namespace {
char kHandlerKey;
}  // namespace

// The handler closure is made once per state and kept in the registry, so a
// protected call allocates nothing of its own.
int PushHandler(lua_State* L) {
  lua_pushlightuserdata(L, &kHandlerKey);
  lua_rawget(L, LUA_REGISTRYINDEX);
  if (!lua_isfunction(L, -1)) {
    lua_pop(L, 1);
    lua_pushcfunction(L, &TracebackHandler);
    lua_pushlightuserdata(L, &kHandlerKey);
    lua_pushvalue(L, -2);
    lua_rawset(L, LUA_REGISTRYINDEX);
  }
  return lua_gettop(L);
}

void PCallAt(lua_State* L, int nargs, int nresults, int handler) {
  if (lua_pcall(L, nargs, nresults, handler) == 0) return;
  std::string msg, tb;
  if (lua_istable(L, -1)) {
    lua_rawgeti(L, -1, 1);
    if (const char* s = lua_tostring(L, -1)) msg = s;
    lua_rawgeti(L, -2, 2);
    if (const char* s = lua_tostring(L, -1)) tb = s;
    lua_pop(L, 2);
  } else if (const char* s = lua_tostring(L, -1)) {
    msg = s;  // memory errors skip the handler
  }
  lua_pop(L, 1);
  throw LuaError(std::move(msg), std::move(tb));
}

void PCall(lua_State* L, int nargs, int nresults) {
  int fn = lua_gettop(L) - nargs;
  PushHandler(L);
  lua_insert(L, fn);
  try {
    PCallAt(L, nargs, nresults, fn);
  } catch (const LuaError&) {
    lua_remove(L, fn);
    throw;
  }
  lua_remove(L, fn);
}

void ThrowNoSuchFunction(std::string_view name) {
  throw LuaError("no such function " + std::string(name), "");
}

namespace {
// Splits "a.b.c"; empty segments are kept so that errors show up as missing keys.
std::vector<std::string_view> Segments(std::string_view path) {
  std::vector<std::string_view> out;
  size_t start = 0;
  while (true) {
    size_t dot = path.find('.', start);
    out.push_back(path.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  return out;
}
}  // namespace

void PushPath(lua_State* L, std::string_view path) {
  lua_pushvalue(L, LUA_GLOBALSINDEX);
  for (std::string_view seg : Segments(path)) {
    if (!lua_istable(L, -1)) {
      lua_pop(L, 1);
      lua_pushnil(L);
      return;
    }
    lua_pushlstring(L, seg.data(), seg.size());
    lua_gettable(L, -2);
    lua_remove(L, -2);
  }
}

void SetPath(lua_State* L, std::string_view path) {
  auto segs = Segments(path);
  int value = lua_gettop(L);
  lua_pushvalue(L, LUA_GLOBALSINDEX);
  for (size_t k = 0; k + 1 < segs.size(); ++k) {
    lua_pushlstring(L, segs[k].data(), segs[k].size());
    lua_rawget(L, -2);
    if (!lua_istable(L, -1)) {
      lua_pop(L, 1);
      lua_newtable(L);
      lua_pushlstring(L, segs[k].data(), segs[k].size());
      lua_pushvalue(L, -2);
      lua_rawset(L, -4);
    }
    lua_remove(L, -2);
  }
  lua_pushlstring(L, segs.back().data(), segs.back().size());
  lua_pushvalue(L, value);
  lua_rawset(L, -3);
  lua_settop(L, value - 1);
}

}  // namespace detail

// ---- handles -----------------------------------------------------------------------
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

// ---- the state ---------------------------------------------------------------------
State::State(bool runOpeners) {
  L_ = luaL_newstate();
  if (!L_) throw Error("cannot create a Lua state (out of memory)");
  luaL_openlibs(L_);
  core_ = new detail::Core;
  core_->L = L_;
  core_->owner = this;
  lua_pushlightuserdata(L_, &detail::kCoreKey);
  lua_pushlightuserdata(L_, core_);
  lua_rawset(L_, LUA_REGISTRYINDEX);
  detail::PushHandler(L_);
  core_->handlerRef = luaL_ref(L_, LUA_REGISTRYINDEX);
  if (runOpeners) {
    try {
      for (auto& [name, opener] : detail::Openers()) opener(*this);
    } catch (...) {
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
  int pos = 1 + hostCount;
  int n = static_cast<int>(lua_objlen(L_, loaders));
  for (int k = n; k >= pos; --k) {
    lua_rawgeti(L_, loaders, k);
    lua_rawseti(L_, loaders, k + 1);
  }
  lua_pushlightuserdata(L_, core_);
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
