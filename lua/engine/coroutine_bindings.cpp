// Script coroutines as the engine's frame-stepped tasks:
//   component:StartCoroutine(function()
//     coroutine.yield()                              -- next frame
//     coroutine.yield(0.5)                           -- 0.5 s of scaled time
//     coroutine.yield(Engine.WaitForEndOfFrame())
//     coroutine.yield(Engine.Resources.LoadAsync("x")) -- until the operation is done
//     coroutine.yield(function() return ready end)   -- until it returns true
//   end)
// The task keeps the Lua thread referenced; once the script environment is
// destroyed the task ends at its next resume.
#include <string>

#include "engine/core/async_operation.h"
#include "engine/core/component.h"
#include "engine/core/coroutine.h"
#include "lua/engine/engine_lua.h"
#include "lua/lua.h"

namespace lua {

namespace {

using engine::WaitCondition;

// What the Engine.WaitFor... functions return to scripts. seconds is a duration, not a deadline:
// WaitFor adds the clock when the value is yielded, so a script can keep one instruction and yield
// it again and again, each time for the full wait.
struct YieldInstruction {
  WaitCondition::Kind kind = WaitCondition::kNextFrame;
  float seconds = 0;
  engine::AsyncOperationPtr operation;
};

// The wait a yielded value asks for (the values are on top of `co`).
WaitCondition WaitFor(lua_State* co) {
  WaitCondition c;
  int top = lua_gettop(co);
  // A bare coroutine.yield() leaves the stack empty and keeps the default condition, as does a
  // nil. When several values are yielded, only the last one is looked at.
  if (top == 0 || lua_isnil(co, top)) return c;
  if (lua_type(co, top) == LUA_TNUMBER) {
    c.kind = WaitCondition::kScaledSeconds;
    // The condition holds a point in time: yielding 0.5 at scaled time 10 gives until = 10.5.
    c.until = engine::detail::ScaledTimeNow() + lua_tonumber(co, top);
  } else if (lua_isfunction(co, top)) {
    // The Function object holds the script function by itself, because RunScript clears the stack
    // of co before the wait begins. If it is no longer valid the predicate answers true, so the
    // task wakes up and RunScript can check the state.
    Function f(co, top);
    c.kind = WaitCondition::kUntil;
    c.predicate = [f] { return !f.valid() || f.Call<bool>(); };
  } else if (Stack<engine::AsyncOperation*>::Is(co, top)) {
    c.kind = WaitCondition::kAsync;
    c.operation = Stack<std::shared_ptr<engine::AsyncOperation>>::Get(co, top);
  } else if (Stack<YieldInstruction*>::Is(co, top)) {
    const YieldInstruction& y = Stack<YieldInstruction>::Get(co, top);
    c.kind = y.kind;
    // Only the two timed kinds need a deadline. The operation is copied for every kind and is set
    // only by WaitUntilDone.
    if (y.kind == WaitCondition::kScaledSeconds) c.until = engine::detail::ScaledTimeNow() + y.seconds;
    if (y.kind == WaitCondition::kRealtimeSeconds) c.until = engine::detail::RealtimeNow() + y.seconds;
    c.operation = y.operation;
  } else {
    throw Error(std::string("a script coroutine yielded a ") + luaL_typename(co, top) +
                " (expected nothing, seconds, a wait, an operation or a function)");
  }
  return c;
}

// Each pass resumes the script until its next yield, turns the yielded value into a WaitCondition
// and suspends on it. The Ref is taken by value so that it lives in the task's frame and keeps the
// Lua thread from being collected between frames.
engine::Task RunScript(Ref thread) {
  for (;;) {
    lua_State* L = thread.state();
    if (!L) co_return;  // the environment is gone
    thread.Push(L);
    lua_State* co = lua_tothread(L, -1);
    // Popping the thread is harmless, since the Ref still holds it and co stays valid.
    lua_pop(L, 1);
    int status = lua_resume(co, 0);
    if (status == 0) co_return;
    if (status != LUA_YIELD) {
      // The message is copied before the stack is cleared below. An error value that is not a
      // string, such as a table, has no text and gets the default message.
      std::string msg = lua_tostring(co, -1) ? lua_tostring(co, -1) : "error in a script coroutine";
      // A failed lua_resume does not unwind the stack of co, so the traceback can still be read
      // from it; this must happen before lua_settop.
      luaL_traceback(L, co, nullptr, 0);
      std::string tb = lua_tostring(L, -1) ? lua_tostring(L, -1) : "";
      lua_pop(L, 1);
      lua_settop(co, 0);
      throw LuaError(msg + "\n" + tb, tb);
    }
    WaitCondition cond = WaitFor(co);
    // The yielded values must go before the next lua_resume, which expects only the results of
    // yield on the stack, here none. cond already holds what it needs.
    lua_settop(co, 0);
    engine::detail::WaitAwaiter awaiter{std::move(cond)};  // named first: see coroutine.h
    co_await awaiter;
  }
}

int StartCoroutineImpl(lua_State* L) {
  engine::Component& c = Stack<engine::Component>::Get(L, 1);
  if (!lua_isfunction(L, 2)) ThrowTypeError(L, 2, "function");
  // The stack of L goes from (c, f) to (c, f, co); a copy of f is pushed and moved to co, then co
  // is popped. The Ref must be taken before that pop, or nothing would hold the new thread.
  lua_State* co = lua_newthread(L);
  Ref thread(L, -1);
  lua_pushvalue(L, 2);
  lua_xmove(L, co, 1);
  lua_pop(L, 1);
  engine::Coroutine handle = c.StartCoroutine(RunScript(std::move(thread)));
  lua::Push(L, std::move(handle));
  return 1;
}

YieldInstruction Wait(WaitCondition::Kind k, float s = 0) {
  YieldInstruction y;
  y.kind = k;
  y.seconds = s;
  return y;
}

}  // namespace

// YieldInstruction is declared first because fn below extends it for each wait function.
void RegisterEngineCoroutines(State& s) {
  Class<YieldInstruction>(s, "Engine.YieldInstruction");
  Class<engine::Coroutine>(s, "Engine.Coroutine").Method("IsRunning", &engine::Coroutine::IsRunning);
  Class<engine::Component>::Extend(s)
      .RawMethod<&StartCoroutineImpl>("StartCoroutine")
      .Method("StopCoroutine", [](engine::Component& c, const engine::Coroutine& h) { c.StopCoroutine(h); });

  // Binds a function as a static of YieldInstruction, then stores the same value directly under
  // Engine. WaitForSeconds is thus reachable as Engine.YieldInstruction.WaitForSeconds and as
  // Engine.WaitForSeconds.
  auto fn = [&s](const char* name, auto f) {
    Class<YieldInstruction>::Extend(s).StaticFunction(name, f);
    lua_State* L = s;
    PushPath(L, std::string("Engine.YieldInstruction.") + name);
    SetPath(L, std::string("Engine.") + name);
  };
  fn("WaitForSeconds", [](float sec) { return Wait(WaitCondition::kScaledSeconds, sec); });
  fn("WaitForSecondsRealtime", [](float sec) { return Wait(WaitCondition::kRealtimeSeconds, sec); });
  fn("WaitForEndOfFrame", [] { return Wait(WaitCondition::kEndOfFrame); });
  fn("WaitForFixedUpdate", [] { return Wait(WaitCondition::kFixedUpdate); });
  fn("WaitUntilDone", [](std::shared_ptr<engine::AsyncOperation> op) {
    YieldInstruction y = Wait(WaitCondition::kAsync);
    y.operation = std::move(op);
    return y;
  });
}

}  // namespace lua
