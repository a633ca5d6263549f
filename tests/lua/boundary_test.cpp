// Crossing the boundary: errors both ways, callbacks held by the host, script
// tables bound to host interfaces, module loaders, and the destroy step.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "lua/lua.h"

namespace {

// Sends calls, callbacks, tables and errors between C++ and Lua in both directions and checks what
// arrives on the other side. The fixture binds a few C++ types under VDX names into a fresh
// lua::State for each test; scripts call the bound statics, and two of these park a callback in
// static slots that the test calls once DoString has returned. Those slots outlive a single test,
// so SetUp and TearDown both empty them. The last test opens a state of its own, because the
// openers it checks run while a state is constructed.
struct Host {
  static std::function<void(std::string)> stored;
  static lua::Function storedFn;
  static void Fail(const std::string& why) { throw std::runtime_error("host failed: " + why); }
  static void Keep(std::function<void(std::string)> f) { stored = std::move(f); }
  static void KeepFn(lua::Function f) { storedFn = std::move(f); }
  static int CallBack(const lua::Function& f, int x) { return f.Call<int>(x); }
  static std::function<int(int)> Adder(int k) {
    // Captures k by value, so the function stays valid after Adder returns: Adder(5) called with 1
    // gives 6.
    return [k](int x) { return x + k; };
  }
  // An empty std::function, not one that does nothing; the script sees nil.
  static std::function<void()> Nothing() { return {}; }
  static int Apply(const std::function<int(int)>& f, int x) { return f(x); }
};
std::function<void(std::string)> Host::stored;
lua::Function Host::storedFn;

// Host callbacks as results and fields, with bound objects crossing them.
struct Item {
  int id = 0;
};
// Finder hands out pointers into this array, so it needs static storage. The ids start at 10,
// which keeps an index from passing for an id.
Item gItems[3] = {{10}, {11}, {12}};
struct Widget {
  std::function<void()> onClick;
  // Filled from construction on, so a script can call a host callback through a field it never
  // assigned.
  std::function<std::string(const std::string&, int)> format = [](const std::string& s, int n) {
    return s + std::to_string(n);
  };
  std::function<int(const Item&)> score;
  int clicks = 0;
  void Click() {
    // The field is empty until a script assigns it, and again after a script sets it to nil;
    // calling an empty std::function would throw std::bad_function_call.
    if (onClick) onClick();
  }
  static std::function<Item*(int)> Finder() {
    // An index outside 0 to 2 gives a null pointer, which the script reads as nil. The same index
    // gives the same address each time, and the script's rawequal check relies on that.
    return [](int k) -> Item* { return k >= 0 && k < 3 ? &gItems[k] : nullptr; };
  }
  static std::function<void()> Thrower() {
    // The throw happens when the returned function runs, not in Thrower itself, so the script can
    // receive the callback first and then pcall it.
    return [] { throw std::runtime_error("callback failed"); };
  }
  // A host callback around a script function, handed back to the script.
  static std::function<int(int)> Wrap(std::function<int(int)> f) {
    // Copies f into the closure, because the parameter is gone once Wrap returns while the script
    // keeps calling the result.
    return [f](int x) { return f(x); };
  }
};

// A host interface that scripts implement as a table.
class IGreeter {
 public:
  virtual ~IGreeter() = default;
  virtual std::string greet(const std::string& who) = 0;
  virtual void update(float dt) = 0;
};
class GreeterProxy : public IGreeter {
 public:
  // Keeps a reference to the script's table, not a copy of its functions. The methods are looked
  // up by name at each call, so a table without update still binds and fails only when update is
  // called.
  explicit GreeterProxy(lua::Table t) : t_(std::move(t)) {}
  std::string greet(const std::string& who) override { return t_.CallMethod<std::string>("greet", who); }
  void update(float dt) override { t_.CallMethod("update", dt); }

 private:
  lua::Table t_;
};
std::string UseGreeter(std::shared_ptr<IGreeter> g) { return g->greet("host"); }

class BoundaryTest : public ::testing::Test {
 protected:
  // The factory is registered without a lua::State, so once per suite is enough for the new state
  // of every test.
  static void SetUpTestSuite() {
    lua::BindInterface<IGreeter>([](const lua::Table& t) { return std::make_shared<GreeterProxy>(t); });
  }
  void SetUp() override {
    Host::stored = nullptr;
    Host::storedFn = {};
    lua::Class<Host>(state, "VDX.Host")
        .StaticFunction("Fail", &Host::Fail)
        .StaticFunction("Keep", &Host::Keep)
        .StaticFunction("KeepFn", &Host::KeepFn)
        .StaticFunction("CallBack", &Host::CallBack)
        .StaticFunction("Adder", &Host::Adder)
        .StaticFunction("Nothing", &Host::Nothing)
        .StaticFunction("Apply", &Host::Apply)
        .StaticFunction("UseGreeter", &UseGreeter);
    lua::Class<Item>(state, "VDX.Item").Field("id", &Item::id);
    lua::Class<Widget>(state, "VDX.Widget")
        .Constructor<>()
        .Field("onClick", &Widget::onClick)
        .Field("format", &Widget::format)
        .Field("score", &Widget::score)
        .Field("clicks", &Widget::clicks)
        .Method("Click", &Widget::Click)
        .StaticFunction("Finder", &Widget::Finder)
        .StaticFunction("Thrower", &Widget::Thrower)
        .StaticFunction("Wrap", &Widget::Wrap);
  }
  void TearDown() override {
    // Some tests destroy the state themselves, and then there is no Lua stack left to measure.
    if (state.IsOpen()) {
      EXPECT_EQ(lua_gettop(state), 0);  // host-side calls stay balanced
    }
    // The fixture's state is destroyed only after TearDown, so the slots give up their script
    // functions while it still exists.
    Host::stored = nullptr;
    Host::storedFn = {};
  }
  lua::State state;
};

TEST_F(BoundaryTest, HostExceptionBecomesLuaErrorWithItsMessage) {
  state.DoString(R"(
    local ok, err = pcall(VDX.Host.Fail, "disk full")
    caught = err
    -- the script keeps running after catching it
    after = true
  )", "test");
  // Searches instead of comparing, since the error may carry a script position in front of the
  // host's message.
  EXPECT_NE(state.GetGlobal<std::string>("caught").find("host failed: disk full"), std::string::npos);
  EXPECT_TRUE(state.GetGlobal<bool>("after"));
}

TEST_F(BoundaryTest, LuaErrorBecomesHostExceptionWithTraceback) {
  const char* code = R"(
    local function inner() error("boom in script") end
    function outer() inner() end
    outer()
  )";
  try {
    state.DoString(code, "@game/Main.lua");
    FAIL();
  } catch (const lua::LuaError& e) {
    EXPECT_EQ(e.message(), "game/Main.lua:2: boom in script");
    EXPECT_EQ(e.traceback().rfind("stack traceback:", 0), 0u);
    EXPECT_NE(e.traceback().find("in function 'inner'"), std::string::npos) << e.traceback();
    EXPECT_NE(e.traceback().find("in function 'outer'"), std::string::npos) << e.traceback();
  }
  // A host exception crossing Lua and back keeps its message; the stack is balanced.
  int top = lua_gettop(state);
  try {
    state.DoString("VDX.Host.Fail('nested')", "chunk");
    FAIL();
  } catch (const lua::LuaError& e) {
    EXPECT_NE(e.message().find("host failed: nested"), std::string::npos);
    EXPECT_NE(e.traceback().find("Fail"), std::string::npos) << e.traceback();
  }
  EXPECT_EQ(lua_gettop(state), top);
  EXPECT_THROW(state.DoString("this is not lua", "chunk"), lua::LuaError);
  // Lua takes a chunk that starts with the escape byte for precompiled code, not source. Such a
  // chunk has to end in a LuaError as well.
  EXPECT_THROW(state.DoString(std::string("\x1bLJ\x02junk"), "chunk"), lua::LuaError);
}

TEST_F(BoundaryTest, CallbacksRunAndErrorsInThemReachTheHost) {
  state.DoString(R"(
    got = {}
    VDX.Host.Keep(function(s) got[#got + 1] = s end)
    VDX.Host.KeepFn(function(x) if x < 0 then error("negative") end return x * 10 end)
    assert(VDX.Host.CallBack(function(x) return x + 1 end, 41) == 42)
  )", "test");
  // DoString has returned by now, so only the host's reference keeps the script function alive.
  Host::stored("a");
  Host::stored("b");
  EXPECT_EQ(state.GetGlobal<std::vector<std::string>>("got"), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(Host::storedFn.Call<int>(4), 40);
  try {
    // The stored function multiplies by ten, so 4 gave 40, but it raises an error for negative
    // input. That error has to surface here as a C++ exception although no DoString is running.
    Host::storedFn.Call<int>(-1);
    FAIL();
  } catch (const lua::LuaError& e) {
    EXPECT_NE(e.message().find("negative"), std::string::npos);
  }
}

TEST_F(BoundaryTest, HostCallbacksHandedToScriptsAreCallable) {
  state.DoString(R"(
    local add5 = VDX.Host.Adder(5)
    assert(type(add5) == "function" and add5(1) == 6)
    assert(VDX.Host.Apply(add5, 10) == 15)             -- back to the host as a callback
    assert(VDX.Host.Nothing() == nil)
    local ok, err = pcall(add5, "x")
    assert(not ok and err:find("number expected, got string"), err)
  )", "test");
}

// Click and w.onClick() reach the same script function, so the counter goes from 0 to 2, and Click
// after the nil assignment leaves it there. For score, find(2) is the item with id 12, which
// doubles to 24.
TEST_F(BoundaryTest, HostCallbackFieldsAndResultsConvertLikeBoundFunctions) {
  state.DoString(R"(
    local w = VDX.Widget()
    -- a field the host filled: callable, arguments and results converted
    assert(type(w.format) == "function" and w.format("n", 3) == "n3")
    local ok, err = pcall(w.format, "n")
    assert(not ok and err:find("bad argument #2 .*number expected, got no value"), err)
    -- an empty field reads nil; a script function stored in it is the host's callback
    assert(w.onClick == nil)
    w.onClick = function() w.clicks = w.clicks + 1 end
    w:Click()
    w.onClick()
    assert(w.clicks == 2, w.clicks)
    w.onClick = nil
    w:Click()
    assert(w.clicks == 2 and w.onClick == nil)
    -- bound objects through a callback, both ways
    local find = VDX.Widget.Finder()
    assert(find(1).id == 11 and rawequal(find(1), find(1)) and find(7) == nil)
    w.score = function(item) return item.id * 2 end
    assert(w.score(find(2)) == 24)
    -- errors: a host exception inside the callback, a script error inside a
    -- callback around a script function
    ok, err = pcall(VDX.Widget.Thrower())
    assert(not ok and err:find("^test:%d+: callback failed"), err)
    local wrapped = VDX.Widget.Wrap(function(x) if x < 0 then error("negative input") end return x + 1 end)
    assert(wrapped(1) == 2)
    ok, err = pcall(wrapped, -1)
    assert(not ok and err:find("negative input"), err)
  )", "@test");
}

TEST_F(BoundaryTest, HostCallbackPassedBackIsTheHostCallbackItself) {
  bool ran = false;
  std::string got;
  // Opening VDX.Host a second time adds to the class: Keep, bound in SetUp, is still there for the
  // script below. The callback refers to locals of this test, so it must not be called once the
  // body has ended.
  lua::Class<Host>(state, "VDX.Host")
      .StaticFunction("Make", [&]() -> std::function<void(std::string)> {
        return [&](std::string s) {
          ran = true;
          got = std::move(s);
        };
      });
  state.DoString("VDX.Host.Keep(VDX.Host.Make())", "test");
  ASSERT_TRUE(Host::stored);
  state.Destroy();  // nothing of the script is involved, so it still runs
  // A script function kept in the same slot would do nothing after Destroy; this one runs because
  // it was unwrapped to the plain C++ callback on its way back.
  Host::stored("after destroy");
  EXPECT_TRUE(ran);
  EXPECT_EQ(got, "after destroy");
}

TEST_F(BoundaryTest, HostCallbackDroppedByScriptIsReleasedAtTheTick) {
  struct Held {
    explicit Held(bool* r) : released(r) {}  // clang 14 has no parenthesized aggregate init
    bool* released;
    ~Held() { *released = true; }
  };
  bool released = false;
  lua::Class<Host>(state, "VDX.Host").StaticFunction("Holding", [&]() -> std::function<int()> {
    // std::function needs a copyable closure, so the capture is a shared_ptr. The flag turns true
    // only when the last copy of the callback is gone.
    auto held = std::make_shared<Held>(&released);
    return [held] { return 1; };
  });
  // Clearing f matters, since the local would otherwise keep the function reachable through both
  // collections.
  state.DoString("local f = VDX.Host.Holding(); assert(f() == 1); f = nil; collectgarbage(); collectgarbage()",
                 "test");
  EXPECT_FALSE(released);  // collected, but not released inside the collector
  EXPECT_GE(state.PendingReleases(), 1u);
  state.Tick();
  EXPECT_TRUE(released);
}

TEST_F(BoundaryTest, ScriptTableBoundToHostInterface) {
  state.DoString(R"(
    Greeter = { n = 0 }
    function Greeter:greet(who) self.n = self.n + 1 return "hello " .. who end
    assert(VDX.Host.UseGreeter(Greeter) == "hello host")
  )", "test");
  auto g = state.GetGlobal<std::shared_ptr<IGreeter>>("Greeter");
  ASSERT_TRUE(g);
  EXPECT_EQ(g->greet("you"), "hello you");
  // UseGreeter and the call above each went through a proxy of their own, and both counted in the
  // one Greeter table.
  EXPECT_EQ(state.Eval<int>("Greeter.n"), 2);
  try {
    // Greeter defines no update, so the missing name shows up at the call and not at the
    // conversion.
    g->update(0.1f);
    FAIL();
  } catch (const lua::LuaError& e) {
    EXPECT_STREQ(e.what(), "no such function update");
  }
}

TEST_F(BoundaryTest, DestroyClearsEveryCallbackAndLaterCallsAreHarmless) {
  state.DoString(R"(
    VDX.Host.Keep(function(s) end)
    VDX.Host.KeepFn(function(x) return x end)
    Greeter = { greet = function(self, w) return w end, update = function() end }
  )", "test");
  auto g = state.GetGlobal<std::shared_ptr<IGreeter>>("Greeter");
  // The function behind Keep, the one behind KeepFn and the table inside g each hold a reference
  // into the state.
  EXPECT_GE(state.LiveHandles(), 3u);
  state.Destroy();
  EXPECT_FALSE(state.IsOpen());
  EXPECT_FALSE(Host::storedFn.valid());
  // The std::function itself is still non-empty, but the script function behind it is gone, so the
  // call does nothing.
  EXPECT_NO_THROW(Host::stored("after"));
  // With nothing left to call, the result is the type's default: 0 for int here, an empty string
  // for greet below.
  EXPECT_EQ(Host::storedFn.Call<int>(5), 0);
  EXPECT_EQ(g->greet("x"), "");
  EXPECT_NO_THROW(g->update(1.0f));
  state.Destroy();  // idempotent
}

TEST_F(BoundaryTest, TickReleasesReferencesTheHostDropped) {
  state.DoString("VDX.Host.KeepFn(function() end)", "test");
  // Taken while storedFn still holds its function. Dropping that only queues a release; the live
  // count falls by one at the Tick.
  const size_t live = state.LiveHandles();
  Host::storedFn = {};
  EXPECT_EQ(state.PendingReleases(), 1u);
  state.Tick();
  EXPECT_EQ(state.PendingReleases(), 0u);
  EXPECT_EQ(state.LiveHandles(), live - 1);
}

TEST_F(BoundaryTest, HostLoaderComesBeforeLuaSearchersAndKeepsDots) {
  std::vector<std::string> asked;
  // A returned string is the module's source, and nullopt passes the name on to Lua's own
  // searchers.
  state.AddLoader([&](std::string& name) -> std::optional<std::string> {
    asked.push_back(name);
    if (name == "ui.panel.Main") return std::string("return { kind = 'panel' }");
    if (name == "broken") return std::string("return {");
    return std::nullopt;
  });
  EXPECT_EQ(state.Eval<std::string>("require('ui.panel.Main').kind"), "panel");
  // Checked before the other requires add their names. One entry, dots intact, shows that the name
  // came unchanged and that the loader was asked just once.
  EXPECT_EQ(asked, (std::vector<std::string>{"ui.panel.Main"}));
  try {
    state.DoString("require 'nowhere'", "chunk");
    FAIL();
  } catch (const lua::LuaError& e) {
    EXPECT_NE(e.message().find("module 'nowhere' not found"), std::string::npos) << e.message();
  }
  try {
    // The loader does supply this module, but its source ends inside a table constructor, so the
    // failure is one of compiling, not of finding.
    state.DoString("require 'broken'", "chunk");
    FAIL();
  } catch (const lua::LuaError& e) {
    EXPECT_NE(e.message().find("error loading module 'broken'"), std::string::npos) << e.message();
  }
}

TEST_F(BoundaryTest, ChunkWithEnvironmentTable) {
  lua::Table env = state.NewTable();
  lua::Table meta = state.NewTable();
  // Names missing from env are read from the globals; without this the chunk could not find math.
  meta.Set("__index", state.Globals());
  env.SetMetatable(meta);
  env.Set("self", 7);
  state.DoString("function update() return self * 2 end; x = math.floor(2.5)", "Behaviour", &env);
  EXPECT_EQ(env.Get<int>("x"), 2);
  // The function keeps env after the chunk has ended: self is read there as 7, which gives 14.
  EXPECT_EQ(env.Get<lua::Function>("update").Call<int>(), 14);
  EXPECT_TRUE(state.Eval<bool>("x == nil and update == nil"));  // writes stayed in env
}

TEST(StateOpeners, EveryNewStateRunsTheOpenersInOrder) {
  std::vector<std::string> order;
  // A dotted name sets a field, so the script finds value inside a table A.
  lua::State::AddOpener("test.a", [&](lua::State& s) { order.push_back("a"); s.SetGlobal("A.value", 1); });
  lua::State::AddOpener("test.b", [&](lua::State&) { order.push_back("b"); });
  {
    lua::State s;
    EXPECT_EQ(s.Eval<int>("A.value"), 1);
    // The raw lua_State leads back to the very object that owns it.
    EXPECT_EQ(lua::State::From(s.L()), &s);
  }
  // Openers apply to every state created later, and these two capture a local vector by reference,
  // so they have to go before the test returns.
  lua::State::RemoveOpener("test.a");
  lua::State::RemoveOpener("test.b");
  EXPECT_EQ(order, (std::vector<std::string>{"a", "b"}));
}

}  // namespace
