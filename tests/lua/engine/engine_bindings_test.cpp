// The engine's script API under `Engine`, run from Lua against a real player.
#include <gtest/gtest.h>


#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/component_registry.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/player.h"
#include "engine/io/resources.h"
#include "engine/tween/tween.h"
#include "lua/engine/component_fields.h"
#include "lua/engine/engine_lua.h"
#include "lua/lua.h"
#include "tests/support/http_server.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// Runs Lua chunks in a state bound to a started player and checks the outcome twice over: inside
// Lua with assert, and from C++ through Eval or the engine's own types. Globals set by one chunk
// stay for the next, so a test alternates Run with Frames to let the engine move on between script
// steps. The state is made after the player and goes before it. Some tests destroy the state early
// to see how the player copes with callbacks and coroutines that scripts left behind.
class EngineBindings : public ::testing::Test {
 protected:
  // The directories are made before the player starts on them, and the bindings are registered
  // last, on a player that is already running.
  void SetUp() override {
    fs::create_directories(dir / "Resources" / "data");
    fs::create_directories(dir / "Scenes");
    engine::Debug::SetStderrEnabled(false);
    engine::PlayerOptions o;
    o.gameDir = dir;
    player = std::make_unique<engine::Player>(o);
    player->Start();
    state = std::make_unique<lua::State>(false);
    lua::RegisterEngineLua(*state);
  }
  void TearDown() override {
    // A test may have called Destroy on the state itself, and a closed state has no stack left to
    // measure, so the balance is checked only while it is open.
    if (state->IsOpen()) {
      EXPECT_EQ(lua_gettop(*state), 0);  // host-side calls stay balanced
    }
    // The state goes first, so whatever Lua still holds of the engine is let go while the player
    // exists.
    state.reset();
    player.reset();
    engine::Debug::SetStderrEnabled(true);
  }
  // Locals end with their chunk. A value that a later Run or Eval needs has to be a global, which
  // is why the scripts mix the two.
  void Run(const std::string& code) { state->DoString(code, "test"); }
  // Each frame is 1/60 s of game time, whatever the clock says: 10 frames are about 0.167 s.
  void Frames(int n) {
    for (int i = 0; i < n; ++i) player->Step(1.0f / 60);
  }

  vdxtest::TempDir tempDir_{"lua-engine"};
  // Initialised from tempDir_, so it has to stay declared after it: members are built in
  // declaration order.
  const std::filesystem::path dir = tempDir_.path();
  std::unique_ptr<engine::Player> player;
  std::unique_ptr<lua::State> state;
};

TEST_F(EngineBindings, DestroyedObjectsReadAsNullAndRefuseCalls) {
  Run(R"(
    go = Engine.GameObject("Card")
    child = Engine.GameObject("Child")
    child.transform:SetParent(go.transform)
    assert(Engine.GameObject.Find("Card") == go)
    assert(go.transform == go.transform)                 -- one identity per object
    assert(go:GetComponent("Transform") == go.transform)
    assert(tostring(go:GetComponent("Transform")):find("^Engine.Transform"))
    Engine.Object.Destroy(go)
    assert(not Engine.IsNull(go))                       -- deferred to the end of the frame
  )");
  // The pending destroy is carried out within this step. It takes the child too, which was never
  // destroyed by name but hangs below the card's transform.
  Frames(1);
  Run(R"(
    assert(Engine.IsNull(go) and Engine.IsNull(child) and Engine.IsNull(nil))
    assert(Engine.GameObject.Find("Card") == nil)
    assert(tostring(go) == "null")
    local ok, err = pcall(function() go:SetActive(false) end)
    assert(not ok and err:find("attempt to use a destroyed Engine.GameObject"), err)
    ok, err = pcall(function() return go.name end)
    assert(not ok and err:find("attempt to use a destroyed Engine.GameObject"), err)
    -- passed to the host, a destroyed object is null: no error
    Engine.Object.Destroy(go)
  )");
}

TEST_F(EngineBindings, TransformsAndValueTypes) {
  // The parent is at (1, 2, 3) and the child's local offset is (1, 0, 0), hence the world position
  // (2, 2, 3). A turn of 90 degrees about y takes forward to +x, so r.x comes out near 1, compared
  // with a tolerance for rounding. An Instantiate without a parent gives a root object at the same
  // world position; with one, the new object joins b, which makes two children.
  Run(R"(
    local a = Engine.GameObject("A")
    local b = Engine.GameObject("B")
    b.transform:SetParent(a.transform, false)
    a.transform.position = Engine.Vector3(1, 2, 3)
    b.transform.localPosition = Engine.Vector3(1, 0, 0)
    local p = b.transform.position
    assert(p == Engine.Vector3(2, 2, 3), tostring(p))
    assert(b.transform.parent == a.transform and a.transform.childCount == 1)
    assert(a.transform:Find("B") == b.transform)
    local v = Engine.Vector3(3, 4, 0)
    assert(v.magnitude == 5 and (v + Engine.Vector3.one).x == 4 and (v * 2).y == 8)
    -- values are copies: changing one never moves the transform
    p.x = 100
    assert(b.transform.position.x == 2)
    local q = Engine.Quaternion.Euler(0, 90, 0)
    local r = q:Rotate(Engine.Vector3.forward)
    assert(math.abs(r.x - 1) < 1e-5, tostring(r))
    local copy = Engine.Object.Instantiate(b)
    assert(copy ~= b, "same"); assert(copy.transform.parent == nil, "parent"); assert(copy.transform.position == b.transform.position, tostring(copy.transform.position))
    local under = Engine.Object.Instantiate(b, a.transform)
    assert(under.transform.parent == a.transform and a.transform.childCount == 2)
    a.layer = 5
    a.tag = "Deck"
    assert(a.layer == 5 and a.tag == "Deck" and a.name == "A")
  )");
}

TEST_F(EngineBindings, RuntimeStatics) {
  // Three steps come before the chunk, so the frame count is exactly 3 and a frame time has been
  // set.
  Frames(3);
  // The fixture sets only the game directory, so 720 by 1280 is the player's default screen size.
  // The last line reads a key that was never written and gets the fallback passed with it.
  Run(R"(
    assert(Engine.Time.frameCount == 3, Engine.Time.frameCount)
    assert(Engine.Time.deltaTime > 0)
    Engine.Time.timeScale = 0.5
    assert(Engine.Time.timeScale == 0.5)
    assert(Engine.Screen.width == 720 and Engine.Screen.height == 1280)
    assert(Engine.Application.platform == Engine.RuntimePlatform.LinuxPlayer)
    assert(Engine.Application.identifier == "com.orbis.glint")
    assert(Engine.Input.GetKey(Engine.KeyCode.Escape) == false)
    Engine.PlayerPrefs.SetInt("wins", 7)
    Engine.PlayerPrefs.SetString("name", "ann")
    assert(Engine.PlayerPrefs.Save())
    assert(Engine.PlayerPrefs.GetInt("wins") == 7 and Engine.PlayerPrefs.GetString("name") == "ann")
    assert(Engine.PlayerPrefs.GetInt("none", 3) == 3)
  )");
}

TEST_F(EngineBindings, AssetHeldOnlyByLuaIsFreedAfterCollectionAndTick) {
  // The stream is a temporary that closes at the end of this statement, so the text is on disk
  // before Load looks for it. Scripts name the asset relative to Resources and without its
  // extension.
  std::ofstream(dir / "Resources" / "data" / "hello.txt") << "hi there";
  Run(R"(
    asset = Engine.Resources.Load("data/hello")
    assert(asset.text == "hi there", asset.text)
    assert(Engine.Resources.Load("data/hello") == asset)
    assert(Engine.Resources.Load("data/missing") == nil)
  )");
  EXPECT_EQ(engine::Resources::UnloadUnusedAssets(), 0);  // Lua still holds it
  // Clearing the global drops the script's reference. Lua runs an object's finalizer in one
  // collection and frees its memory in a later one, so two full passes are made.
  Run("asset = nil; collectgarbage(); collectgarbage()");
  EXPECT_EQ(engine::Resources::UnloadUnusedAssets(), 0);  // collected, not yet released
  // Collection alone does not give the asset up: the unload count is 0 before this call and 1
  // after it. Code that never ticks the state would keep such assets loaded.
  state->Tick();
  EXPECT_EQ(engine::Resources::UnloadUnusedAssets(), 1);
}

TEST_F(EngineBindings, TweensRunScriptCallbacksUntilTheStateIsDestroyed) {
  // The interval of 0.02 s ends in the second frame and the move of 0.05 s around the third, which
  // gives the order "seq,move". The delayed call is due at 0.5 s, about frame 30, so it is still
  // waiting after the first 10 frames.
  Run(R"(
    done = {}
    local go = Engine.GameObject("T")
    go.transform:DOMove(Engine.Vector3(0, 2, 0), 0.05):SetEase(Engine.Ease.Linear)
        :OnComplete(function() done[#done + 1] = "move" end)
    local seq = Engine.Twirl.Sequence()
    seq:AppendInterval(0.02):AppendCallback(function() done[#done + 1] = "seq" end)
    Engine.Twirl.DelayedCall(0.5, function() done[#done + 1] = "late" end)
    target = go
  )");
  Frames(10);
  EXPECT_EQ(state->Eval<std::string>("table.concat(done, ',')"), "seq,move");
  EXPECT_FLOAT_EQ(state->Eval<float>("target.transform.position.y"), 2.0f);
  state->Destroy();  // the "late" callback is now cleared
  // Forty more frames bring the total to about 0.83 s, past the 0.5 s at which the delayed call
  // falls due. It has to run out without reaching into the closed state, and leave no tween
  // active.
  EXPECT_NO_THROW(Frames(40));
  EXPECT_EQ(engine::Twirl::TotalActiveTweens(), 0);
}

TEST_F(EngineBindings, WebRequestCompletesThroughAScriptHandler) {
  auto server = std::make_unique<vdxtest::HttpServer>();
  server->Put("/deal", "{\"seed\":7}", "application/json");
  server->routes().set_keep_alive_max_count(1);  // the client's pooled connection must not hold the stop up
  server->Start();
  state->SetGlobal("URL", server->Url("/deal"));
  Run(R"(
    req = Engine.WebRequest.Get(URL)
    req.timeout = 5
    req:SendWebRequest():AddCompletedHandler(function(op)
      got = { code = op.webRequest.responseCode, body = op.webRequest.downloadHandler.text,
              ok = op.webRequest.result == Engine.WebRequestResult.Success }
    end)
  )");
  // Bounded well past the request's own 5 s timeout, so the handler has run
  // by then however loaded the machine is.
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  // Each turn steps one frame and then sleeps 2 ms, giving the transfer real time to progress. The
  // loop ends on the result or at the deadline, and the ASSERT below tells the two apart.
  while (!state->Eval<bool>("got ~= nil") && std::chrono::steady_clock::now() < end) {
    Frames(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  server.reset();
  ASSERT_TRUE(state->Eval<bool>("got ~= nil"));
  EXPECT_EQ(state->Eval<int>("got.code"), 200);
  EXPECT_EQ(state->Eval<std::string>("got.body"), "{\"seed\":7}");
  EXPECT_TRUE(state->Eval<bool>("got.ok"));
}

// Registered under a name of its own: scripts add it as "LuaTestSpinner", while C++ looks it up by
// type.
struct Spinner : engine::Component {
  VDX_OBJECT_TYPE(Spinner, engine::Component)
  float speed = 1;
  std::string label = "s";
};

TEST_F(EngineBindings, ComponentSerializedFieldsAndErrors) {
  // Registration is not tied to a fixture, so the flag keeps it to once per process even when the
  // test is repeated.
  static bool registered = false;
  if (!registered) {
    engine::ComponentRegistry::Register<Spinner>("LuaTestSpinner").Field("speed", &Spinner::speed).Field("label", &Spinner::label);
    registered = true;
  }
  // Property syntax and SetField/GetField reach the same registered fields. An unknown name reads
  // as nil but raises an error when written, so a misspelt assignment does not pass silently.
  Run(R"(
    local go = Engine.GameObject("S")
    sp = go:AddComponent("LuaTestSpinner")
    assert(sp.speed == 1 and sp.label == "s" and sp.enabled)   -- fields from the registry
    sp.speed = 2.5
    sp:SetField("label", "fast")
    assert(sp:GetField("label") == "fast" and sp.missing == nil)
    local ok, err = pcall(function() sp.missing = 1 end)
    assert(not ok and err:find("has no field 'missing'"), err)
  )");
  // Reading the members from C++ shows that the script's writes landed in the component itself and
  // not in a copy on the Lua side.
  auto* spinner = engine::GameObject::Find("S")->GetComponent<Spinner>();
  ASSERT_NE(spinner, nullptr);
  EXPECT_FLOAT_EQ(spinner->speed, 2.5f);
  EXPECT_EQ(spinner->label, "fast");
  Run(R"(
    local go = Engine.GameObject("X")
    local ok, err = pcall(function() go:AddComponent("NoSuchComponent") end)
    assert(not ok and err:find("no component type named 'NoSuchComponent'"), err)
    ok, err = pcall(function() go.transform:GetField("speed") end)
    assert(not ok and err:find("has no serialized field 'speed'"), err)
    Engine.Debug.Log({})  -- any value is logged as tostring gives it
  )");
}

// A component whose fields are declared once, in the registry, and bound for
// scripts from there.
struct Lamp : engine::Component {
  // Scripts and JSON both see a mode as its number: Steady reads as 1, and writing 2 selects
  // Blink.
  enum class Mode : int { Off = 0, Steady = 1, Blink = 2 };
  VDX_OBJECT_TYPE_NAMED(Lamp, engine::Component, "LuaTestLamp")
  std::string label = "lamp";
  int level = 3;
  bool lit = false;
  engine::Vector3 offset{1, 2, 3};
  Mode mode = Mode::Steady;
  std::string note = "plain";  // a computed field: serialized upper-cased
};

TEST_F(EngineBindings, SerializedFieldsFromTheRegistryAreTypedScriptProperties) {
  static const bool registered = [] {
    // Five fields are plain member pointers. The note has a getter and setter instead: the setter
    // stores the text as given and the getter appends "!", so writing "hi" reads back as "hi!"
    // while the member holds "hi".
    engine::ComponentRegistry::Register<Lamp>("LuaTestLamp")
        .Field("label", &Lamp::label)
        .Field("level", &Lamp::level)
        .Field("lit", &Lamp::lit)
        .Field("offset", &Lamp::offset)
        .Field("mode", &Lamp::mode)
        .Field(
            "note", [](const Lamp& l) { return nlohmann::json(l.note + "!"); },
            [](Lamp& l, const nlohmann::json& j) { l.note = j.get<std::string>(); });
    return true;
  }();
  (void)registered;
  // A member bound afterwards under a field's name is the one scripts see.
  lua::BindSerializedFields(lua::Class<Lamp, engine::Component>(*state, "Test.Lamp"))
      .Property("label", [](const Lamp& l) { return "<" + l.label + ">"; });
  // The raw string needs its own delimiter because the patterns contain a parenthesis followed by
  // a quote, which would end a plain one. In the patterns, % escapes the parentheses for find. The
  // value 2^40 is whole but too wide for a 32-bit int, and is refused instead of being cut down.
  Run(R"lua(
    local go = Engine.GameObject("L")
    lamp = go:AddComponent("LuaTestLamp")
    assert(tostring(lamp):find("^Test.Lamp"), tostring(lamp))
    assert(lamp.level == 3 and lamp.lit == false and lamp.mode == 1 and lamp.label == "<lamp>")
    assert(lamp.offset.y == 2)
    lamp.level = 7; lamp.lit = true; lamp.mode = 2; lamp.offset = Engine.Vector3(4, 5, 6)
    lamp.note = "hi"                       -- computed: through the component fallback
    assert(lamp.note == "hi!", lamp.note)
    local cases = {
      {function() lamp.level = "x" end, "bad value for 'level' %(number expected, got string%)"},
      {function() lamp.level = 2^40 end, "number has no integer representation"},
      {function() lamp.mode = {} end, "bad value for 'mode' %(number expected, got table%)"},
      {function() lamp.offset = 1 end, "bad value for 'offset' %(Engine.Vector3 expected, got number%)"},
    }
    for i, c in ipairs(cases) do
      local ok, err = pcall(c[1])
      assert(not ok and err:find(c[2]), i .. ": " .. tostring(err))
    end
    lamp.label = "x"                       -- the registry's setter stays beside the new getter
    assert(lamp.label == "<x>")
  )lua");
  auto* lamp = engine::GameObject::Find("L")->GetComponent<Lamp>();
  ASSERT_NE(lamp, nullptr);
  // Still 7: the refused writes in the case table left the earlier value alone.
  EXPECT_EQ(lamp->level, 7);
  EXPECT_TRUE(lamp->lit);
  EXPECT_EQ(lamp->mode, Lamp::Mode::Blink);
  EXPECT_FLOAT_EQ(lamp->offset.z, 6);
  EXPECT_EQ(lamp->note, "hi");
  // The angle brackets come from the script-side getter only; the member holds what the setter was
  // given.
  EXPECT_EQ(lamp->label, "x");
  // Scene files read the same entries: what a script wrote is what a scene saves.
  const engine::ComponentType* type = engine::ComponentRegistry::Find("LuaTestLamp");
  ASSERT_NE(type, nullptr);
  EXPECT_EQ(type->FindField("mode")->get(*lamp), nlohmann::json(2));
  EXPECT_EQ(type->FindField("level")->get(*lamp), nlohmann::json(7));

  // Never passed to Register, so there is no field list to bind from and the call below has to
  // throw. FAIL is reached only if it returns.
  struct Unregistered : engine::Component {
    VDX_OBJECT_TYPE(Unregistered, engine::Component)
  };
  try {
    lua::BindSerializedFields(lua::Class<Unregistered, engine::Component>(*state, "Test.Unregistered"));
    FAIL() << "an unregistered component binds no fields silently";
  } catch (const lua::Error& e) {
    EXPECT_STREQ(e.what(), "the component behind Test.Unregistered is not registered");
  }
}

TEST_F(EngineBindings, ScriptCoroutinesRunAsFrameSteppedTasks) {
  // The body runs up to its first yield inside StartCoroutine, so "start" is logged before the
  // call returns. After that a bare yield waits a frame, a number waits that many seconds, and a
  // function is asked until it returns true.
  Run(R"(
    log = {}
    local go = Engine.GameObject("Runner")
    handle = go.transform:StartCoroutine(function()
      log[#log + 1] = "start"
      coroutine.yield()
      log[#log + 1] = "next"
      coroutine.yield(0.05)
      log[#log + 1] = "seconds"
      coroutine.yield(function() return ready end)
      log[#log + 1] = "until"
      coroutine.yield(Engine.WaitForEndOfFrame())
      log[#log + 1] = "end"
    end)
    assert(log[1] == "start" and handle:IsRunning())
    forever = go.transform:StartCoroutine(function() while true do coroutine.yield() end end)
  )");
  Frames(1);
  EXPECT_EQ(state->Eval<std::string>("table.concat(log, ',')"), "start,next");
  // The wait of 0.05 s is about three frames, so five are enough with room to spare. The coroutine
  // then stops at the function, as ready is still nil.
  Frames(5);
  EXPECT_EQ(state->Eval<std::string>("table.concat(log, ',')"), "start,next,seconds");
  Run("ready = true");
  // One frame is enough for both entries: the condition is found true, and the end-of-frame wait
  // that follows is over within the same step.
  Frames(1);
  EXPECT_EQ(state->Eval<std::string>("table.concat(log, ',')"), "start,next,seconds,until,end");
  EXPECT_FALSE(state->Eval<bool>("handle:IsRunning()"));
  EXPECT_TRUE(state->Eval<bool>("forever:IsRunning()"));
  state->Destroy();  // the endless task ends at its next resume
  EXPECT_NO_THROW(Frames(2));
}

TEST_F(EngineBindings, ErrorInAScriptCoroutineIsLoggedWithItsTraceback) {
  std::vector<std::string> errors;
  int token = engine::Debug::AddLogHandler([&](const std::string& text, const std::string&, engine::LogType type) {
    if (type == engine::LogType::Exception) errors.push_back(text);
  });
  // The error comes after a yield, so it is raised while a frame steps and not inside this Run. No
  // script code is there to catch it, and the log is where it shows.
  Run(R"(
    local go = Engine.GameObject("Runner")
    go.transform:StartCoroutine(function()
      coroutine.yield()
      local function deal() error("no cards left") end
      deal()
    end)
  )");
  Frames(2);
  // The handler writes to a local vector by reference, so it is removed before the ASSERT, which
  // can leave the function early.
  engine::Debug::RemoveLogHandler(token);
  // Exactly one entry after two frames: the failed coroutine is not resumed and does not report
  // again.
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("no cards left"), std::string::npos) << errors[0];
  // The bare message would not name the function, so this shows that the logged text carries the
  // Lua stack as well.
  EXPECT_NE(errors[0].find("in function 'deal'"), std::string::npos) << errors[0];
}

}  // namespace
