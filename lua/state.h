// The script environment: one LuaJIT state with the standard libraries and every
// registered binding opened. The host creates it, runs chunks in it, ticks it
// and destroys it; all calls into Lua go through its protected-call path.
//
// Ownership at the boundary (see docs/scripting.md):
//   - objects constructed by scripts, value copies and std::shared_ptr results are
//     shared with Lua and released by Tick() after Lua collected their userdata;
//   - raw pointers and references are borrowed: the host keeps the object alive
//     while scripts can reach it (managers, singletons, scene objects);
//   - engine objects read as nil when pushed after Destroy, and using one that a
//     script still holds raises "attempt to use a destroyed <type>".
#pragma once
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "lua/function.h"
#include "lua/global_path.h"
#include "lua/protected_call.h"
#include "lua/stack.h"

namespace lua {

namespace detail {
struct Core;
}  // namespace detail

class State {
 public:
  // A module loader: module name as written in `require` (dots kept) -> chunk
  // text, or nullopt to let the next searcher try. It may rewrite the name used
  // as the chunk name.
  using Loader = std::function<std::optional<std::string>(std::string& moduleName)>;
  using Opener = std::function<void(State&)>;

  // Creates the state, opens the standard libraries and runs every opener.
  explicit State(bool runOpeners = true);
  ~State();
  State(const State&) = delete;
  State& operator=(const State&) = delete;

  lua_State* L() const { return L_; }
  operator lua_State*() const { return L_; }  // NOLINT: registration takes either
  bool IsOpen() const { return L_ != nullptr; }

  // Runs a text chunk; `env` (optional) becomes its environment table. Lua errors
  // (syntax included) throw LuaError.
  void DoString(std::string_view code, std::string_view chunkName = "chunk", const Table* env = nullptr);
  // Evaluates "return <expr>" and converts the first result.
  template <class R>
  R Eval(std::string_view expr);

  // Adds a module loader consulted by `require` before Lua's own searchers.
  void AddLoader(Loader loader);

  Table Globals() const;
  Table NewTable() const;
  template <class T>
  T GetGlobal(std::string_view dottedName) const {
    detail::TopGuard guard(L_);
    PushPath(L_, dottedName);
    return Stack<std::remove_cvref_t<T>>::Get(L_, -1);
  }
  template <class T>
  void SetGlobal(std::string_view dottedName, T&& value) {
    detail::TopGuard guard(L_);
    lua::Push(L_, std::forward<T>(value));
    SetPath(L_, dottedName);
  }

  // Periodic housekeeping: releases registry references of host handles that
  // went away, and host objects whose Lua userdata was collected; then runs an
  // incremental collection step.
  void Tick();

  // The one destroy step: clears every host callback and handle bound to a
  // script value (calling one afterwards does nothing), then closes the state
  // and releases what Lua owned. Idempotent; the destructor calls it.
  void Destroy();

  // Diagnostics (tests, the debug overlay).
  size_t LiveHandles() const;        // host handles still referencing script values
  size_t PendingReleases() const;    // objects and references waiting for Tick()

  // The State that owns L (null for a foreign state).
  static State* From(lua_State* L);

  // Process-wide list of binding openers (one per layer: RegisterEngine,
  // RegisterFoundation, ...) run by every new State in the order added. Adding a
  // name again replaces its opener.
  static void AddOpener(std::string name, Opener opener);
  static void RemoveOpener(const std::string& name);

 private:
  lua_State* L_ = nullptr;
  detail::Core* core_ = nullptr;
};

template <class R>
R State::Eval(std::string_view expr) {
  detail::TopGuard guard(L_);
  std::string code = "return ";
  code.append(expr);
  if (luaL_loadbuffer(L_, code.data(), code.size(), "eval") != 0) {
    std::string msg = lua_tostring(L_, -1) ? lua_tostring(L_, -1) : "syntax error";
    throw LuaError(msg, "");
  }
  detail::PCall(L_, 0, 1);
  return Stack<std::remove_cvref_t<R>>::Get(L_, -1);
}

}  // namespace lua
